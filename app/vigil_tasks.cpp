/*
 * Adds, edits, resets, re-statuses, removes and sorts Vigils for the main window, and hands Vigil
 * locks back to the window thread. An add builds the base fields with paramsFrom, makes the kind's
 * Vigil, then appendVigil puts it into vigilList and announceNewVigil shows its row. An edit fills
 * a record, runs the kind's dialog from editDialogs and applies the fields only after OK, then
 * refreshes the row and asks for a save. editSettings and resetConnection end with
 * postLockRelease, which parks the Vigil in heldLocks by id and posts ReleaseVigilLock; the window
 * thread then gets it back through takeLockToRelease.
 */
#include "app/vigil_tasks.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>


#include "app/main_window.h"
#include "app/sort_orders.h"
#include "app/main_window_event.h"
#include "app/main_window_handler.h"
#include "app/status_texts.h"
#include "core/cache_files.h"
#include "core/ftp_vigil.h"
#include "core/gopher_vigil.h"
#include "core/program_settings.h"
#include "core/vigil.h"
#include "core/vigil_list.h"
#include "core/web_vigil.h"
#include "net/pooled_hosts.h"
#include "platform/message_box.h"
#include "platform/qt/window_event.h"

namespace {

// The fields every kind's record carries, as the base of a new Vigil; none, once
// the user has been told, when every identifier is taken.
template <class Record>
std::optional<VigilParams> paramsFrom(const Record& record) {
    // The identifier is reserved first, so a full set of identifiers stops the add before any
    // field is read.
    VigilParams p;
    p.identifier = reserveVigilIdentifier();
    if (!p.identifier) {
        showMessageBox("Tervane", NoFreeVigilIdentifierText);
        // Puts the status line back from the "Adding..." text its caller posted.
        postWindowEvent(MainWindowEvent::StatusLineText, StatusTextIndex::Blank);
        return std::nullopt;
    }
    p.host = record.host.value_or("");
    p.description = record.description.value_or("");
    p.port = static_cast<uint16_t>(record.port);
    p.flags = static_cast<uint16_t>(record.flags);
    p.active = record.active;
    p.interval = record.interval;
    // A positive interval turns timed checks on; zero or less leaves them off.
    p.intervalMode = record.interval > 0 ? IntervalMode::On : IntervalMode::Off;
    p.soundFile = record.soundFile;
    p.programLine = record.program;
    p.options = record.options;
    p.email = std::string(record.emailList.text());
    p.status = VigilStatus::NoChange;
    return p;
}

// The steps after the kind's Vigil is built: its row, its status, the status line.
void announceNewVigil(const std::shared_ptr<Vigil>& vigil) {
    // The position returned by the list is the row the window is told to add.
    const int position = VigilTasks::appendVigil(vigil);
    announceVigilAdded(position);
    vigil->setStatus(VigilStatus::NoChange, true);
    postWindowEvent(MainWindowEvent::StatusLineText, StatusTextIndex::Blank);
}

// The base fields of an edit, in the order the Vigil takes them.
template <class Record>
void applyCommonFields(Vigil& vigil, const Record& record) {
    // An absent host or description leaves the Vigil's own; one equal to the current value calls
    // no setter.
    if (record.host && *record.host != vigil.host()) vigil.setHost(record.host);
    if (record.description && *record.description != vigil.description()) vigil.setDescription(record.description);
}

// oldProgram is the command line read before any setter ran, and prefilledRecord put the same
// value into the record, so setCommand runs only when the dialog changed it. Port, flags, active
// and interval are set on every edit.
template <class Record>
void applyScheduleFields(Vigil& vigil, const Record& record, const std::optional<std::string>& oldProgram) {
    if (record.program != oldProgram) vigil.setCommand(record.program);
    vigil.setPort(static_cast<uint16_t>(record.port));
    vigil.setFlags(static_cast<uint16_t>(record.flags));
    vigil.setActive(record.active);
    vigil.setInterval(record.interval);
}

template <class Record>
void applyClosingFields(Vigil& vigil, const Record& record) {
    vigil.setOptions(record.options);
    vigil.setEmailList(record.emailList.text());
}

void applyWebRecord(WebVigil& vigil, const WebSettingsRecord& record) {
    const std::optional<std::string> oldProgram = vigil.commandLine();
    applyCommonFields(vigil, record);
    // Both comparisons are made before either setter, so they compare against the values the
    // dialog started from.
    const bool userChanged = record.user != vigil.user();
    const bool passwordChanged = record.password != vigil.password();
    if (userChanged) vigil.setUser(record.user);
    if (passwordChanged) vigil.setPassword(record.password);
    if (userChanged || passwordChanged) {
        // Neither given is no login (see setCredentials).
        SimpleString credentials = record.user;
        credentials += ":";
        credentials += record.password;
        vigil.setCredentials(credentials);
    }
    applyScheduleFields(vigil, record, oldProgram);
    // An empty path is stored as "/".
    vigil.setPath(std::string(record.path.empty() ? "/" : record.path.text()));
    vigil.setSoundFile(record.soundFile);
    // The ignore list is replaced only when the dialog reports it was changed.
    if (record.tokensChanged) vigil.setIgnoreTokens(record.ignoreTokens);
    applyClosingFields(vigil, record);
}

void applyFtpRecord(FtpVigil& vigil, const FtpSettingsRecord& record) {
    const std::optional<std::string> oldProgram = vigil.commandLine();
    applyCommonFields(vigil, record);
    applyScheduleFields(vigil, record, oldProgram);
    // An absent user or password keeps the Vigil's current one.
    if (record.user) vigil.setUser(*record.user);
    if (record.password) vigil.setPassword(*record.password);
    vigil.setDirectory(record.directory);
    vigil.setLookForFile(record.lookForFile);
    vigil.setSoundFile(record.soundFile);
    if (record.filesChanged) vigil.setIgnoreFiles(record.ignoreFiles);
    applyClosingFields(vigil, record);
}

void applyGopherRecord(GopherVigil& vigil, const GopherSettingsRecord& record) {
    const std::optional<std::string> oldProgram = vigil.commandLine();
    applyCommonFields(vigil, record);
    applyScheduleFields(vigil, record, oldProgram);
    // An emptied entry means no selector (kept as one blank), not the old one.
    vigil.setSelector(record.selector.value_or(" "));
    vigil.setSoundFile(record.soundFile);
    applyClosingFields(vigil, record);
}

// The record of a kind with the fields the dialog does not read from the Vigil.
template <class Record>
Record prefilledRecord(const Vigil& vigil) {
    // Only these fields are carried in the record; the dialog reads the rest from the Vigil it is
    // given.
    Record record;
    record.program = vigil.commandLine();
    record.soundFile = vigil.soundFile();
    record.emailList = vigil.emailList().c_str();
    return record;
}

// Shows the kind's dialog and applies what it gives after OK.
template <class Record, class Kind, class Apply>
bool editWith(const std::function<int(const Kind&, Record&)>& dialog, Kind& vigil, Record record, Apply apply) {
    // With no dialog set for the kind, or any answer but Ok, nothing is applied and false is
    // returned. The record is passed by value, so a cancelled dialog leaves the caller's copy
    // untouched.
    if (!dialog || dialog(vigil, record) != EditDialogs::Ok) return false;
    apply(vigil, record);
    return true;
}

// heldLocks is only touched under this mutex. A multimap lets the same id be parked more than once
// when two releases are posted before the first is taken.
std::mutex heldLocksMutex;
std::multimap<int, std::shared_ptr<Vigil>>& heldLocks() {
    static std::multimap<int, std::shared_ptr<Vigil>> held;
    return held;
}

}  // namespace

