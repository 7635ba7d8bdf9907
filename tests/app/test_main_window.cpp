/*
 * Tests of how the main window and its handler react to posted events: filling the list after the
 * load, row texts and icons, status reports from check threads, the status line, timer ticks and
 * when vigil.dat is saved. Each test builds a WindowFixture, whose AppFirst base makes the
 * application before the window exists. Tests swap in their own work through windowServices()
 * hooks (checkAll, schedulerPass, saveVigils) and shared globals such as runState(),
 * ProgramSettings and listLoaded, then call dispatchHandlerEvent directly. Work the window posts
 * to itself, such as StartupComplete, happens only once pumpUntil processes events.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTreeWidget>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <thread>

#include "app/main_run.h"
#include "app/main_window.h"
#include "app/main_window_event.h"
#include "app/main_window_handler.h"
#include "app/status_texts.h"
#include "app/vigil_cnr_object.h"
#include "app/window_services.h"
#include "core/program_settings.h"
#include "core/run_state.h"
#include "core/web_vigil.h"
#include "platform/time_convert.h"
#include "support/listed_vigil.h"
#include "support/loopback_server.h"
#include "support/qt_test_app.h"
#include "support/scratch_dir.h"
#include "support/window_test_helpers.h"

using namespace std::chrono_literals;

namespace {

// Builds the text a row shows for a time, from local time in ascTime's format with its trailing
// newline dropped, so a Checked or Changed column that equals it shows the row used that same
// format.
QString asctimeText(time_t when) {
    std::tm record{};
    localTime(when, record);
    std::string s = ascTime(record);
    s.pop_back();  // the line end
    return QString::fromStdString(s);
}

// A base class so that testApp() runs first: base constructors run before member initializers, so
// WindowFixture's MainWindow is only created once the application exists.
struct AppFirst {
    AppFirst() { testApp(); }
};

// A window with its handler attached, as start-up leaves them.
struct WindowFixture : AppFirst {
    // Attaches the handler to this window, so dispatchHandlerEvent calls act on it as they would
    // after start-up.
    WindowFixture() { handler.handleEventsFor(&window); }
    QTreeWidget& list() { return *window.container(); }
    MainWindow window;
    MainWindowHandler handler;
};

}  // namespace

TEST(MainWindowEvents, LoadDoneFillsTheListThenStartsTheTimer) {
    WindowFixture f;
    auto web = addTestVigil(VigilKind::Web, "News");
    // A null entry in the list; the fill skips it, so only two rows result.
    appendToVigilList(nullptr);  // passed over
    auto ftp = addTestVigil(VigilKind::Ftp, "Mirror", VigilStatus::Inactive);
    // 86400 × 365 × 30 seconds lands about thirty years after the epoch, a four-digit year, so the
    // asctime text is 24 characters, as the length check below expects.
    ftp->setLastChecked(86400 * 365 * 30);
    ftp->setLastChanged(86400 * 365 * 29);

    EXPECT_EQ(statusLineOf(f.window), "Initializing...");
    EXPECT_TRUE(f.handler.dispatchHandlerEvent(MainWindowEvent::LoadDone, 0, 0));
    ASSERT_EQ(f.list().topLevelItemCount(), 2);

    auto* first = static_cast<VigilCnrObject*>(f.list().topLevelItem(0));
    EXPECT_EQ(first->text(VigilCnrObject::DescriptionColumn), "News");
    EXPECT_EQ(first->text(VigilCnrObject::StatusColumn), "No change");
    EXPECT_EQ(first->text(VigilCnrObject::CheckedColumn), "Not checked yet");
    EXPECT_EQ(first->text(VigilCnrObject::ChangedColumn), "No changes yet");
    EXPECT_EQ(first->iconId(), IconId::Web);
    EXPECT_EQ(f.window.rowOf(web->id()), first);

    auto* second = static_cast<VigilCnrObject*>(f.list().topLevelItem(1));
    EXPECT_EQ(second->position(), 2);
    EXPECT_EQ(second->text(VigilCnrObject::StatusColumn), "Inactive");
    EXPECT_EQ(second->text(VigilCnrObject::CheckedColumn), asctimeText(ftp->lastChecked()));
    EXPECT_EQ(second->text(VigilCnrObject::ChangedColumn), asctimeText(ftp->lastChanged()));
    EXPECT_EQ(second->text(VigilCnrObject::CheckedColumn).size(), 24);

    // The fill posts StartupComplete, which (interactive) starts the timer.
    EXPECT_FALSE(f.window.checkTimerRunning());
    // StartupComplete is posted rather than handled during the fill, so the timer starts only once
    // events are processed.
    pumpUntil([&] { return f.window.checkTimerRunning(); });
    EXPECT_TRUE(f.window.checkTimerRunning());
}

TEST(MainWindowEvents, StatusIconsSettingPicksTheRowIcon) {
    ProgramSettings::update([](SettingsValues& s) { s.statusIcons = true; });
    WindowFixture f;
    auto vigil = addTestVigil(VigilKind::Gopher, "Hole", VigilStatus::Unavailable);
    f.window.fillContainer();
    auto* row = f.window.rowOf(vigil->id());
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->iconId(), IconId::SiteProblem);
    vigil->storeStatus(VigilStatus::Changed);
    row->refresh();
    EXPECT_EQ(row->iconId(), IconId::Changed);
}

// In batch mode StartupComplete runs checkAll on a thread of its own; the promise carries that
// thread's id back. Connections are cut to one and the check timer stays off.
TEST(MainWindowEvents, BatchStartupRunsCheckAllOnAnotherThreadWithOneConnection) {
    runState().batchMode = true;
    std::promise<std::thread::id> ran;
    windowServices().checkAll = [&ran] { ran.set_value(std::this_thread::get_id()); };
    WindowFixture f;
    EXPECT_TRUE(f.handler.dispatchHandlerEvent(MainWindowEvent::StartupComplete, 0, 0));
    auto done = ran.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_NE(done.get(), std::this_thread::get_id());
    EXPECT_EQ(ProgramSettings::maxConn(), 1);
    EXPECT_FALSE(f.window.checkTimerRunning());
}

TEST(MainWindowEvents, StatusEventsRefreshTheirRowOnly) {
    WindowFixture f;
    auto news = addTestVigil(VigilKind::Web, "News");
    auto mirror = addTestVigil(VigilKind::Ftp, "Mirror");
    f.window.fillContainer();
    VigilCnrObject* newsRow = f.window.rowOf(news->id());
    VigilCnrObject* mirrorRow = f.window.rowOf(mirror->id());

    news->storeStatus(VigilStatus::Changed);
    news->setLastChecked(1000000000);
    news->setDescription(std::string("News (renamed)"));
    mirror->storeStatus(VigilStatus::Checking);
    // A status code is the event id and the Vigil's id the first parameter; only that Vigil's row
    // is refreshed, including its renamed description.
    EXPECT_TRUE(f.handler.dispatchHandlerEvent(VigilStatus::Changed, news->id(), 0));
    EXPECT_EQ(newsRow->text(VigilCnrObject::StatusColumn), "Changed!");
    EXPECT_EQ(newsRow->text(VigilCnrObject::CheckedColumn), asctimeText(1000000000));
    EXPECT_EQ(newsRow->text(VigilCnrObject::DescriptionColumn), "News (renamed)");
    EXPECT_EQ(mirrorRow->text(VigilCnrObject::StatusColumn), "No change");

    // An FTP failure refreshes too; an identifier without a Vigil changes nothing.
    mirror->storeStatus(VigilStatus::FtpReplyBase + 530);
    EXPECT_TRUE(f.handler.dispatchHandlerEvent(VigilStatus::FtpReplyBase + 530, mirror->id(), 0));
    EXPECT_EQ(mirrorRow->text(VigilCnrObject::StatusColumn), "Error");
    mirror->storeStatus(VigilStatus::ListingUnreadable);
    EXPECT_TRUE(f.handler.dispatchHandlerEvent(VigilStatus::ListingUnreadable, mirror->id(), 0));
    EXPECT_EQ(mirrorRow->text(VigilCnrObject::StatusColumn), "The FTP listing could not be read");
    // An id with no Vigil is still taken (true) but changes no row; 5000 and FtpReplyBase + 600
    // are not taken (false).
    EXPECT_TRUE(f.handler.dispatchHandlerEvent(VigilStatus::NoChange, 4242, 0));
    EXPECT_FALSE(f.handler.dispatchHandlerEvent(5000, news->id(), 0));
    EXPECT_FALSE(f.handler.dispatchHandlerEvent(VigilStatus::FtpReplyBase + 600, news->id(), 0));

    // Statuses reported by a check thread arrive through the callback.
    setVigilStatusCallback(vigilStatusCallback);
    auto late = addTestVigil(VigilKind::Gopher, "Late");
    // The fill has already run, so the late Vigil needs its row added on its own.
    f.window.addVigilObject(late->id());
    std::thread([&late] {
        late->storeStatus(VigilStatus::NotFound);
        late->reportStatus(VigilStatus::NotFound);
    }).join();
    pumpUntil([&] { return f.window.rowOf(late->id())->text(VigilCnrObject::StatusColumn) == "Doc not found"; });
    EXPECT_EQ(f.window.rowOf(late->id())->text(VigilCnrObject::StatusColumn), "Doc not found");

    // And a task may ask for a refresh from its own thread.
    std::thread([&news] {
        news->storeStatus(VigilStatus::NoChange);
        refreshVigilRecord(news->id());
    }).join();
    pumpUntil([&] { return newsRow->text(VigilCnrObject::StatusColumn) == "No change"; });
    EXPECT_EQ(newsRow->text(VigilCnrObject::StatusColumn), "No change");
}

TEST(MainWindowEvents, StatusLineAndAddedRows) {
    WindowFixture f;
    f.handler.dispatchHandlerEvent(MainWindowEvent::StatusLineText, StatusTextIndex::AddingWeb, 0);
    EXPECT_EQ(statusLineOf(f.window), "Adding a new Web site...");
    // Indices at or past kStatusTextCount, and negative ones, are ignored and leave the previous
    // text in place.
    f.handler.dispatchHandlerEvent(MainWindowEvent::StatusLineText, kStatusTextCount, 0);
    f.handler.dispatchHandlerEvent(MainWindowEvent::StatusLineText, -1, 0);
    EXPECT_EQ(statusLineOf(f.window), "Adding a new Web site...");

    addTestVigil(VigilKind::Web, "First");
    auto added = addTestVigil(VigilKind::Ftp, "Added");
    // The parameter is the Vigil's index in the list: 2 is one past the end and -1 is below it, so
    // neither adds a row; 1 adds only the second Vigil.
    f.handler.dispatchHandlerEvent(MainWindowEvent::VigilAdded, 2, 0);  // one past the end
    f.handler.dispatchHandlerEvent(MainWindowEvent::VigilAdded, -1, 0);
    EXPECT_EQ(f.list().topLevelItemCount(), 0);
    f.handler.dispatchHandlerEvent(MainWindowEvent::VigilAdded, 1, 0);
    ASSERT_EQ(f.list().topLevelItemCount(), 1);
    EXPECT_EQ(f.window.rowOf(added->id())->text(VigilCnrObject::DescriptionColumn), "Added");
    EXPECT_EQ(f.window.rowOf(added->id())->iconId(), IconId::Ftp);
}

// Each save records how many passes had run; saves at 5 and 11 mean ticks 6 and 12 save before
// their own pass runs.
TEST(MainWindowEvents, EverySixthTickSavesBeforeItsPass) {
    std::atomic<int> passes{0};
    std::vector<int> savedAtPass;
    windowServices().schedulerPass = [&passes] { ++passes; };
    windowServices().saveVigils = [&](const std::string& name) {
        EXPECT_EQ(name, "vigil.dat");
        savedAtPass.push_back(passes.load());
        return VigilStore::SaveResult{};
    };
    WindowFixture f;
    f.window.setDataFileName("vigil.dat");
    for (int tick = 1; tick <= 12; ++tick) {
        f.handler.dispatchHandlerEvent(MainWindowEvent::TimerTick, 1, 0);
        // Waiting for each pass keeps the pass count equal to the tick number before the next tick
        // is sent.
        pumpUntil([&] { return passes.load() == tick; });
    }
    EXPECT_EQ(passes.load(), 12);
    ASSERT_EQ(savedAtPass.size(), 2u);
    EXPECT_EQ(savedAtPass[0], 5);
    EXPECT_EQ(savedAtPass[1], 11);
}

// The timer checks an item again once its interval has run out, after a failed
// check too: a server's passing error hides no later change from a user away.
TEST(MainWindowEvents, TheTimerChecksAgainAfterAPassingError) {
    ScratchDir dir;
    std::filesystem::create_directory("cache");
    std::atomic<int> asked{0};
    // The first request gets a 502 and every later one a 200 page, so the second tick must check
    // again after the error.
    LoopbackServer server(LoopbackServer::replyCurrent([&asked] {
        return ++asked == 1 ? "HTTP/1.0 502 Bad Gateway\r\n\r\n" : "HTTP/1.0 200 OK\r\n\r\n<html>open</html>";
    }));
    WindowFixture f;
    VigilParams p;
    p.host = "127.0.0.1";
    p.port = server.port();
    p.interval = 60;
    auto shop = std::make_shared<WebVigil>(p, SimpleString("/"), ChangeMethod::Content, 0, 0,
                                           std::vector<std::string>{}, std::nullopt);
    appendToVigilList(shop);
    f.window.fillContainer();
    for (int tick = 1; tick <= 2; ++tick) {
        // Last checked 100 seconds ago with a 60-second interval makes the item due on each tick.
        shop->setLastChecked(time(nullptr) - 100);  // its interval has run out
        f.handler.dispatchHandlerEvent(MainWindowEvent::TimerTick, 1, 0);
        // Waits both for the server to have answered this tick and for the check to have left its
        // busy state before the status is read.
        ASSERT_TRUE(pumpUntil([&] { return asked == tick && shop->busyCount() == 0; })) << "tick " << tick;
        EXPECT_EQ(shop->status(), tick == 1 ? VigilStatus::ServerError : VigilStatus::NoChange);
    }
    VigilCnrObject* row = f.window.rowOf(shop->id());
    EXPECT_TRUE(pumpUntil([&] { return row->text(VigilCnrObject::StatusColumn) == "No change"; }));
}

// Check results reach vigil.dat gathered, at most one save in five seconds; a
// user's change is saved at once.
TEST(MainWindowEvents, CheckResultsAreSavedTogetherAndUserChangesAtOnce) {
    std::vector<std::chrono::steady_clock::time_point> saves;
    windowServices().saveVigils = [&saves](const std::string&) {
        saves.push_back(std::chrono::steady_clock::now());
        return VigilStore::SaveResult{};
    };
    WindowFixture f;
    // Marks the load as finished, so saves of the list are not held back as for an unfinished
    // load.
    listLoaded = 1;
    auto news = addTestVigil(VigilKind::Web, "News");
    f.window.fillContainer();
    auto pumpFor = [&saves](std::chrono::milliseconds span, size_t untilSaves = SIZE_MAX) {
        const auto end = std::chrono::steady_clock::now() + span;
        while (std::chrono::steady_clock::now() < end && saves.size() != untilSaves)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    const auto start = std::chrono::steady_clock::now();
    // Twenty results, alternating Checking and NoChange, over about two seconds: only the first,
    // after a quiet spell, is saved at once; the rest are gathered.
    for (int i = 0; i < 20; ++i) {  // a result every 100 ms
        f.handler.dispatchHandlerEvent(i % 2 ? VigilStatus::NoChange : VigilStatus::Checking, news->id(), 0);
        pumpFor(100ms);
    }
    EXPECT_EQ(saves.size(), 1u);  // the first result after a quiet spell at once
    pumpFor(8000ms, 2);
    ASSERT_EQ(saves.size(), 2u);
    // The gathered save comes about five seconds after the first; 4900 ms leaves a small margin
    // for timer rounding.
    EXPECT_GE(saves[1] - start, 4900ms);
    // A user's change is saved within 200 ms even though the five-second gathering is still
    // running.
    requestVigilSave();  // a user's change
    pumpFor(200ms);
    EXPECT_EQ(saves.size(), 3u);
    // With no result pending after that save, no further save follows.
    pumpFor(5500ms);  // nothing left to gather
    EXPECT_EQ(saves.size(), 3u);
}
