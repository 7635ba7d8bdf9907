/*
 * An FTP Vigil fetches a server's directory listing into a new cache file and compares it with the
 * listing kept from the last check, to report added, removed and changed files and whether a
 * looked-for file has appeared. The configured fields (user, password, directory, looked-for name,
 * ignore names) are read and written only under fieldLock. They are copied out before network or
 * file work, so that work runs unlocked. fetchAndCompare drives a check: it validates the fields,
 * examines the reference copy, fetches, and then either adopts a first listing or calls
 * compareListings. compareListings publishes a fresh FtpListingComparison through lists_, and
 * readers keep whichever comparison they took.
 */
#include "core/ftp_vigil.h"

#include <algorithm>
#include <ctime>

#include "core/program_settings.h"
#include "core/record_writer.h"
#include "net/ftp_client.h"
#include "net/protocol_text.h"
#include "platform/ascii_text.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace {

// Empty text is stored as no value, so directory_ and lookForFile_ are either unset or non-empty;
// url() relies on this when it reads directory_->front().
std::optional<std::string> noneWhenEmpty(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return text;
}

// The Vigil status of a listing result: -1 (no session) counts as reply 425; a
// listing cut short leaves the host unavailable. No status names a listing too
// large to keep: it is an error, said so in the trace.
int statusOfResult(int32_t result) {
    // The named results are tested before the >= 400 range. A server reply of 530 becomes
    // FtpReplyBase + 530, and any other result below 400 counts as a successful fetch.
    if (result == -1) return VigilStatus::FtpReplyBase + 425;
    if (result == TcpReplyAborted) return VigilStatus::Unavailable;
    if (result == TcpFileFailed) return VigilStatus::CopyNotStored;
    if (result == TcpReplyTooLarge) return VigilStatus::UnknownError;
    if (result >= 400) return VigilStatus::FtpReplyBase + result;
    return VigilStatus::NoChange;
}

// NoChange here only means that the fetch worked; any other status ends the check before anything
// is compared.
bool fetchFailed(int status) { return status != VigilStatus::NoChange; }

}  // namespace

// lists_ starts as an empty comparison, so lists() and the three counts never see a null pointer
// before the first check.
FtpVigil::FtpVigil(const VigilParams& params, const std::string& user, const std::string& password,
                   const std::optional<std::string>& directory,
                   const std::optional<std::string>& lookForFile,
                   const std::vector<std::string>& ignoreFiles)
    : Vigil(VigilKind::Ftp, params),
      directory_(noneWhenEmpty(directory)),
      lookForFile_(noneWhenEmpty(lookForFile)),
      user_(user),
      password_(password),
      ignoreFiles_(ignoreFiles),
      lists_(std::make_shared<const FtpListingComparison>()) {}

FtpVigil::~FtpVigil() = default;

// host() is read before fieldLock is taken, so it is not called while the lock is held.
std::string FtpVigil::url() const {
    const std::string host = this->host();
    std::lock_guard<std::mutex> g(fieldLock());
    std::string url = "ftp://";
    if (!equalsNoCase(user_.c_str(), "ftp") && !equalsNoCase(user_.c_str(), "anonymous"))
        url += user_ + ":" + password_ + "@";
    url += host;
    if (port() != 21) url += ":" + std::to_string(port());
    if (directory_) {
        // A directory stored without its leading slash still makes a URL path.
        if (directory_->front() != '/') url += '/';
        url += *directory_;
    }
    return url;
}

