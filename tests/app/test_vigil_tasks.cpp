/*
 * Exercises VigilTasks against the shared Vigil list: adding Web, FTP and Gopher Vigils from
 * settings records, editing through replaceable dialog hooks, setting the status of all, removing,
 * sorting and resetting a connection. An EventRecorder captures the window events and status
 * callbacks each task posts, and take() returns them in order and clears them. Several tests first
 * take a Vigil's check lock, as the Edit command or a running check would, then confirm which
 * thread frees it. Stored results are confirmed by saving and reloading vigil.dat in a scratch
 * folder.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "support/scratch_dir.h"
#include "app/main_window.h"
#include "app/main_window_event.h"
#include "app/main_window_handler.h"
#include "app/status_texts.h"
#include "app/vigil_cnr_object.h"
#include "app/vigil_tasks.h"
#include "core/ftp_vigil.h"
#include "core/gopher_vigil.h"
#include "core/program_settings.h"
#include "core/text_utils.h"
#include "core/vigil_list.h"
#include "core/vigil_store.h"
#include "core/web_vigil.h"
#include "dialogs/web_settings_dialog.h"
#include "net/tcp_client.h"
#include "platform/net_socket.h"
#include "support/dialog_driver.h"
#include "support/fresh_settings.h"
#include "support/listed_vigil.h"
#include "support/loopback_socket.h"
#include "support/window_test_helpers.h"

namespace {

using Event = EventRecorder::Event;

WebSettingsRecord webRecord(const char* user, const char* password) {
    WebSettingsRecord r;
    r.description = std::string("News");
    r.host = std::string("news.test");
    r.path = "/today";
    r.port = 8080;
    r.interval = 3600;
    r.program = std::string("notify %desc");
    r.ignoreTokens = {"ad", "counter"};
    r.user = user;
    r.password = password;
    r.emailList = "a@example.test  b@example.test";
    return r;
}

// One ignored file, so an edit can show whether the list is kept or replaced.
FtpSettingsRecord ftpRecord() {
    FtpSettingsRecord r;
    r.description = std::string("Mirror");
    r.host = std::string("ftp.test");
    r.directory = std::string("/pub");
    r.user = std::string("joe");
    r.password = std::string("secret");
    r.ignoreFiles = {"index.txt"};
    return r;
}

// Tries the lock with zero wait on a separate thread, and unlocks at once on success, so the probe
// leaves the lock as it found it.
bool lockIsFree(Vigil& vigil) {
    return std::async(std::launch::async, [&vigil] {
               if (vigil.checkLock().lock(0) != 0) return false;
               vigil.checkLock().unlock();
               return true;
           }).get();
}

}  // namespace

TEST(AddTasks, BuildTheVigilAppendItAndAnnounceItsRow) {
    EventRecorder recorder;
    setVigilStatusCallback(vigilStatusCallback);
    addTestVigil(VigilKind::Gopher, "Already there");

    // The password holds a colon, and it stays whole inside the encoded "joe:pa:ss".
    auto web = VigilTasks::addWebVigil(webRecord("joe", "pa:ss"));
    ASSERT_EQ(vigilList().snapshot().size(), 2u);
    EXPECT_EQ(vigilList().at(1), web);
    // The add is framed by its status-line texts, and the row position 1 follows the Vigil already
    // in the list at 0.
    EXPECT_EQ(recorder.take(), (std::vector<Event>{{MainWindowEvent::StatusLineText, StatusTextIndex::AddingWeb},
                                                   {MainWindowEvent::VigilAdded, 1},
                                                   {VigilStatus::NoChange, web->id()},
                                                   {MainWindowEvent::StatusLineText, StatusTextIndex::Blank}}));
    // The URL is built from host, port and path: "news.test" + 8080 + "/today".
    EXPECT_EQ(web->url(), "http://news.test:8080/today");
    EXPECT_EQ(web->intervalMode(), IntervalMode::On);
    EXPECT_EQ(web->emailList(), "a@example.test b@example.test ");
    EXPECT_EQ(web->basicCredentials(), base64Encode("joe:pa:ss"));

    // A password alone is a login too.
    EXPECT_EQ(VigilTasks::addWebVigil(webRecord("", "pw"))->basicCredentials(), base64Encode(":pw"));

    // With both login fields unset, the FTP Vigil falls back to "anonymous" and the fixed
    // anonymous password.
    FtpSettingsRecord anonymous = ftpRecord();
    anonymous.user.reset();
    anonymous.password.reset();
    auto ftp = VigilTasks::addFtpVigil(anonymous);
    EXPECT_EQ(ftp->user(), "anonymous");
    EXPECT_EQ(ftp->password(), AnonymousFtpPassword);
    // The take at 430 cleared the first add, and the password-only Web add posted four events
    // (0–3), so the FTP add's first event is at index 4.
    EXPECT_EQ(recorder.take()[4], (Event{MainWindowEvent::StatusLineText, StatusTextIndex::AddingFtp}));
}

// What the Web dialog fills reaches vigil.dat through the add task and comes back.
TEST(AddTasks, WebDialogsEmailListsAndLoginReachTheStore) {
    ScratchDir dir;
    testApp();
    resetProgramSettings();
    WebSettingsRecord record;
    WebSettingsDialog dialog(SettingsTitle::Web, SettingsTarget::NewVigil, &record, nullptr);
    type(dialog, "description", "Members");
    type(dialog, "url", "http://www.example.test/members");
    type(dialog, "user", "ann");
    type(dialog, "password", "secret");
    // Semicolons and commas, with or without a space, all separate addresses; the reload at 469
    // shows the four split apart.
    type(dialog, "email", "a@x.example;b@y.example, c@z.example,d@w.example");
    click(dialog, "ok");
    ASSERT_EQ(dialog.result(), DialogResult::Ok);
    VigilTasks::addWebVigil(record);
    ASSERT_EQ(VigilStore::save("vigil.dat", vigilList()).status, 0);
    // Clearing before the load means every value checked below came back from the file.
    vigilList().clear();
    VigilStore::load("vigil.dat", vigilList());
    const auto web = std::dynamic_pointer_cast<WebVigil>(vigilList().snapshot().at(0));
    ASSERT_TRUE(web);
    EXPECT_EQ(web->emailAddresses(),
              (std::vector<std::string>{"a@x.example", "b@y.example", "c@z.example", "d@w.example"}));
    EXPECT_STREQ(web->user().text(), "ann");
    EXPECT_STREQ(web->password().text(), "secret");
}

TEST(AddTasks, RowAddedByTheWindowEvenAfterTheListMoved) {
    testApp();
    MainWindow window;
    MainWindowHandler handler;
    handler.handleEventsFor(&window);
    addTestVigil(VigilKind::Gopher, "Zebra");
    window.fillContainer();
    // An add whose 1038 arrives after a sort: its position now holds a Vigil with a row.
    auto apple = addTestVigil(VigilKind::Web, "Apple");
    // The row event names position 1, then the sort may put another Vigil there before the window
    // handles it.
    postWindowEvent(MainWindowEvent::VigilAdded, 1);
    VigilTasks::sortVigils(942);
    pumpUntil([&] { return window.rowOf(apple->id()) != nullptr; });
    // Two rows means the window added Apple's row and did not duplicate the one already at that
    // position.
    EXPECT_EQ(window.container()->topLevelItemCount(), 2);
}

TEST(EditTask, AppliesChangedFieldsAndReleasesTheWindowThreadsLock) {
    EventRecorder recorder;
    testApp();
    auto web = VigilTasks::addWebVigil(webRecord("joe", "old"));
    web->setSoundFile(std::string("ding.wav"));
    // Drops the add's events so that only the edit's events are counted below.
    recorder.take();

    WebSettingsRecord seen;
    // The fake dialog keeps a copy of what it was given, then changes fields as a user would.
    editDialogs().web = [&seen](const WebVigil&, WebSettingsRecord& r) {
        seen = r;
        r.description = std::string("News (edited)");
        r.path = "/today";
        r.interval = 0;  // kept
        r.password = "new";
        r.program.reset();
        r.emailList = "c@example.test";
        r.ignoreTokens = {"dropped"};  // tokensChanged stays 0
        return EditDialogs::Ok;
    };
    // The edit starts with the lock already held; editSettings does not free it.
    ASSERT_EQ(web->checkLock().lock(0), 0);  // as the Edit command does
    VigilTasks::editSettings(web);

    // The dialog found what it does not read from the Vigil.
    EXPECT_STREQ(seen.password.text(), "old");
    // The program, sound file and tokens reach the dialog from the Vigil, not from the record the
    // test built.
    EXPECT_EQ(seen.program, "notify %desc");
    EXPECT_EQ(seen.soundFile, "ding.wav");
    EXPECT_EQ(seen.ignoreTokens.size(), 2u);

    EXPECT_EQ(web->description(), "News (edited)");
    // The unchanged user and the new password give "joe:new".
    EXPECT_EQ(web->basicCredentials(), base64Encode("joe:new"));
    // An interval of 0 from the dialog leaves the stored 3600.
    EXPECT_EQ(web->interval(), 3600);
    // Resetting the program in the dialog leaves the Vigil with no command line.
    EXPECT_FALSE(web->commandLine());
    EXPECT_EQ(web->emailList(), "c@example.test ");
    // The two original tokens remain, because the dialog's new list is not applied while
    // tokensChanged is 0.
    EXPECT_EQ(web->ignoreTokens().size(), 2u);

    // The edit is to be saved at once. Only the window thread, on event 1040,
    // gives the lock back.
    EXPECT_FALSE(lockIsFree(*web));
    const std::vector<Event> events = recorder.take();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0], (Event{MainWindowEvent::SaveVigils, 0}));
    EXPECT_EQ(events[1], (Event{MainWindowEvent::ReleaseVigilLock, web->id()}));
    // Does here what the window thread does on the release event: takes the Vigil whose lock is
    // waiting and unlocks it.
    auto toRelease = VigilTasks::takeLockToRelease(web->id());
    ASSERT_EQ(toRelease, web);
    toRelease->checkLock().unlock();
    EXPECT_TRUE(lockIsFree(*web));

    // Clearing the user leaves the password's login.
    editDialogs().web = [](const WebVigil&, WebSettingsRecord& r) {
        // Only the user is cleared; the password "new" stays and gives ":new".
        r.user = "";
        return EditDialogs::Ok;
    };
    VigilTasks::editSettings(web);
    EXPECT_EQ(web->basicCredentials(), base64Encode(":new"));
    // A single event this time, against the save and release pair above.
    EXPECT_EQ(recorder.take().size(), 1u);

    // A Vigil deleted meanwhile: no dialog, no event.
    vigilList().remove(web->id());
    // The Vigil is no longer in the list, so nothing is shown or posted.
    VigilTasks::editSettings(web);
    EXPECT_TRUE(recorder.take().empty());
}

TEST(EditTask, FtpListKeptUnlessTheMoreDialogChangedIt) {
    EventRecorder recorder;
    auto ftp = VigilTasks::addFtpVigil(ftpRecord());
    editDialogs().ftp = [](const FtpVigil&, FtpSettingsRecord& r) {
        // The dialog receives the Vigil's current ignore list.
        EXPECT_EQ(r.ignoreFiles, std::vector<std::string>{"index.txt"});
        r.directory = std::string("/incoming");
        r.ignoreFiles.clear();
        return EditDialogs::Ok;
    };
    VigilTasks::editSettings(ftp);
    EXPECT_EQ(ftp->directory(), "/incoming");
    EXPECT_EQ(ftp->user(), "joe");
    // The list emptied by the main dialog does not replace the stored one.
    EXPECT_EQ(ftp->ignoreFiles(), std::vector<std::string>{"index.txt"});
}

TEST(VigilTasksOnTheList, StatusOfAllSkipsBusyVigilsAndRemoveLetsGo) {
    ScratchDir dir;
    std::filesystem::create_directory("cache");
    auto a = addTestVigil(VigilKind::Web, "a", VigilStatus::Changed);
    auto busy = addTestVigil(VigilKind::Web, "busy", VigilStatus::Changed);
    auto c = addTestVigil(VigilKind::Ftp, "c");
    // The task runs on a thread of its own; this one holds the busy Vigil's lock like its check.
    busy->checkLock().lock(-1);
    std::thread([] { VigilTasks::setStatusAll(VigilStatus::Inactive); }).join();
    busy->checkLock().unlock();
    EXPECT_EQ(a->status(), VigilStatus::Inactive);
    // Only the locked Vigil kept its status.
    EXPECT_EQ(busy->status(), VigilStatus::Changed);
    EXPECT_EQ(c->status(), VigilStatus::Inactive);
    VigilTasks::setStatusAll(VigilStatus::StartWatching);
    // Starting to watch sets every Vigil, busy one included now that its lock is free, to
    // NoChange.
    EXPECT_EQ(a->status(), VigilStatus::NoChange);
    EXPECT_EQ(busy->status(), VigilStatus::NoChange);

    // Remove: out of the list, stopped, its copy gone once vigil.dat no longer names it.
    const std::string file = "cache/" + c->cacheFileName().substr(6);
    ScratchDir::write(file, "copy");
    EXPECT_EQ(VigilTasks::removeVigil(c->id()), c);
    EXPECT_TRUE(c->stopRequested());
    // Removing alone leaves the copy; only the save at 592, which no longer names it, deletes it.
    EXPECT_TRUE(std::filesystem::exists(file));
    ASSERT_EQ(VigilStore::save("vigil.dat", vigilList()).status, 0);
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(vigilList().snapshot().size(), 2u);
}

TEST(VigilTasksOnTheList, SortOrders) {
    auto b = addTestVigil(VigilKind::Web, "b", VigilStatus::Changed);
    auto a = addTestVigil(VigilKind::Ftp, "a", VigilStatus::Inactive);
    auto c = addTestVigil(VigilKind::Gopher, "c", VigilStatus::Changed);
    b->setLastChecked(100);
    a->setLastChecked(300);
    c->setLastChecked(100);
    // Added with the default status and no last-checked time.
    addTestVigil(VigilKind::Web, "0 never checked");
    auto order = [] {
        std::string names;
        for (const auto& v : vigilList().snapshot()) names += v->description() + ",";
        return names;
    };
    VigilTasks::sortVigils(943);
    // The expected order runs a (300) before b and c (100), with the never-checked Vigil last.
    EXPECT_EQ(order(), "a,b,c,0 never checked,");
    VigilTasks::sortVigils(944);
    // The expected order puts the two Changed Vigils first, then the default one, then the
    // Inactive a.
    EXPECT_EQ(order(), "b,c,0 never checked,a,");
    VigilTasks::sortVigils(1234);
    // An unknown order code leaves the list as it was.
    EXPECT_EQ(order(), "b,c,0 never checked,a,");
}

TEST(ResetConnection, ResolvesAgainAndReleasesTheLockOfADeletedVigil) {
    testApp();
    MainWindow window;
    MainWindowHandler handler;
    handler.handleEventsFor(&window);

    // A pooled endpoint whose stored address went stale.
    auto stale = std::make_unique<TcpClient>("127.0.0.1", 8080);
    // The pooled endpoint is given a stored address that differs from its host, so the reset has
    // to resolve the host again.
    stale->setAddress(in_addr{htonl(0x0AFFFF01)});
    TcpClient* endpoint = webPool().add(std::move(stale));

    auto found = addTestVigil(VigilKind::Web, "found", VigilStatus::HostNotResolved);
    found->setHost(std::string("127.0.0.1"));
    found->setPort(8080);
    auto lost = addTestVigil(VigilKind::Web, "lost", VigilStatus::HostNotResolved);
    lost->setHost(std::string("nowhere.invalid"));
    window.fillContainer();

    // Held as a running check would hold it; the reset's release goes through the window thread.
    ASSERT_EQ(found->checkLock().lock(0), 0);
    VigilTasks::resetConnection(found);
    EXPECT_EQ(addressText(endpoint->address()), "127.0.0.1");
    EXPECT_EQ(found->status(), VigilStatus::NoChange);
    // The row's status column is refreshed from the new status text.
    EXPECT_EQ(window.rowOf(found->id())->text(VigilCnrObject::StatusColumn), "No change");

    ASSERT_EQ(lost->checkLock().lock(0), 0);
    VigilTasks::resetConnection(lost);
    // A host that cannot be resolved keeps its HostNotResolved status.
    EXPECT_EQ(lost->status(), VigilStatus::HostNotResolved);
    // Deleted before the window thread got to event 1040: its lock is released all the same.
    VigilTasks::removeVigil(lost->id());
    // Waits until the window thread has freed both locks, the deleted Vigil's included.
    pumpUntil([&] { return lockIsFree(*found) && lockIsFree(*lost); });
    EXPECT_TRUE(lockIsFree(*found));
    EXPECT_TRUE(lockIsFree(*lost));
}

TEST(EditTask, AnEmptiedGopherSelectorMeansNone) {
    EventRecorder recorder;
    GopherSettingsRecord record;
    record.description = std::string("Gopher");
    record.host = std::string("gopher.example");
    record.port = 70;
    record.selector = std::string("/old");
    record.active = 1;
    auto gopher = VigilTasks::addGopherVigil(record);
    editDialogs().gopher = [](const GopherVigil&, GopherSettingsRecord& r) {
        r.host = std::string("gopher.example");
        // An emptied selector is stored as a single space, and the request then holds only the
        // line end "\r\n".
        r.selector.reset();  // the user cleared the entry
        return EditDialogs::Ok;
    };
    VigilTasks::editSettings(gopher);
    EXPECT_EQ(gopher->selector(), " ");
    EXPECT_EQ(gopher->requestText(), "\r\n");
}
