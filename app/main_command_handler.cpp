/*
 * Turns menu, toolbar and button command ids into actions on the main window and its Vigil list.
 * command() first drops ids whose CommandServices slot is empty, then refuses list-changing and
 * check-starting commands while the list's data file is read-only, and only then dispatches.
 * Commands that touch Vigils take each Vigil's own lock without waiting, and a busy one beeps
 * instead; long tasks go to detached worker threads. Display toggles flip a stored setting and
 * then bring the menu check mark and the window into line with it. Edit and Reset Connection leave
 * their lock taken for the task to release through an event.
 */
#include "app/main_command_handler.h"

#include <QAction>
#include <QClipboard>
#include <QFontDialog>
#include <QGuiApplication>
#include <memory>
#include <string>
#include <vector>

#include "app/command_ids.h"
#include "app/command_services.h"
#include "app/check_scheduler.h"
#include "app/help_window.h"
#include "app/main_window.h"
#include "app/main_window_event.h"
#include "app/sort_orders.h"
#include "app/vigil_cnr_object.h"
#include "app/vigil_tasks.h"
#include "app/window_services.h"
#include "core/os_wrappers.h"
#include "core/program_settings.h"
#include "core/vigil.h"
#include "core/vigil_list.h"
#include "core/vigil_store.h"
#include "platform/ascii_text.h"
#include "platform/message_box.h"
#include "platform/qt/plain_message_box.h"
#include "platform/qt/window_event.h"
#include "platform/thread.h"

const char* const kHomePageUrl = "http://www.tervane.example/";

namespace {

using IdsSlot = std::function<void(MainWindow&, std::vector<int>)>;

// A row without a Vigil, or no row at all, gives null; every caller tests the result before use.
std::shared_ptr<Vigil> vigilOf(const VigilCnrObject* row) {
    return row ? row->vigil() : nullptr;
}

// The Vigil's own lock without waiting; a busy Vigil answers with the beep.
bool tryLock(Vigil& vigil) {
    if (vigil.checkLock().lock(0) == 0) return true;
    refusalBeep();
    return false;
}

// Calls a slot for the Vigils whose lock could be taken, holding those locks
// across the call. Each busy Vigil beeps once; the others are served.
void withLocks(MainWindow& window, const IdsSlot& slot, const std::vector<std::shared_ptr<Vigil>>& vigils) {
    // held keeps each locked Vigil alive, so the unlock below reaches the same object even if the
    // slot removes it from the list.
    std::vector<std::shared_ptr<Vigil>> held;
    std::vector<int> ids;
    for (const std::shared_ptr<Vigil>& vigil : vigils) {
        if (!vigil || !tryLock(*vigil)) continue;
        held.push_back(vigil);
        ids.push_back(vigil->id());
    }
    // The slot is skipped when no lock was taken; with three selected and one busy, there is one
    // beep and the slot gets two ids.
    if (!ids.empty()) slot(window, ids);
    // Locks are released only after the slot returns, so its whole work on those Vigils happens
    // under them.
    for (const std::shared_ptr<Vigil>& vigil : held) vigil->checkLock().unlock();
}

std::vector<std::shared_ptr<Vigil>> selectedVigils(const MainWindow& window) {
    std::vector<std::shared_ptr<Vigil>> vigils;
    // Rows without a Vigil add a null entry, which withLocks skips.
    for (const VigilCnrObject* row : window.selectedRows()) vigils.push_back(vigilOf(row));
    return vigils;
}

// The cursored row's Vigil for a command that needs exactly one: two or more
// selected rows are refused with the beep.
std::shared_ptr<Vigil> singleVigil(const MainWindow& window) {
    // With zero or one selected row the cursored row is used, even when it is not the selected
    // one.
    if (window.selectedCount() >= 2) {
        refusalBeep();
        return nullptr;
    }
    return vigilOf(window.cursoredRow());
}

// Runs a task on a worker thread of its own; a thread that cannot start is not reported.
bool startTask(std::function<void()> task) {
    return startDetachedThread(std::move(task));
}

// Flips a display setting; returns its new state.
bool toggledSetting(bool SettingsValues::*flag) {
    // The new value is read inside the update, so the caller gets what was stored: showToolbar
    // true becomes false and false is returned.
    bool now = false;
    ProgramSettings::update([&](SettingsValues& s) {
        s.*flag = !(s.*flag);
        now = s.*flag;
    });
    return now;
}

}  // namespace