// Writes one saved record whose fields are joined with a separator that chooseRecordSeparator
// picks from kRecordSeparators for these fields.
void FtpVigil::write(FILE* file) const {
    std::string options = std::to_string(this->options());
    const std::string email = emailList();
    if (!email.empty()) options += ";EMAIL:" + email;
    const uint16_t flags = this->flags();

    RecordLine line;
    line.add("ftp");
    line.add(description());
    line.add(options);
    line.add(host());
    line.add(static_cast<long>(port()));
    // All locked fields are copied under one lock, so the record holds one consistent set of them.
    std::string user, password;
    std::vector<std::string> ignored;
    {
        std::lock_guard<std::mutex> g(fieldLock());
        line.add(directory_.value_or(""));
        line.add(lookForFile_.value_or(""));
        user = user_;
        password = password_;
        ignored = ignoreFiles_;
    }
    line.add(static_cast<long>(interval()));
    line.add(static_cast<long>(lastChanged()));
    line.add(static_cast<long>(lastChecked()));
    line.add(static_cast<long>(static_cast<int16_t>(flags)));
    // The command-line field is present only with the Program flag, so a reader must check the
    // flags to know where the later fields sit.
    if (flags & NotifyFlags::Program) line.add(commandLine().value_or(""));
    line.add(user);
    line.add(password);
    // The status is saved offset by 1024.
    line.add(static_cast<long>(status() - 1024));
    line.add(cacheFileName());
    line.add(soundFile().value_or(""));
    // Empty ignore names are not saved; when none remain, one empty field stands in their place.
    bool anyIgnored = false;
    for (const std::string& name : ignored) {
        if (name.empty()) continue;
        line.add(name);
        anyIgnored = true;
    }
    // Without ignore names the line ends in an empty field.
    if (!anyIgnored) line.add("");
    const std::string text = line.join(chooseRecordSeparator(kRecordSeparators, line.fields()));
    std::fwrite(text.data(), 1, text.size(), file);
}

std::optional<std::string> FtpVigil::placeholderValue(std::string_view word) const {
    if (isPlaceholder(word, "%host")) return host();
    if (isPlaceholder(word, "%user")) return user();
    if (isPlaceholder(word, "%password")) return password();
    if (isPlaceholder(word, "%port")) return std::to_string(port());
    if (isPlaceholder(word, "%dir")) return directory().value_or("");
    return Vigil::placeholderValue(word);
}

// The locked fields are copied once, so the whole check uses one consistent set even if a setter
// runs meanwhile.
int FtpVigil::fetchAndCompare() {
    const std::string host = this->host();
    std::string user, password, directory;
    std::optional<std::string> lookFor;
    {
        std::lock_guard<std::mutex> g(fieldLock());
        user = user_;
        password = password_;
        directory = directory_.value_or("/");
        lookFor = lookForFile_;
    }
    // Each goes into a command line (or names the server): a control byte would
    // end it early and send commands of its own.
    if (hasControlCharacter(host) || hasControlCharacter(user) || hasControlCharacter(password) ||
        hasControlCharacter(directory))
        return VigilStatus::BadRequest;

    // An empty folder lists as an empty file: a copy like any other.
    const Reference reference = examineReference(EmptyCopy::Kept);
    // An unreadable reference ends the check before anything is fetched, leaving the old copy
    // untouched.
    if (reference == Reference::Unreadable) return VigilStatus::CopyUnreadable;
    const bool first = reference == Reference::None;
    // The new listing goes to a fresh name; the previous copy stays the reference until adoptCopy.
    const std::string fresh = takeNewCacheName();
    std::string refusal;
    const int32_t result = pooledFtpRequest(host, port(), user, password, directory, fresh,
                                            ProgramSettings::timeOutMs(), &refusal);
    // A listing that is too large maps to the generic UnknownError, so only this trace line names
    // the cause.
    if (result == TcpReplyTooLarge)
        traceLine("ftp listing too large: " + description() + " (over " + std::to_string(TcpClient::kMaxReplyBytes) +
                  " bytes)");
    const int status = statusOfResult(result);
    // The server's refusal text, when there is any, becomes the check's detail for display.
    if (fetchFailed(status)) {
        setCheckDetail(refusal);
        return status;  // the previous listing stays the reference
    }

    // With no reference, nothing is compared: the listing is checked for a readable form and
    // becomes the reference.
    if (first) {
        // A listing in a form not read here would name no file, now or later.
        if (!listingReadable(localPath(fresh).c_str())) {
            removeFile(fresh);
            return VigilStatus::ListingUnreadable;
        }
        adoptCopy(fresh);
        // A first listing is never a change, but the looked-for file may be in it.
        if (lookFor && listingHasFile(localPath(fresh).c_str(), lookFor->c_str()))
            return VigilStatus::FileFound;
        return VigilStatus::NoChange;
    }
    // compareListings only ever sets this to 1, so it must start at 0.
    int found = 0;
    CopyReadFailure failure;
    const int compared = compareListings(fresh, previousCacheFileName(), lookFor ? &found : nullptr, &failure);
    // In both failure cases the fresh copy is deleted, so no unused cache file is left behind.
    if (compared == ListingCopyUnreadable || compared == ListingNotRead) {
        // Nothing is known of the folder: the previous listing stays the reference.
        removeFile(fresh);
        if (compared == ListingNotRead) return VigilStatus::ListingUnreadable;
        reportCopyUnreadable(failure.path, failure.error);
        return VigilStatus::CopyUnreadable;
    }
    // A found file outranks a change in the returned status; last-changed has already been stamped
    // inside compareListings.
    adoptCopy(fresh);
    if (found) return VigilStatus::FileFound;
    return compared == ListingChanged ? VigilStatus::Changed : VigilStatus::NoChange;
}