// A function-local static, made on first call and shared by every later one; a dialog left empty
// here makes editSettings change nothing for that kind.
EditDialogs& editDialogs() {
    static EditDialogs dialogs;
    return dialogs;
}

namespace VigilTasks {

// The status line shows "Adding..." from here on. paramsFrom blanks it again on failure, and
// announceNewVigil does so on success.
std::shared_ptr<WebVigil> addWebVigil(WebSettingsRecord record) {
    postWindowEvent(MainWindowEvent::StatusLineText, StatusTextIndex::AddingWeb);
    std::optional<std::string> credentials;
    // No credentials at all when both user and password are empty, rather than a bare ":".
    if (!record.user.empty() || !record.password.empty())
        credentials = std::string(record.user.text()) + ":" + record.password.text();
    const SimpleString path = record.path.empty() ? SimpleString("/") : record.path;
    const std::optional<VigilParams> params = paramsFrom(record);
    if (!params) return nullptr;
    auto vigil = std::make_shared<WebVigil>(*params, path, ChangeMethod::Detect, 0, 0,
                                            record.ignoreTokens, credentials);
    announceNewVigil(vigil);
    return vigil;
}

std::shared_ptr<FtpVigil> addFtpVigil(FtpSettingsRecord record) {
    postWindowEvent(MainWindowEvent::StatusLineText, StatusTextIndex::AddingFtp);
    const std::optional<VigilParams> params = paramsFrom(record);
    if (!params) return nullptr;
    // A missing user becomes "anonymous", with AnonymousFtpPassword as its password.
    auto vigil = std::make_shared<FtpVigil>(*params, record.user.value_or("anonymous"),
                                            record.password.value_or(AnonymousFtpPassword), record.directory,
                                            record.lookForFile, record.ignoreFiles);
    announceNewVigil(vigil);
    return vigil;
}

std::shared_ptr<GopherVigil> addGopherVigil(GopherSettingsRecord record) {
    postWindowEvent(MainWindowEvent::StatusLineText, StatusTextIndex::AddingGopher);
    const std::optional<VigilParams> params = paramsFrom(record);
    if (!params) return nullptr;
    auto vigil = std::make_shared<GopherVigil>(*params, record.selector);
    announceNewVigil(vigil);
    return vigil;
}

int appendVigil(const std::shared_ptr<Vigil>& vigil) {
    return vigilList().append(vigil);
}

void editSettings(const std::shared_ptr<Vigil>& vigil) {
    // A null Vigil, or one no longer in the list, returns at once, before any dialog and before
    // postLockRelease.
    if (!vigil || vigilList().position(vigil) < 0) return;
    const EditDialogs& dialogs = editDialogs();
    bool applied = false;
    if (auto* web = dynamic_cast<WebVigil*>(vigil.get())) {
        WebSettingsRecord record = prefilledRecord<WebSettingsRecord>(*web);
        // The web dialog also needs the ignore tokens, options, user and password, which the
        // shared prefill leaves out.
        record.ignoreTokens = web->ignoreTokens();
        record.options = web->options();
        record.user = web->user();
        record.password = web->password();
        applied = editWith(dialogs.web, *web, std::move(record), applyWebRecord);
    } else if (auto* ftp = dynamic_cast<FtpVigil*>(vigil.get())) {
        FtpSettingsRecord record = prefilledRecord<FtpSettingsRecord>(*ftp);
        record.ignoreFiles = ftp->ignoreFiles();
        record.lookForFile = ftp->lookForFile();
        applied = editWith(dialogs.ftp, *ftp, std::move(record), applyFtpRecord);
    } else if (auto* gopher = dynamic_cast<GopherVigil*>(vigil.get())) {
        applied = editWith(dialogs.gopher, *gopher, prefilledRecord<GopherSettingsRecord>(*gopher),
                           applyGopherRecord);
    }
    // Only an applied edit refreshes the row and asks for a save; the lock is posted for release
    // either way.
    if (applied) {
        refreshVigilRecord(vigil->id());
        requestVigilSave();
    }
    postLockRelease(vigil);
}

void resetConnection(const std::shared_ptr<Vigil>& vigil) {
    if (!vigil || vigilList().position(vigil) < 0) return;
    const std::string host = vigil->host();
    vigil->setHost(host);
    // The window thread holds the Vigil's lock, so no check can be running: the
    // unresolved status can go at once, before the item's next check.
    if (resolvePooledHostAgain(host, vigil->port()) && vigil->status() == VigilStatus::HostNotResolved)
        vigil->storeStatus(VigilStatus::NoChange);
    refreshVigilRecord(vigil->id());
    postLockRelease(vigil);
}

// Works on a snapshot, so Vigils added or removed meanwhile do not disturb the loop.
void setStatusAll(int status) {
    for (const std::shared_ptr<Vigil>& vigil : vigilList().snapshot()) {
        // lock(0) does not wait: a Vigil whose lock is held, nonzero here, is skipped this time.
        if (!vigil || vigil->checkLock().lock(0) != 0) continue;
        // Status 0 re-sets each Vigil to its own status; any other value is set only on Vigils
        // that differ.
        if (status == 0) {
            vigil->setStatus(vigil->status(), true);
        } else if (vigil->status() != status) {
            vigil->setStatus(status, true);
        }
        vigil->checkLock().unlock();
    }
}

std::shared_ptr<Vigil> removeVigil(int identifier) {
    std::shared_ptr<Vigil> removed = vigilList().remove(identifier);
    // An id not in the list returns null and stops nothing.
    if (removed) {
        removed->requestStop();
        // Deleted once a vigil.dat without the Vigil is saved.
        CacheFiles::retire(removed->cacheFileName());
    }
    return removed;
}

void sortVigils(int commandId) {
    sortVigilList(commandId);
}

// The entry is parked before the event is posted, so the window thread can find it as soon as the
// event arrives.
void postLockRelease(const std::shared_ptr<Vigil>& vigil) {
    std::multimap<int, std::shared_ptr<Vigil>>::iterator entry;
    {
        std::lock_guard<std::mutex> g(heldLocksMutex);
        entry = heldLocks().emplace(vigil->id(), vigil);
    }
    // When posting fails, no event will come for this entry, so it is erased by its own iterator,
    // leaving any other entry with the same id.
    if (!postWindowEvent(MainWindowEvent::ReleaseVigilLock, vigil->id())) {
        std::lock_guard<std::mutex> g(heldLocksMutex);
        heldLocks().erase(entry);
    }
}

// A parked Vigil is moved out and its entry erased, so each post is taken once. Without one, the
// Vigil is looked up in the list, which gives null when the id is gone.
std::shared_ptr<Vigil> takeLockToRelease(int identifier) {
    {
        std::lock_guard<std::mutex> g(heldLocksMutex);
        const auto entry = heldLocks().find(identifier);
        if (entry != heldLocks().end()) {
            std::shared_ptr<Vigil> vigil = std::move(entry->second);
            heldLocks().erase(entry);
            return vigil;
        }
    }
    return vigilList().find(identifier);
}

}  // namespace VigilTasks