namespace {

// Commands that add, change or delete Vigils.
bool changesList(int id) {
    using namespace CommandId;
    // Together with startsChecks, this decides which commands the read-only list refuses.
    switch (id) {
        case NewWeb: case ButtonNewWeb: case NewFtp: case ButtonNewFtp: case NewGopher:
        case ButtonNewGopher: case Edit: case Delete: case PasteUrl: case Import:
            return true;
        default:
            return false;
    }
}

bool startsChecks(int id) {
    using namespace CommandId;
    return id == CheckSelected || id == CheckAll || id == ButtonCheckAll;
}

}  // namespace

// The audible refusal given by tryLock and singleVigil.
void refusalBeep() {
    playTone(50, 50);
}

bool MainCommandHandler::available(int id) const {
    const CommandServices& s = commandServices();
    using namespace CommandId;
    // Each command backed by a service is available only while its slot is filled; commands with
    // no slot, and unknown ids, count as available.
    switch (id) {
        case ResetSelected: return bool(s.resetVigils);
        case ViewSelected:
        case ViewInNewWindow: return bool(s.viewVigil);
        case StartWatching: return bool(s.startWatching);
        case StopWatching: return bool(s.stopWatching);
        case NewWeb:
        case ButtonNewWeb: return bool(s.newWebVigil);
        case NewFtp:
        case ButtonNewFtp: return bool(s.newFtpVigil);
        case NewGopher:
        case ButtonNewGopher: return bool(s.newGopherVigil);
        case Edit: return bool(s.editVigil);
        case Delete: return bool(s.deleteVigils);
        case PasteUrl: return bool(s.pasteUrl);
        case ResetAll:
        case ButtonResetAll: return bool(s.resetAll);
        case StartWatchingAll: return bool(s.startWatchingAll);
        case StopWatchingAll: return bool(s.stopWatchingAll);
        case Import: return bool(s.openImport);
        case OpenProgramSettings: return bool(s.openProgramSettings);
        case About: return bool(s.openAbout);
        case HomePage: return bool(s.openUrlInBrowser);
        case Details: return bool(s.openFtpDetails);
        case ResetConnection: return bool(s.resetConnection);
        default: return true;
    }
}

