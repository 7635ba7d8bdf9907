/*
 * Gives each Vigil a 16-bit identifier from one process-wide pool and keeps its settings, status
 * and e-mail list. The constructor copies VigilParams, takes or holds an identifier and keeps the
 * status callback installed at that moment; the destructor frees the identifier. Setters and
 * several getters lock fieldMutex_. status_ is atomic and changes only through a compare-and-swap
 * loop in setStatus, which reports the stored value through the kept callback.
 */
#include "core/vigil.h"

#include <algorithm>
#include <bitset>
#include <stdexcept>

#include "net/protocol_text.h"
#include "platform/ascii_text.h"

namespace {

// Each Vigil constructor reads this once, so installing a new callback later does not reach Vigils
// already built.
std::atomic<VigilStatusCallback> installedCallback{nullptr};

// Identifiers are 16 bits and wrap in a long run; the ones that live Vigils
// hold are skipped so that no two live Vigils ever share one.
class IdentifierPool {
public:
    // None when all 65,536 are held by live Vigils.
    std::optional<int16_t> take() {
        std::lock_guard<std::mutex> g(mutex_);
        // If every identifier were held, the search below would never end. Otherwise at least one
        // free slot guarantees the loop stops.
        if (held_ == live_.size()) return std::nullopt;
        for (;;) {
            // counter_ wraps from 65535 to 0, so the search goes round the whole range and skips
            // held identifiers. With 0 to 2 held and counter_ at 0, the call returns 3 and leaves
            // counter_ at 4.
            const uint16_t candidate = counter_++;
            if (!live_[candidate]) {
                live_.set(candidate);
                ++held_;
                return static_cast<int16_t>(candidate);
            }
        }
    }
    bool anyFree() {
        std::lock_guard<std::mutex> g(mutex_);
        return held_ < live_.size();
    }
    void hold(int16_t id) {
        std::lock_guard<std::mutex> g(mutex_);
        // Holding or releasing an identifier already in that state changes nothing, so held_
        // counts each held identifier once.
        if (live_[static_cast<uint16_t>(id)]) return;
        live_.set(static_cast<uint16_t>(id));
        ++held_;
    }
    void release(int16_t id) {
        std::lock_guard<std::mutex> g(mutex_);
        if (!live_[static_cast<uint16_t>(id)]) return;
        live_.reset(static_cast<uint16_t>(id));
        --held_;
    }

private:
    std::mutex mutex_;
    uint16_t counter_ = 0;
    size_t held_ = 0;
    std::bitset<0x10000> live_;
};

IdentifierPool& identifiers() {
    static IdentifierPool pool;
    return pool;
}

int16_t identifierFor(const VigilParams& params) {
    // Without a saved identifier, a new one is taken, and a full pool makes construction throw. A
    // saved identifier is marked held as it stands.
    if (!params.identifier) {
        if (const std::optional<int16_t> id = identifiers().take()) return *id;
        throw std::length_error(NoFreeVigilIdentifierText);
    }
    identifiers().hold(*params.identifier);
    return *params.identifier;
}

}  // namespace

const char* const NoFreeVigilIdentifierText =
    "Tervane keeps at most 65,536 Vigils at a time; no more can be added.";

// The reserved identifier stays held until a Vigil built with it as params.identifier is
// destroyed. hold finds it already held and does not count it again.
std::optional<int16_t> reserveVigilIdentifier() {
    return identifiers().take();
}

bool vigilIdentifierFree() {
    return identifiers().anyFree();
}

void setVigilStatusCallback(VigilStatusCallback callback) {
    installedCallback = callback;
}

Vigil::Vigil(uint16_t kind, const VigilParams& params)
    : port_(params.port),
      host_(params.host),
      callback_(installedCallback.load()),
      kind_(kind),
      lastChecked_(params.lastChecked),
      lastChanged_(params.lastChanged),
      identifier_(identifierFor(params)),
      // A check that was running when the list was saved did not finish.
      status_(params.status == VigilStatus::Checking ? VigilStatus::NoChange : params.status),
      description_(params.description),
      soundFile_(params.soundFile),
      programLine_(params.programLine),
      flags_(params.flags),
      active_(params.active),
      intervalMode_(params.intervalMode),
      interval_(params.interval),
      options_(params.options) {
    // A new Vigil names no copy until its first fetch stores one: a name saved
    // before then would read as a copy lost at every later run.
    if (params.cacheFileName && !params.cacheFileName->empty()) {
        // The current copy and the previous copy start with the same saved name.
        cacheFileName_ = *params.cacheFileName;
        previousCacheFileName_ = *params.cacheFileName;
    }
    if (params.email) setEmailList(*params.email);
}

Vigil::~Vigil() {
    identifiers().release(identifier_);
}

