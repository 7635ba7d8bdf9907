// Check All in the window (offscreen, in this process, with the program's own
// window, tasks and settings) against a batch run of the built program over the
// same list: Web items spread over a few local nginx servers. Each is timed twice:
// the first pass fetches every page, the second compares with the copies.
//   build/bench/window_check_all [items, default 2000] [servers, default 4]
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/command_ids.h"
#include "app/main_run.h"
#include "app/main_window.h"
#include "app/startup.h"
#include "app/window_services.h"
#include "core/check_slots.h"
#include "core/vigil.h"
#include "core/vigil_list.h"
#include "support/real_servers.h"
#include "support/server_process.h"
#include "support/tervane_run.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void sleepPastSecond(time_t stamp) {
    while (time(nullptr) <= stamp) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// A data folder whose vigil.dat lists every page of every server, one hour apart.
void writeDataFolder(const TempDir& folder, const std::vector<std::unique_ptr<Nginx>>& servers, int items) {
    std::string list = std::to_string(items) + "\n";
    for (int i = 0; i < items; ++i) {
        const Nginx& server = *servers[static_cast<size_t>(i) % servers.size()];
        list += "|http|Page " + std::to_string(i) + "|0|127.0.0.1|" + std::to_string(server.port()) + "|/page" +
                std::to_string(i) + ".html|3600|0|0|0|-1|0|0|9|||\n";
    }
    writeWholeFile(folder.file("vigil.dat"), list);
    writeWholeFile(folder.file("VGW.INI"), "[Vigil]\r\ntime out=30000\r\n");
}

// Every item checked since `since` and no check left running or waiting.
bool allChecked(time_t since) {
    if (checkSlots().inUse() != 0) return false;
    for (const std::shared_ptr<Vigil>& v : vigilList().snapshot())
        if (v->busyCount() != 0 || v->lastChecked() < since) return false;
    return true;
}

// The window's own event loop runs meanwhile, as in the program.
double windowCheckAll(MainWindow& window) {
    sleepPastSecond(time(nullptr));
    const time_t since = time(nullptr);
    const Clock::time_point start = Clock::now();
    window.runCommand(CommandId::CheckAll);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (allChecked(since)) loop.quit();
    });
    poll.start(10);
    loop.exec();
    return secondsSince(start);
}

double batchRun(const TempDir& folder) {
    const Clock::time_point start = Clock::now();
    const TervaneRun run = runTervane({"/batch", "/quiet"}, folder.path(), 3600 * 1000);
    if (run.exitCode != 0) std::fprintf(stderr, "batch run ended with %d: %s", run.exitCode, run.err.c_str());
    return secondsSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    const int items = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int serverCount = argc > 2 ? std::atoi(argv[2]) : 4;
    if (items < 1 || serverCount < 1) {
        std::fprintf(stderr, "usage: window_check_all [items] [servers]\n");
        return 2;
    }
    std::vector<std::unique_ptr<Nginx>> servers;
    for (int s = 0; s < serverCount; ++s) {
        servers.push_back(std::make_unique<Nginx>());
        if (!servers.back()->start()) {
            std::fprintf(stderr, "nginx did not start: %s\n", servers.back()->log().c_str());
            return 1;
        }
    }
    for (int i = 0; i < items; ++i) {
        std::string page = "<html><body><h1>Page " + std::to_string(i) + "</h1>\n";
        for (int p = 0; p < 20; ++p) page += "<p>Paragraph " + std::to_string(p) + " in plain words.</p>\n";
        writeWholeFile(servers[static_cast<size_t>(i) % servers.size()]->www("page" + std::to_string(i) + ".html"),
                       page + "</body></html>\n");
    }
    auto batchFolder = std::make_unique<TempDir>("tervane-bench-batch");
    auto windowFolder = std::make_unique<TempDir>("tervane-bench-window");
    writeDataFolder(*batchFolder, servers, items);
    writeDataFolder(*windowFolder, servers, items);

    const double batchFirst = batchRun(*batchFolder);
    const double batchSecond = batchRun(*batchFolder);

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    if (chdir(windowFolder->path().c_str()) != 0) return 1;
    QApplication app(argc, argv);
    const char* const programArgs[] = {"tervane"};
    if (prepareProcess(1, programArgs) != 0) return 1;  // the data folder's lock, the cache folder
    windowServices().schedulerPass = [] {};  // only Check All checks here
    MainWindowParts parts = openMainWindow();
    startLoadThread(*parts.window);
    // Filled and ready: the commands are on once the timer runs.
    while (!parts.window->checkTimerRunning()) QApplication::processEvents(QEventLoop::AllEvents, 10);
    const double windowFirst = windowCheckAll(*parts.window);
    const double windowSecond = windowCheckAll(*parts.window);

    std::printf("%d Web items on %d nginx servers, max conn 5\n", items, serverCount);
    std::printf("%-28s %9s %9s\n", "", "first", "second");
    std::printf("%-28s %8.2fs %8.2fs\n", "batch run (/batch)", batchFirst, batchSecond);
    std::printf("%-28s %8.2fs %8.2fs\n", "Check All in the window", windowFirst, windowSecond);
    std::printf("%-28s %8.2fx %8.2fx\n", "window / batch", windowFirst / batchFirst, windowSecond / batchSecond);
    std::printf("%-28s %8.0f/s %7.0f/s\n", "window checks a second", items / windowFirst, items / windowSecond);
    std::fflush(stdout);
    parts.handler.reset();
    parts.window.reset();
    if (chdir("/") != 0) return 1;
    servers.clear();
    batchFolder.reset();
    windowFolder.reset();
    // Detached check threads may still be leaving: no static destructors.
    std::_Exit(0);
}