bool MainCommandHandler::command(int id) {
    const CommandServices& s = commandServices();
    using namespace CommandId;
    // Availability is tested first, so a greyed command never shows the read-only message.
    if (!available(id)) return true;  // greyed: nothing to do
    // Reset, watching, view, sort and display commands are not held back by this test.
    if ((changesList(id) || startsChecks(id)) && VigilStore::readOnly(window_.dataFileName(), vigilList())) {
        // Nothing done to this list would reach its file: refuse rather than lose it,
        // and check nothing, as every change found would be found again next time.
        showMessageBox("Tervane", "The list on screen is read-only: " + window_.dataFileName() +
                                      " was not read whole and is not saved over while Tervane runs, so " +
                                      (startsChecks(id) ? "its items are not checked."
                                                        : "items cannot be added, changed or deleted."));
        return true;
    }
    switch (id) {
        case CheckSelected:
            checkSelected();
            return true;
        case ResetSelected:
            // The cursored row only, whatever else is selected.
            withLocks(window_, s.resetVigils, {vigilOf(window_.cursoredRow())});
            return true;
        case StartWatching:
            // Both watching commands cover every selected row; rows whose Vigil is busy beep and
            // are left out.
            withLocks(window_, s.startWatching, selectedVigils(window_));
            return true;
        case StopWatching:
            withLocks(window_, s.stopWatching, selectedVigils(window_));
            return true;
        case ViewSelected:
            // Viewing in place runs on the calling thread and needs exactly one Vigil.
            if (std::shared_ptr<Vigil> vigil = singleVigil(window_)) s.viewVigil(vigil->id(), false);
            return true;
        case ViewInNewWindow:
            if (std::shared_ptr<Vigil> vigil = singleVigil(window_)) {
                const int vigilId = vigil->id();
                // Only the id is captured; the task looks the Vigil up again when it runs, so one
                // deleted meanwhile shows nothing.
                startTask([view = s.viewVigil, vigilId] { view(vigilId, true); });
            }
            return true;
        case NewWeb:
        case ButtonNewWeb:
            s.newWebVigil(window_);
            return true;
        case NewFtp:
        case ButtonNewFtp:
            s.newFtpVigil(window_);
            return true;
        case NewGopher:
        case ButtonNewGopher:
            s.newGopherVigil(window_);
            return true;
        case Edit:
            // The lock stays taken until the task's ReleaseVigilLock event.
            if (std::shared_ptr<Vigil> vigil = singleVigil(window_); vigil && tryLock(*vigil))
                s.editVigil(window_, vigil);
            return true;
        case Delete:
            deleteSelected();
            return true;
        case Exit:
            // Exit posts the close event instead of closing the window directly.
            postWindowEvent(MainWindowEvent::Close);
            return true;
        case CopyUrl:
            copyUrl();
            return true;
        case PasteUrl:
            pasteUrl();
            return true;
        case CheckAll:
        case ButtonCheckAll:
            // The checkAll service is copied when the command arrives; an empty one makes the task
            // do nothing.
            startTask([task = windowServices().checkAll] { if (task) task(); });
            return true;
        case ResetAll:
        case ButtonResetAll:
            // The three whole-list commands run on worker threads, each ending with a save request
            // from its service.
            startTask(s.resetAll);
            return true;
        case StartWatchingAll:
            startTask(s.startWatchingAll);
            return true;
        case StopWatchingAll:
            startTask(s.stopWatchingAll);
            return true;
        case SortByDescription:
        case SortByLastChecked:
        case SortByLastChanged:
        case SortByStatus:
        case SortByType:
            sort(id);
            return true;
        case Import:
            s.openImport(window_);
            return true;
        case OpenProgramSettings:
            s.openProgramSettings(window_);
            return true;
        case Font:
            chooseFont();
            return true;
        case ShowStatus:
        case ShowChecked:
        case ShowChanged:
            toggleColumn(id);
            return true;
        case ShowToolbar:
            toggleToolBar();
            return true;
        case TextAndIcons:
        case TextOnly:
        case IconsOnly:
            setButtonView(id);
            return true;
        case StatusIcons:
            toggleStatusIcons();
            return true;
        case SmallIcons:
            toggleSmallIcons();
            return true;
        case HelpContents:
            window_.helpWindow().showContents();
            return true;
        case HelpIndex:
            window_.helpWindow().showIndex();
            return true;
        case About:
            s.openAbout(window_);
            return true;
        case HomePage:
            // The home page opens through the same service as any other URL.
            s.openUrlInBrowser(window_, kHomePageUrl);
            return true;
        case Details:
            // Details uses the cursored row without the one-Vigil rule and without taking its
            // lock.
            if (std::shared_ptr<Vigil> vigil = vigilOf(window_.cursoredRow())) s.openFtpDetails(window_, vigil);
            return true;
        case ResetConnection:
            if (std::shared_ptr<Vigil> vigil = vigilOf(window_.cursoredRow()); vigil && tryLock(*vigil)) {
                // The lock stays taken until the task's ReleaseVigilLock event.
                MainWindow* window = &window_;
                // When no thread starts, no task will send the release event, so the lock is
                // released here.
                if (!startTask([task = s.resetConnection, window, vigil] { task(*window, vigil); }))
                    vigil->checkLock().unlock();
            }
            return true;
        default:
            return false;
    }
}

// One task per selected Vigil, each capturing only the id; checkOne looks it up again and waits
// for the dispatcher's turn on its own thread.
void MainCommandHandler::checkSelected() {
    for (const std::shared_ptr<Vigil>& vigil : selectedVigils(window_)) {
        const int vigilId = vigil->id();
        startTask([vigilId] { CheckScheduler::checkOne(vigilId); });
    }
}

void MainCommandHandler::deleteSelected() {
    const VigilCnrObject* row = window_.cursoredRow();
    // A non-null Vigil here means the cursored row exists, and its description text supplies the
    // question.
    std::shared_ptr<Vigil> vigil = singleVigil(window_);
    if (!vigil || !tryLock(*vigil)) return;
    const QString question = QStringLiteral("Do you want to delete \"%1\" ?")
                                 .arg(row->text(VigilCnrObject::DescriptionColumn));
    PlainMessageBox box(QMessageBox::Question, QStringLiteral("Tervane"), question,
                        QMessageBox::Yes | QMessageBox::No, &window_);
    // Answering No releases the lock and leaves the list untouched.
    if (box.exec() != QMessageBox::Yes) {
        vigil->checkLock().unlock();
        return;
    }
    const int vigilId = vigil->id();
    // The service removes the Vigil from the list and requests a save; the window row is removed
    // afterwards.
    commandServices().deleteVigils(window_, {vigilId});
    window_.removeVigilObject(vigilId);
    // The local shared_ptr keeps the removed Vigil alive, so its lock can still be released.
    vigil->checkLock().unlock();
}