std::optional<std::string> Vigil::commandLine() const {
    std::lock_guard<std::mutex> g(fieldMutex_);
    return programLine_;
}

bool Vigil::isPlaceholder(std::string_view word, std::string_view placeholder) {
    return equalsNoCase(word, placeholder);
}

std::optional<std::string> Vigil::placeholderValue(std::string_view word) const {
    // Placeholders match in any case, so "%url" and "%DESC" are replaced as well; any other word
    // gives none.
    if (isPlaceholder(word, "%URL")) return url();
    if (isPlaceholder(word, "%desc")) return description();
    return std::nullopt;
}

void Vigil::check() {}

std::string Vigil::statusDetail() const {
    std::lock_guard<std::mutex> g(fieldMutex_);
    return statusDetail_;
}

std::string Vigil::mailFailure() const {
    std::lock_guard<std::mutex> g(fieldMutex_);
    return mailFailure_;
}

void Vigil::setCheckDetail(std::string text) {
    std::lock_guard<std::mutex> g(fieldMutex_);
    checkDetail_ = serverText(std::move(text));
}

void Vigil::setStatus(int status, bool report) {
    // compare_exchange_weak reloads current whenever another thread changed status_ or the
    // exchange fails spuriously. The rules below are then checked again against the newest value.
    int current = status_.load();
    int stored;
    do {
        // No status is stored while a check runs. An inactive Vigil leaves that state only through
        // StartWatching, which is stored and reported as NoChange.
        if (current == VigilStatus::Checking) return;
        if (current == VigilStatus::Inactive && status != VigilStatus::StartWatching) return;
        stored = status == VigilStatus::StartWatching ? VigilStatus::NoChange : status;
    } while (!status_.compare_exchange_weak(current, stored));
    if (report) reportStatus(stored);
}

void Vigil::reportStatus(int status) const {
    if (callback_) callback_(status, identifier_);
}

void Vigil::setEmailList(std::string_view text) {
    // People write address lists with ';' or ',' too; the stored list keeps blanks
    // only, as a ';' would end the e-mail part of a Web Vigil's options field.
    std::vector<std::string> addresses;
    size_t start = 0;
    while (start < text.size()) {
        // Splitting at blanks, tabs, line breaks, ';' and ',' drops the empty pieces between them:
        // "a@x; b@y,c@z" gives three addresses.
        const size_t end = std::min(text.find_first_of(" \t\r\n;,", start), text.size());
        if (end > start) addresses.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::lock_guard<std::mutex> g(fieldMutex_);
    emailList_ = std::move(addresses);
}

std::string Vigil::emailList() const {
    std::lock_guard<std::mutex> g(fieldMutex_);
    std::string joined;
    // Every address is followed by one blank, so the text ends in a blank, and an empty list gives
    // an empty string.
    for (const std::string& address : emailList_) joined += address + ' ';
    return joined;
}

std::vector<std::string> Vigil::emailAddresses() const {
    return guardedCopy(emailList_);
}

int Vigil::setHost(const std::optional<std::string>& host) {
    if (host) {
        std::lock_guard<std::mutex> g(fieldMutex_);
        host_ = *host;
    }
    // Always 1. A host of none leaves the stored host as it is.
    return 1;
}

void Vigil::setDescription(const std::optional<std::string>& description) {
    if (!description) return;
    std::lock_guard<std::mutex> g(fieldMutex_);
    description_ = *description;
}

void Vigil::setInterval(int32_t seconds) {
    // Zero or negative seconds are ignored, and any positive value also sets intervalMode_ to On.
    if (seconds <= 0) return;
    interval_ = seconds;
    intervalMode_ = IntervalMode::On;
}

void Vigil::setSoundFile(const std::optional<std::string>& soundFile) {
    std::lock_guard<std::mutex> g(fieldMutex_);
    // Unlike setHost and setDescription, a value of none here clears the stored sound file.
    soundFile_ = soundFile;
}

void Vigil::setCommand(const std::optional<std::string>& programLine) {
    std::lock_guard<std::mutex> g(fieldMutex_);
    programLine_ = programLine;
}

std::string Vigil::description() const {
    return guardedCopy(description_);
}

std::string Vigil::host() const {
    return guardedCopy(host_);
}

std::optional<std::string> Vigil::soundFile() const {
    return guardedCopy(soundFile_);
}

std::string Vigil::cacheFileName() const {
    return guardedCopy(cacheFileName_);
}

std::string Vigil::previousCacheFileName() const {
    return guardedCopy(previousCacheFileName_);
}

void Vigil::setCacheFileName(const std::string& name) {
    std::lock_guard<std::mutex> g(fieldMutex_);
    cacheFileName_ = name;
}

void Vigil::setPreviousCacheFileName(const std::string& name) {
    std::lock_guard<std::mutex> g(fieldMutex_);
    previousCacheFileName_ = name;
}