// The new comparison is built unlocked on its own object and published only when its new listing
// could be read. On a failure, lists_ keeps the previous result for the window thread.
int FtpVigil::compareListings(const std::string& newFile, const std::string& previousFile, int* found,
                              CopyReadFailure* failure) {
    std::vector<std::string> ignored;
    std::optional<std::string> lookFor;
    {
        std::lock_guard<std::mutex> g(fieldLock());
        ignored = ignoreFiles_;
        lookFor = lookForFile_;
    }
    bool seen = false;
    // Compared outside the lock: the window thread may read the old lists meanwhile.
    auto result = std::make_shared<FtpListingComparison>();
    const int compared = result->compareListings(localPath(newFile).c_str(), localPath(previousFile).c_str(),
                                                 ignored, lookFor ? lookFor->c_str() : nullptr, &seen, failure);
    if (result->compared()) {
        std::lock_guard<std::mutex> g(fieldLock());
        lists_ = std::move(result);
    }
    // found is only ever raised, never cleared, and only when the caller passes a pointer.
    if (seen && found) *found = 1;
    // Only an actual change stamps last-changed; ListingNotRead and ListingCopyUnreadable leave it
    // alone.
    if (compared == ListingChanged) setLastChanged(time(nullptr));
    return compared;
}

void FtpVigil::setUser(const std::string& user) {
    std::lock_guard<std::mutex> g(fieldLock());
    user_ = user;
}

void FtpVigil::setPassword(const std::string& password) {
    std::lock_guard<std::mutex> g(fieldLock());
    password_ = password;
}

void FtpVigil::setDirectory(const std::optional<std::string>& directory) {
    std::lock_guard<std::mutex> g(fieldLock());
    directory_ = noneWhenEmpty(directory);
}

void FtpVigil::setLookForFile(const std::optional<std::string>& name) {
    std::lock_guard<std::mutex> g(fieldLock());
    lookForFile_ = noneWhenEmpty(name);
}

void FtpVigil::setIgnoreFiles(const std::vector<std::string>& names) {
    std::lock_guard<std::mutex> g(fieldLock());
    ignoreFiles_ = names;
}

void FtpVigil::addIgnoreFile(const std::string& name) {
    std::lock_guard<std::mutex> g(fieldLock());
    ignoreFiles_.push_back(name);
}

// Each getter returns a copy taken through guardedCopy, so callers never hold a reference into the
// locked fields.
std::optional<std::string> FtpVigil::directory() const {
    return guardedCopy(directory_);
}

std::optional<std::string> FtpVigil::lookForFile() const {
    return guardedCopy(lookForFile_);
}

std::string FtpVigil::user() const {
    return guardedCopy(user_);
}

std::string FtpVigil::password() const {
    return guardedCopy(password_);
}

std::vector<std::string> FtpVigil::ignoreFiles() const {
    return guardedCopy(ignoreFiles_);
}

// The pointer is copied under the lock. The comparison it points to is const and never altered
// after publishing, so a holder can read it without the lock.
std::shared_ptr<const FtpListingComparison> FtpVigil::lists() const {
    std::lock_guard<std::mutex> g(fieldLock());
    return lists_;
}

// Each count calls lists() separately, so counts read one after another may come from different
// comparisons if a check publishes in between.
int FtpVigil::addedCount() const {
    return lists()->addedCount();
}

int FtpVigil::removedCount() const {
    return lists()->removedCount();
}

int FtpVigil::changedCount() const {
    return lists()->changedCount();
}