void MainCommandHandler::copyUrl() {
    std::shared_ptr<Vigil> vigil = vigilOf(window_.cursoredRow());
    if (!vigil) return;
    // Without a clipboard nothing is copied and no error is shown.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(QString::fromStdString(vigil->url()));
}

void MainCommandHandler::pasteUrl() {
    const QClipboard* clipboard = QGuiApplication::clipboard();
    const QString text = clipboard ? clipboard->text() : QString();
    // An empty clipboard does nothing.
    if (text.isEmpty()) return;
    // Only the three kinds' URLs make a Vigil; any other text adds nothing.
    const std::string url = text.toStdString();
    // This is the same case-insensitive prefix test that the paste service applies, so text that
    // gets through here always reaches one of its three branches.
    if (startsWithNoCase(url, "http") || startsWithNoCase(url, "ftp") || startsWithNoCase(url, "gopher"))
        commandServices().pasteUrl(window_, text);
}

void MainCommandHandler::sort(int id) {
    const SortOrder* order = sortOrderFor(id);
    // The window rows are sorted first, and then the list is sorted by the same command id.
    window_.sortRows(*order);
    VigilTasks::sortVigils(id);
    // vigil.dat keeps the list order, so the new order is written at once.
    window_.noteSave(windowServices().saveVigils(window_.dataFileName()));
}

void MainCommandHandler::chooseFont() {
    // The dialog opens on the current list font; cancelling changes neither the settings nor the
    // window.
    QFontDialog dialog(window_.listFont(), &window_);
    dialog.setWindowTitle(QStringLiteral("Select a font"));
    if (dialog.exec() != QDialog::Accepted) return;
    const QFont font = dialog.selectedFont();
    ProgramSettings::update([&font](SettingsValues& s) {
        s.font.set = true;
        s.font.face = font.family().toStdString();
        s.font.size = font.pointSize();
        s.font.bold = font.bold();
        s.font.italic = font.italic();
        s.font.underscore = font.underline();
        s.font.strikeout = font.strikeOut();
        // Outline has no counterpart here and stays as it was.
    });
    // The font is applied to the list only after the settings have been stored.
    window_.setListFont(font);
}

void MainCommandHandler::toggleColumn(int id) {
    using namespace CommandId;
    // The Status column is the starting choice, so only ShowChecked and ShowChanged replace it.
    bool SettingsValues::*flag = &SettingsValues::showStatus;
    int column = VigilCnrObject::StatusColumn;
    if (id == ShowChecked) {
        flag = &SettingsValues::showChecked;
        column = VigilCnrObject::CheckedColumn;
    } else if (id == ShowChanged) {
        flag = &SettingsValues::showChanged;
        column = VigilCnrObject::ChangedColumn;
    }
    const bool shown = toggledSetting(flag);
    // The menu check mark and the column follow the stored value, not the old display state.
    window_.menuItem(id)->setChecked(shown);
    window_.setColumnShown(column, shown);
}

void MainCommandHandler::toggleToolBar() {
    const bool shown = toggledSetting(&SettingsValues::showToolbar);
    window_.menuItem(CommandId::ShowToolbar)->setChecked(shown);
    window_.setToolBarShown(shown);
}

void MainCommandHandler::setButtonView(int id) {
    // TextOnly gives ButtonText, IconsOnly gives ButtonBitmaps, and TextAndIcons, like any other
    // id, gives ButtonBoth.
    const int view = id == CommandId::TextOnly ? ButtonText : (id == CommandId::IconsOnly ? ButtonBitmaps : ButtonBoth);
    ProgramSettings::update([view](SettingsValues& s) { s.buttonView = view; });
    window_.setButtonView(view);
}

void MainCommandHandler::toggleStatusIcons() {
    const bool on = toggledSetting(&SettingsValues::statusIcons);
    window_.menuItem(CommandId::StatusIcons)->setChecked(on);
    // Rows are redrawn so each one picks up or drops its status icon.
    window_.refreshRowIcons();
}

void MainCommandHandler::toggleSmallIcons() {
    const bool small = toggledSetting(&SettingsValues::smallIcons);
    window_.menuItem(CommandId::SmallIcons)->setChecked(small);
    // The window switches icon size to match the stored setting.
    window_.setSmallIcons(small);
}
