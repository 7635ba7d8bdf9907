// Batch runs of the built program, as cron starts it, in a fresh data folder and
// against real servers on 127.0.0.1: what the reports say, what vigil.dat keeps,
// what the SMTP server receives and what the user is told at the end.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

#include "support/loopback_server.h"
#include "support/real_servers.h"
#include "support/server_process.h"
#include "support/tervane_run.h"

namespace {

const char kClosingLine[] = "Tervane: Tervane has finished checking all sites.\n";
const char kRule[] = "---------------------------------\n";

// One record line of vigil.dat, split at its own separator. Without a program
// field (flag 0x10) the fields sit where these accessors look.
struct Record {
    std::vector<std::string> fields;

    const std::string& kind() const { return fields.at(0); }
    const std::string& description() const { return fields.at(1); }
    const std::string& options() const { return fields.at(2); }
    bool gopher() const { return kind() == "gopher"; }
    bool ftp() const { return kind() == "ftp"; }
    long lastChanged() const { return std::stol(fields.at(ftp() ? 8 : 7)); }
    long lastChecked() const { return std::stol(fields.at(ftp() ? 9 : 8)); }
    long status() const { return std::stol(fields.at(gopher() ? 10 : 13)); }
    const std::string& cacheName() const { return fields.at(gopher() ? 11 : 14); }
};

// Stored status codes (the status minus 1024).
enum Stored : long {
    Changed = 8,
    NoChange = 9,
    NotAvailable = 11,
    Unresolved = 17,
    Stopped = 18,
    NotFound = 51,
};

std::string anchor(const std::string& url, const std::string& description) {
    return "<A HREF=\"" + url + "\">" + description + "</A>";
}

std::string textReport(const std::vector<std::string>& changed, const std::vector<std::string>& problems,
                       const std::vector<std::string>& same) {
    std::string text = std::string("The following sites have changed:\n") + kRule;
    for (const std::string& d : changed) text += "  " + d + "\n";
    text += std::string("\nThe following sites had problems:\n") + kRule;
    for (const std::string& line : problems) text += "  " + line + "\n";
    text += std::string("\nThe following sites did not change:\n") + kRule;
    for (const std::string& d : same) text += "  " + d + "\n";
    return text;
}

// The three sections of the HTML page, each given as its finished entries.
std::string htmlReport(const std::string& changed, const std::string& problems, const std::string& same) {
    return "<HTML><TITLE>Tervane Results</TITLE><BODY><H1>Tervane Results</H1><HR><H3>Changed Sites</H3>" +
           changed + "<BR><HR><H3>Sites That Had Problems</H3>" + problems +
           "<BR><HR><H3>Sites That Didn't Change</H3>" + same + "</BODY></HTML>\n";
}

class BatchE2e : public ::testing::Test {
protected:
    void SetUp() override { writeSettings(""); }

    // VGW.INI with a short time-out and the lines given (CR LF, as written on Windows).
    void writeSettings(const std::string& moreLines) {
        ASSERT_TRUE(writeWholeFile(data_.file("VGW.INI"), "[Vigil]\r\ntime out=3000\r\n" + moreLines));
    }
    void writeVigils(const std::vector<std::string>& lines) {
        std::string text = std::to_string(lines.size()) + "\n";
        for (const std::string& line : lines) text += line + "\n";
        ASSERT_TRUE(writeWholeFile(data_.file("vigil.dat"), text));
    }

    // One batch run with both reports; every run ends by itself, with 0 (or the
    // status given) and nothing of it left running.
    TervaneRun run(std::vector<std::string> switches = {"/quiet"}, int exitCode = 0) {
        std::filesystem::remove(data_.file("report.txt"));
        std::filesystem::remove(data_.file("report.html"));
        switches.insert(switches.begin(), {"/batch", "/text", "report.txt", "/html", "report.html"});
        const time_t started = time(nullptr);
        TervaneRun result = runTervane(switches, data_.path());
        EXPECT_EQ(result.exitCode, exitCode) << result.err;
        EXPECT_FALSE(result.leftProcesses);
        lastRunStart_ = started;
        return result;
    }

    // Starts a run (argv whole, the program among it) that the test ends or waits for.
    bool startRun(ChildProcess& child, const std::vector<std::string>& argv, const std::string& errFile = "") {
        ChildOptions options;
        options.workDir = data_.path();
        options.errFile = errFile;
        options.unsetEnv = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
        return child.start(argv, options);
    }

    // The SMTP sink, named in VGW.INI, and nginx; what did not start, if any.
    std::string startMailAndWeb(SmtpSink& sink, Nginx& web) {
        if (!sink.start()) return "the SMTP sink did not start: " + sink.log();
        if (!web.start()) return "nginx did not start: " + web.log();
        writeSettings("smtp host=127.0.0.1\r\nsmtp port=" + std::to_string(sink.port()) +
                      "\r\nuser email=watcher@example.test\r\n");
        return "";
    }

    std::string textReportFile() const { return readWholeFile(data_.file("report.txt")); }
    std::string htmlReportFile() const { return readWholeFile(data_.file("report.html")); }

    std::vector<Record> saved() const {
        std::istringstream in(readWholeFile(data_.file("vigil.dat")));
        std::string line;
        std::vector<Record> records;
        if (!std::getline(in, line) || line.empty()) {
            ADD_FAILURE() << "vigil.dat has no count line";
            return records;
        }
        const size_t count = std::stoul(line);
        while (std::getline(in, line)) {
            Record r;
            const char separator = line.at(0);
            size_t start = 1;
            for (size_t end; (end = line.find(separator, start)) != std::string::npos; start = end + 1)
                r.fields.push_back(line.substr(start, end - start));
            r.fields.push_back(line.substr(start));
            records.push_back(r);
        }
        EXPECT_EQ(records.size(), count);
        return records;
    }

    // The files of the cache folder, named as vigil.dat names them.
    std::set<std::string> cacheFiles() const {
        std::set<std::string> names;
        for (const std::string& f : listFiles(data_.file("cache"))) names.insert("cache\\" + f);
        return names;
    }

    // Waits until the clock has left the second of stamp, so that the next run's
    // stamps tell it apart.
    static void sleepPastSecond(time_t stamp) {
        while (time(nullptr) <= stamp) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    TempDir data_{"tervane-batch"};
    time_t lastRunStart_ = 0;
};

std::string webLine(const std::string& description, uint16_t port, const std::string& path,
                    const std::string& options = "0", int flags = 1, const std::string& host = "127.0.0.1") {
    return "|http|" + description + "|" + options + "|" + host + "|" + std::to_string(port) + "|" + path +
           "|0|0|0|" + std::to_string(flags) + "|-1|0|0|9|||";
}

std::string gopherLine(const std::string& description, uint16_t port, const std::string& selector) {
    return "|gopher|" + description + "|0|127.0.0.1|" + std::to_string(port) + "|" + selector +
           "|0|0|0|1|9||";
}

std::string ftpLine(const std::string& description, uint16_t port, const std::string& directory,
                    const std::string& user, const std::string& password) {
    return "|ftp|" + description + "|0|127.0.0.1|" + std::to_string(port) + "|" + directory + "||0|0|0|1|" +
           user + "|" + password + "|9|||";
}

// Hands folder and paths to nobody, the unprivileged user every system has: its
// uid, unless a run as nobody could not reach the program or the folder.
std::optional<uid_t> handToNobody(const std::string& folder, const std::vector<std::string>& paths) {
    const passwd* nobody = ::getpwnam("nobody");
    const std::string reach = "su -s /bin/sh -c 'test -x " TERVANE_BINARY " && cd " + folder + "' nobody";
    if (!nobody || ::chmod(folder.c_str(), 0755) != 0 || std::system(reach.c_str()) != 0) return std::nullopt;
    for (const std::string& path : paths)
        if (::chown(path.c_str(), nobody->pw_uid, nobody->pw_gid) != 0) return std::nullopt;
    return nobody->pw_uid;
}

struct stat statOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st;
}

}  // namespace

TEST_F(BatchE2e, SecondRunReportsExactlyWhatChanged) {
    Nginx web;
    if (!web.start()) GTEST_SKIP() << "nginx did not start: " << web.log();
    Gophernicus gopher;
    if (!gopher.start()) GTEST_SKIP() << "socat with gophernicus did not start";
    PyFtpd ftp;
    if (!ftp.start("watcher", "secret")) GTEST_SKIP() << "pyftpdlib did not start: " << ftp.log();

    ASSERT_TRUE(writeWholeFile(web.www("news.html"), "<html><body><p>Fair on Sunday</p></body></html>\n"));
    ASSERT_TRUE(writeWholeFile(web.www("club.html"), "<html><body><p>Meets on Monday</p></body></html>\n"));
    ASSERT_TRUE(writeWholeFile(gopher.file("notes.txt"), "line one\nline two\n"));
    ASSERT_TRUE(writeWholeFile(gopher.file("archive.txt"), "old news\n"));
    if (gopher.fetch("/notes.txt").find("line two") == std::string::npos)
        GTEST_SKIP() << "gophernicus could not read its root as nobody";
    std::filesystem::create_directories(ftp.file("pub"));
    std::filesystem::create_directories(ftp.file("docs"));
    ASSERT_TRUE(writeWholeFile(ftp.file("pub/release-1.0.tar"), "1.0"));
    ASSERT_TRUE(writeWholeFile(ftp.file("docs/manual.txt"), "manual"));

    writeVigils({webLine("Town news", web.port(), "/news.html"), webLine("Club page", web.port(), "/club.html"),
                 gopherLine("Gopher notes", gopher.port(), "/notes.txt"),
                 gopherLine("Gopher archive", gopher.port(), "/archive.txt"),
                 ftpLine("Release folder", ftp.port(), "/pub", "watcher", "secret"),
                 ftpLine("Docs folder", ftp.port(), "/docs", "anonymous", "guest@localhost")});
    const std::vector<std::string> all = {"Town news",      "Club page",      "Gopher notes",
                                          "Gopher archive", "Release folder", "Docs folder"};

    // First run: every copy is fetched, none counts as a change.
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, all));
    const std::vector<Record> first = saved();
    ASSERT_EQ(first.size(), 6u);
    std::set<std::string> names;
    time_t newest = 0;
    for (const Record& r : first) {
        SCOPED_TRACE(r.description());
        EXPECT_EQ(r.status(), NoChange);
        EXPECT_GE(r.lastChecked(), lastRunStart_);
        EXPECT_EQ(r.lastChanged(), 0);
        EXPECT_EQ(r.cacheName().rfind("cache\\", 0), 0u);
        names.insert(r.cacheName());
        newest = std::max<time_t>(newest, r.lastChecked());
    }
    EXPECT_EQ(names.size(), 6u);
    EXPECT_EQ(cacheFiles(), names);
    // Web Vigils always compare the retrieved page with the copy.
    EXPECT_EQ(first[0].options(), "2");
    EXPECT_EQ(first[2].options(), "0");
    EXPECT_EQ(first[4].fields.at(11), "watcher");
    EXPECT_EQ(first[4].fields.at(12), "secret");

    ASSERT_TRUE(writeWholeFile(web.www("news.html"), "<html><body><p>Fair on Saturday</p></body></html>\n"));
    ASSERT_TRUE(writeWholeFile(gopher.file("notes.txt"), "line one\nline 2\n"));
    ASSERT_TRUE(writeWholeFile(ftp.file("pub/release-1.1.tar"), "1.1"));
    sleepPastSecond(newest);

    run();
    EXPECT_EQ(textReportFile(), textReport({"Town news", "Gopher notes", "Release folder"}, {},
                                           {"Club page", "Gopher archive", "Docs folder"}));
    const std::string web80 = "http://127.0.0.1:" + std::to_string(web.port());
    const std::string gopherUrl = "gopher://127.0.0.1:" + std::to_string(gopher.port()) + "/1";
    const std::string ftpUrl = "ftp://127.0.0.1:" + std::to_string(ftp.port());
    EXPECT_EQ(htmlReportFile(),
              htmlReport(anchor(web80 + "/news.html", "Town news") + "<BR>" +
                             anchor(gopherUrl + "/notes.txt", "Gopher notes") + "<BR>" +
                             anchor("ftp://watcher:secret@127.0.0.1:" + std::to_string(ftp.port()) + "/pub",
                                    "Release folder") +
                             "<BR>",
                         "",
                         anchor(web80 + "/club.html", "Club page") + "<BR>" +
                             anchor(gopherUrl + "/archive.txt", "Gopher archive") + "<BR>" +
                             anchor(ftpUrl + "/docs", "Docs folder") + "<BR>"));

    const std::vector<Record> second = saved();
    ASSERT_EQ(second.size(), 6u);
    names.clear();
    for (size_t i = 0; i < second.size(); ++i) {
        const Record& r = second[i];
        SCOPED_TRACE(r.description());
        EXPECT_EQ(r.description(), all[i]);
        const bool changed = i == 0 || i == 2 || i == 4;
        EXPECT_EQ(r.status(), changed ? Changed : NoChange);
        EXPECT_GE(r.lastChecked(), lastRunStart_);
        EXPECT_GT(r.lastChecked(), first[i].lastChecked());
        if (changed) EXPECT_GE(r.lastChanged(), lastRunStart_);
        else EXPECT_EQ(r.lastChanged(), 0);
        // Each check keeps its newest copy and drops the one before.
        EXPECT_NE(r.cacheName(), first[i].cacheName());
        names.insert(r.cacheName());
    }
    EXPECT_EQ(cacheFiles(), names);
    std::string notes = second[2].cacheName();
    notes[5] = '/';
    EXPECT_NE(readWholeFile(data_.file(notes)).find("line 2"), std::string::npos);
}

// FTP folders as servers list them: a file rewritten within the minute of a check,
// the DOS form, the Unix form without link counts, a form of no kind, an empty
// upload folder, and servers that refuse active mode (or both modes).
TEST_F(BatchE2e, FtpFoldersInEveryListingFormAndDataMode) {
    PyFtpd ftp;
    if (!ftp.start("watcher", "secret")) GTEST_SKIP() << "pyftpdlib did not start: " << ftp.log();
    for (const char* folder : {"pub", "dos", "nolinks", "unreadable", "uploads"})
        std::filesystem::create_directories(ftp.file(folder));
    const auto minute = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    auto put = [&](const std::string& name, const std::string& text) {
        ASSERT_TRUE(writeWholeFile(ftp.file(name), text));
        std::filesystem::last_write_time(ftp.file(name), minute);
    };
    put("pub/f.txt", "twelve bytes");
    put("dos/old.txt", "old");
    put("nolinks/two  spaces.txt", "two");
    put("unreadable/x", "x");
    writeVigils({ftpLine("Rewritten", ftp.port(), "/pub", "watcher", "secret"),
                 ftpLine("Windows", ftp.port(), "/dos", "watcher", "secret"),
                 ftpLine("No links", ftp.port(), "/nolinks", "watcher", "secret"),
                 ftpLine("Garbled", ftp.port(), "/unreadable", "watcher", "secret"),
                 ftpLine("Uploads", ftp.port(), "/uploads", "watcher", "secret"),
                 ftpLine("Passive", ftp.port(), "/pub", "passive", "secret"),
                 ftpLine("No data", ftp.port(), "/pub", "nodata", "secret")});
    const std::vector<std::string> problems = {
        "Garbled - The FTP listing could not be read",
        "No data - FTP Error 500: 500 Active mode is off here.; 502 Passive mode is off too."};
    EXPECT_EQ(run().err, "");
    EXPECT_EQ(textReportFile(), textReport({}, problems, {"Rewritten", "Windows", "No links", "Uploads", "Passive"}));
    EXPECT_EQ(saved().at(3).status(), 25);  // stored, and kept over a restart

    put("pub/f.txt", "thirty-nine bytes, written in the minute");  // same listed time, another size
    put("dos/new.txt", "new");
    std::filesystem::remove(ftp.file("dos/old.txt"));
    put("nolinks/b", "a name of one word");
    put("uploads/release.zip", "the first file");
    EXPECT_EQ(run().err, "");  // an empty listing is a copy like any other: no copy was lost
    EXPECT_EQ(textReportFile(),
              textReport({"Rewritten", "Windows", "No links", "Uploads", "Passive"}, problems, {}));
    EXPECT_EQ(run().err, "");
    EXPECT_EQ(textReportFile(), textReport({}, problems, {"Rewritten", "Windows", "No links", "Uploads", "Passive"}));
}

// Lists merged or edited by hand: two records naming one copy (in two spellings)
// each keep a reference of their own, so neither misses a change; a path holding
// a NUL and another control byte goes out percent-encoded and is written back as read.
TEST_F(BatchE2e, RecordsSharingACopyOrHoldingControlBytesInAPath) {
    LoopbackServer server(LoopbackServer::reply("HTTP/1.0 200 OK\r\n\r\n<html>Edition 2</html>\n"));
    const std::string at = "|127.0.0.1|" + std::to_string(server.port()) + "|";
    const std::string odd = "/a" + std::string(1, '\0') + "b\x01" + "c";
    writeVigils({"|http|Merged|0" + at + "/page|0|0|0|1|-1|0|0|9|cache\\00000000.mon||",
                 "|http|Imported twice|0" + at + "/page|0|0|0|1|-1|0|0|9|./cache/0.mon||",
                 "|http|Odd path|0" + at + odd + "|0|0|0|1|-1|0|0|9|||"});
    std::filesystem::create_directories(data_.file("cache"));
    ASSERT_TRUE(writeWholeFile(data_.file("cache/00000000.mon"), "HTTP/1.0 200 OK\r\n\r\n<html>Edition 1</html>\n"));

    run();
    EXPECT_EQ(textReportFile(), textReport({"Merged", "Imported twice"}, {}, {"Odd path"}));
    const std::vector<Record> after = saved();
    EXPECT_NE(after.at(0).cacheName(), after.at(1).cacheName());
    EXPECT_EQ(after.at(2).fields.at(5), odd);
    ASSERT_EQ(server.connections(), 3);
    EXPECT_EQ(server.received(2).rfind("GET /a%00b%01c HTTP/1.0\r\n", 0), 0u) << server.received(2);
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, {"Merged", "Imported twice", "Odd path"}));
}

// lighttpd answers 304 whenever the page is not newer than the date asked: asked
// by this machine's clock, a page changed during an outage stayed hidden for good.
TEST_F(BatchE2e, PageChangedDuringAnOutageIsReportedWhenTheServerIsBack) {
    Lighttpd web;
    if (!web.start()) GTEST_SKIP() << "lighttpd did not start";
    const std::string page = web.www("news.html");
    const auto now = std::filesystem::file_time_type::clock::now();
    ASSERT_TRUE(writeWholeFile(page, "<html><body><p>Fair on Sunday</p></body></html>\n"));
    std::filesystem::last_write_time(page, now - std::chrono::hours(2));
    writeVigils({webLine("Town news", web.port(), "/news.html")});
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, {"Town news"}));

    web.stop();
    ASSERT_TRUE(writeWholeFile(page, "<html><body><p>Fair on Saturday</p></body></html>\n"));
    std::filesystem::last_write_time(page, now - std::chrono::hours(1));
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {"Town news - Not Available"}, {}));

    ASSERT_TRUE(web.start());
    run();
    EXPECT_EQ(textReportFile(), textReport({"Town news"}, {}, {}));
    std::string copy = saved().at(0).cacheName();
    copy[5] = '/';
    EXPECT_NE(readWholeFile(data_.file(copy)).find("Saturday"), std::string::npos);
    // A proxy whose name cannot be found fails that run's check, never as the page's own name.
    writeSettings("use http proxy=t\r\nhttp proxy host=no-proxy.invalid\r\nhttp proxy port=3128\r\n");
    run();
    EXPECT_EQ(textReportFile(),
              textReport({}, {"Town news - Proxy Error: could not resolve the proxy's host name no-proxy.invalid"}, {}));
    writeSettings("");
    // Asked with the new copy's own date, the server answers 304.
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, {"Town news"}));
}

// A server that keeps the connection open after a reply with Content-Length, and a
// page sent in chunks, cut elsewhere at every request (though the request is
// HTTP/1.0): each copy is the page itself, and the next run finds no change.
TEST_F(BatchE2e, HeldConnectionsAndChunkedPagesAreStoredAsTheirPages) {
    const std::string page = "<html><body><p>Fair on Sunday</p></body></html>\n";
    std::atomic<int> chunkedAsked{0};
    LoopbackServer server([&](LoopbackServer::Connection& c) {
        if (!c.readUntil("\r\n\r\n")) return;
        if (c.unread().find("GET /held ") != std::string::npos) {
            c.send("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(page.size()) +
                   "\r\nConnection: keep-alive\r\n\r\n" + page);
        } else {
            // The page's 48 bytes in one chunk, then in two.
            const std::string chunks = ++chunkedAsked == 1
                                           ? "30\r\n" + page
                                           : "a\r\n" + page.substr(0, 10) + "\r\n26\r\n" + page.substr(10);
            c.send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + chunks + "\r\n0\r\n\r\n");
        }
        // Kept open; a client still reading after a while gets bytes of no page.
        c.readUntil("never sent", 1000);
        c.send("late bytes");
    });
    writeVigils({webLine("Held", server.port(), "/held"), webLine("Chunked", server.port(), "/chunked")});
    run();
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, {"Held", "Chunked"}));
    for (const Record& r : saved()) {
        const std::string stored = readWholeFile(data_.file("cache/" + r.cacheName().substr(6)));
        EXPECT_EQ(stored.substr(stored.find("\r\n\r\n") + 4), page) << r.description();
    }
}

// A copy dated in the second it was fetched, or ahead of the server's clock, cannot
// vouch for its page: lighttpd would answer 304 to an edit in that second, and to
// every edit dated now.
TEST_F(BatchE2e, ACopyWhoseDateCannotVouchForItIsComparedWhole) {
    Lighttpd web;
    if (!web.start()) GTEST_SKIP() << "lighttpd did not start";
    const std::string page = web.www("news.html");
    const auto now = std::filesystem::file_time_type::clock::now();
    auto edit = [&](const std::string& day, std::chrono::hours from) {
        ASSERT_TRUE(writeWholeFile(page, "<html><body><p>Fair on " + day + "</p></body></html>\n"));
        std::filesystem::last_write_time(page, now + from);
    };
    writeVigils({webLine("Town news", web.port(), "/news.html")});
    edit("Sunday", std::chrono::hours(2));  // from a machine whose clock ran ahead
    run();
    edit("Monday", std::chrono::hours(2));  // the same second again
    run();
    EXPECT_EQ(textReportFile(), textReport({"Town news"}, {}, {}));
    edit("Tuesday", std::chrono::hours(-1));
    run();
    EXPECT_EQ(textReportFile(), textReport({"Town news"}, {}, {}));
    // Dated before the reply, the copy is asked about and the server answers 304.
    const std::string copy = saved().at(0).cacheName();
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, {"Town news"}));
    EXPECT_EQ(saved().at(0).cacheName(), copy);
}

// Stopped items are left alone; a host name that did not resolve at an earlier
// run is looked up again at every run.
TEST_F(BatchE2e, ProblemsAreReportedAndStoppedVigilsSkipped) {
    Nginx web;
    if (!web.start()) GTEST_SKIP() << "nginx did not start: " << web.log();
    PyFtpd ftp;  // it answers LIST with 502 (stored as 602, outside the report's table) for "mlsd"
    if (!ftp.start("watcher", "secret")) GTEST_SKIP() << "pyftpdlib did not start: " << ftp.log();
    ASSERT_TRUE(writeWholeFile(web.www("here.html"), "<html><body>still here</body></html>\n"));
    const uint16_t closed = findFreePort();
    std::filesystem::create_directories(data_.file("cache"));
    ASSERT_TRUE(writeWholeFile(data_.file("cache/00000042.mon"), "the copy of a stopped Vigil"));
    // Stopped watching, last checked at 1000, with its copy.
    const std::string stopped = "|http|Paused|0|127.0.0.1|" + std::to_string(web.port()) +
                                "|/here.html|0|0|1000|1|-1|0|0|18|cache\\00000042.mon||";
    // Refused had a copy, now lost; Gone never had one.
    std::string refused = webLine("Refused", closed, "/");
    refused.insert(refused.size() - 2, "cache\\00000043.mon");
    writeVigils({webLine("Here", web.port(), "/here.html"), webLine("Gone", web.port(), "/gone.html"),
                 webLine("Nowhere", 80, "/", "0", 1, "no-such-host.invalid"), stopped, refused,
                 ftpLine("MLSD only", ftp.port(), "/", "mlsd", "secret")});

    const std::string site = "http://127.0.0.1:" + std::to_string(web.port());
    const std::string expectedText =
        textReport({},
                   {"Gone - HTML File Not Found", "Nowhere - Couldn't Resolve Host", "Paused - Inactive",
                    "Refused - Not Available", "MLSD only - FTP Error 502"},
                   {"Here"});
    const std::string expectedHtml =
        htmlReport("",
                   anchor(site + "/gone.html", "Gone") + " - HTML File Not Found<BR>" +
                       anchor("http://no-such-host.invalid/", "Nowhere") + " - Couldn't Resolve Host<BR>" +
                       anchor(site + "/here.html", "Paused") + " - Inactive<BR>" +
                       anchor("http://127.0.0.1:" + std::to_string(closed) + "/", "Refused") +
                       " - Not Available<br>" +
                       anchor("ftp://mlsd:secret@127.0.0.1:" + std::to_string(ftp.port()) + "/", "MLSD only") +
                       " - FTP Error 502<BR>",
                   anchor(site + "/here.html", "Here") + "<BR>");

    EXPECT_EQ(run().err, "Tervane: Refused: its copy cache\\00000043.mon is missing; what is fetched now becomes its "
                         "copy, and a change since the last check is not reported.\n");
    EXPECT_EQ(textReportFile(), expectedText);
    EXPECT_EQ(htmlReportFile(), expectedHtml);
    const std::vector<Record> first = saved();
    ASSERT_EQ(first.size(), 6u);
    EXPECT_EQ(first[0].status(), NoChange);
    EXPECT_EQ(first[1].status(), NotFound);
    EXPECT_EQ(first[2].status(), Unresolved);
    EXPECT_EQ(first[3].status(), Stopped);
    EXPECT_EQ(first[4].status(), NotAvailable);
    EXPECT_EQ(first[5].status(), 1124 + 502 - 1024);
    for (size_t i : {0, 1, 2, 4}) EXPECT_GE(first[i].lastChecked(), lastRunStart_) << first[i].description();
    // The stopped Vigil was not checked: its stamp, its copy and its name stay.
    EXPECT_EQ(first[3].lastChecked(), 1000);
    EXPECT_EQ(first[3].cacheName(), "cache\\00000042.mon");
    // Error pages and failed fetches leave no copy behind.
    EXPECT_EQ(cacheFiles(), (std::set<std::string>{first[0].cacheName(), "cache\\00000042.mon"}));
    EXPECT_EQ(readWholeFile(data_.file("cache/00000042.mon")), "the copy of a stopped Vigil");

    // The next run leaves the stopped Vigil alone and reports it as it is; the
    // others are checked again, the unresolved one too.
    sleepPastSecond(first[0].lastChecked());
    EXPECT_EQ(run().err, "");  // a copy lost is said once, and one never had not at all: cron mails nothing
    EXPECT_EQ(textReportFile(), expectedText);
    EXPECT_EQ(htmlReportFile(), expectedHtml);
    const std::vector<Record> second = saved();
    ASSERT_EQ(second.size(), 6u);
    EXPECT_EQ(second[3].status(), Stopped);
    EXPECT_EQ(second[3].lastChecked(), 1000);
    for (size_t i : {0, 1, 2, 4}) {
        EXPECT_EQ(second[i].status(), first[i].status()) << second[i].description();
        EXPECT_GT(second[i].lastChecked(), first[i].lastChecked()) << second[i].description();
    }
    EXPECT_EQ(cacheFiles(), (std::set<std::string>{second[0].cacheName(), "cache\\00000042.mon"}));
}

TEST_F(BatchE2e, RedirectsLeadToThePageTheyName) {
    auto redirect = [](const std::string& from, const std::string& to, const std::string& code) {
        return "$HTTP[\"url\"] =~ \"^" + from + "$\" { url.redirect = (\"\" => \"" + to +
               "\") url.redirect-code = " + code + " }\n";
    };
    Lighttpd web;
    if (!web.start(redirect("/r303", "/target.html", "303") + redirect("/r307", "/target.html", "307") +
                   redirect("/r308", "/target.html", "308") + redirect("/ra", "/rb", "302") +
                   redirect("/rb", "/ra", "302") + redirect("/secure", "https://127.0.0.1/", "301") +
                   redirect("/docs", "${url.scheme}://${url.authority}/docs/", "301") +
                   "$HTTP[\"url\"] =~ \"^/private\" { url.access-deny = (\"\") }\n"
                   "index-file.names = (\"index.html\")\n"))
        GTEST_SKIP() << "lighttpd did not start";
    std::filesystem::create_directories(web.www("docs"));
    ASSERT_TRUE(writeWholeFile(web.www("target.html"), "<html><body>Price 10</body></html>\n"));
    ASSERT_TRUE(writeWholeFile(web.www("docs/index.html"), "<html><body>Docs one</body></html>\n"));
    ASSERT_TRUE(writeWholeFile(web.www("private.html"), "<html><body>Mine</body></html>\n"));
    const uint16_t port = web.port();
    writeVigils({webLine("See other", port, "/r303"), webLine("Temporary", port, "/r307"),
                 webLine("Permanent", port, "/r308"), webLine("Docs", port, "/docs"), webLine("Circle", port, "/ra"),
                 webLine("Secure", port, "/secure"), webLine("Private", port, "/private.html")});
    const std::vector<std::string> problems = {
        "Circle - The page's redirects lead in a circle",
        "Secure - The page moved to an address Tervane cannot watch: https://127.0.0.1/",
        "Private - HTTP error 403 Forbidden"};
    run();
    EXPECT_EQ(textReportFile(), textReport({}, problems, {"See other", "Temporary", "Permanent", "Docs"}));
    EXPECT_NE(htmlReportFile().find("Secure</A> - The page moved to an address Tervane cannot watch: "
                                    "https://127.0.0.1/<BR>"),
              std::string::npos)
        << htmlReportFile();
    std::vector<std::string> paths;
    time_t checked = 0;
    for (const Record& r : saved()) {
        EXPECT_EQ(r.fields.at(4), std::to_string(port)) << r.description();
        paths.push_back(r.fields.at(5));
        checked = std::max<time_t>(checked, r.lastChecked());
    }
    EXPECT_EQ(paths, (std::vector<std::string>{"/r303", "/r307", "/target.html", "/docs/", "/ra", "/secure",
                                               "/private.html"}));

    ASSERT_TRUE(writeWholeFile(web.www("target.html"), "<html><body>Price 55</body></html>\n"));
    ASSERT_TRUE(writeWholeFile(web.www("docs/index.html"), "<html><body>Docs two</body></html>\n"));
    sleepPastSecond(checked);
    run();
    EXPECT_EQ(textReportFile(), textReport({"See other", "Temporary", "Permanent", "Docs"}, problems, {}));
}

// nginx's maintenance switch (503 while a file is there) is a problem for the run
// that meets it, never a change; a blank in a stored path goes out as %20.
TEST_F(BatchE2e, ErrorRepliesAreProblemsNeverChanges) {
    Nginx web;
    if (!web.start("    location = /shop.html { if (-f $document_root/maintenance) { return 503; } }\n"))
        GTEST_SKIP() << "nginx did not start: " << web.log();
    ASSERT_TRUE(writeWholeFile(web.www("shop.html"), "<html><body>Price 10</body></html>\n"));
    ASSERT_TRUE(writeWholeFile(web.www("a b.html"), "<html><body>Blank</body></html>\n"));
    writeVigils({webLine("Shop", web.port(), "/shop.html"), webLine("Blank", web.port(), "/a b.html")});
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, {"Shop", "Blank"}));

    ASSERT_TRUE(writeWholeFile(web.www("maintenance"), ""));
    run();
    EXPECT_EQ(textReportFile(),
              textReport({}, {"Shop - Web server error: 503 Service Temporarily Unavailable"}, {"Blank"}));
    EXPECT_NE(htmlReportFile().find(" - The web server had an error: 503 Service Temporarily Unavailable<BR>"),
              std::string::npos)
        << htmlReportFile();

    std::filesystem::remove(web.www("maintenance"));
    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, {"Shop", "Blank"}));
    const std::vector<Record> after = saved();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].lastChanged(), 0);
    EXPECT_EQ(after[1].fields.at(5), "/a b.html");  // kept as the user wrote it
}

TEST_F(BatchE2e, ChangeMailOnlyForTheChangedVigil) {
    SmtpSink sink;
    Nginx web;
    if (const std::string missing = startMailAndWeb(sink, web); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(writeWholeFile(web.www("calm.html"), "<html><body>always the same</body></html>\n"));
    ASSERT_TRUE(writeWholeFile(web.www("busy.html"), "<html><body>first edition</body></html>\n"));
    // E-mail and a message box each: in batch mode only the e-mail goes out.
    const std::string calmOptions = "0;EMAIL:reader@example.test ";
    const std::string busyOptions = "0;EMAIL:reader@example.test editor@example.test ";
    writeVigils({webLine("Calm page", web.port(), "/calm.html", calmOptions, 0x21),
                 webLine("Busy page", web.port(), "/busy.html", busyOptions, 0x21)});

    TervaneRun first = run({});
    EXPECT_EQ(first.out, kClosingLine);
    EXPECT_TRUE(sink.messages().empty());
    const std::vector<Record> before = saved();
    ASSERT_EQ(before.size(), 2u);
    EXPECT_EQ(before[0].options(), "2;EMAIL:reader@example.test ");
    EXPECT_EQ(before[1].options(), "2;EMAIL:reader@example.test editor@example.test ");

    ASSERT_TRUE(writeWholeFile(web.www("busy.html"), "<html><body>second edition</body></html>\n"));
    sleepPastSecond(before[1].lastChecked());
    TervaneRun second = run({});
    EXPECT_EQ(second.out, kClosingLine);
    EXPECT_EQ(textReportFile(), textReport({"Busy page"}, {}, {"Calm page"}));
    const std::string site = "http://127.0.0.1:" + std::to_string(web.port());
    EXPECT_EQ(htmlReportFile(), htmlReport(anchor(site + "/busy.html", "Busy page") + "<BR>", "",
                                           anchor(site + "/calm.html", "Calm page") + "<BR>"));

    // The check sends before the run ends; the sink may still be writing it down.
    for (int i = 0; i < 100 && sink.messages().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_EQ(sink.messages(), std::vector<std::string>{"msg001.eml"});
    EXPECT_EQ(readWholeFile(sink.file("msg001.env")),
              "watcher@example.test\nreader@example.test\neditor@example.test\n");
    const std::string message = readWholeFile(sink.file("msg001.eml"));
    EXPECT_NE(message.find("\r\nSubject: Site Change - Busy page\r\n"), std::string::npos) << message;
    EXPECT_NE(message.find("\r\nBusy page has changed.\r\n"), std::string::npos) << message;
    EXPECT_NE(message.find("\r\n" + site + "/busy.html\r\n"), std::string::npos) << message;

    const std::vector<Record> after = saved();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].status(), NoChange);
    EXPECT_EQ(after[1].status(), Changed);
    for (const Record& r : after) EXPECT_GE(r.lastChecked(), lastRunStart_) << r.description();
    EXPECT_EQ(after[1].options(), before[1].options());
    EXPECT_EQ(cacheFiles(), (std::set<std::string>{after[0].cacheName(), after[1].cacheName()}));
}

// A mail that fails is lost for good unless told now: the next run sees no change.
// Each recipient the server takes still gets it, and no line of it is refused.
TEST_F(BatchE2e, ChangeMailReachesWhomTheServerTakesAndFailuresAreTold) {
    SmtpSink sink;
    Nginx web;
    if (const std::string missing = startMailAndWeb(sink, web); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_TRUE(writeWholeFile(web.www("news.html"), "<html><body>first edition</body></html>\n"));
    const std::string weekly = "W\xc3\xb6" "chentliche \xc3\x9c" "bersicht";  // UTF-8
    const std::string cafe = "Caf\xe9 " + std::string(1000, 'x');                 // Latin-1, past a line
    const std::string longPath = "/news.html?" + std::string(3000, 'q') + "=end";
    writeVigils({webLine(weekly, web.port(), longPath, "0;EMAIL:first@x.test busy@x.test nobody@x.test last@x.test ",
                         0x20),
                 webLine(cafe, web.port(), "/news.html?cafe", "0;EMAIL:reader@x.test ", 0x20),
                 webLine("At DATA", web.port(), "/news.html?data", "0;EMAIL:data-busy@x.test ", 0x20),
                 webLine("After the dot", web.port(), "/news.html?dot", "0;EMAIL:dot-busy@x.test ", 0x20)});
    run();
    ASSERT_TRUE(writeWholeFile(web.www("news.html"), "<html><body>second edition</body></html>\n"));
    sleepPastSecond(saved().at(0).lastChecked());

    const TervaneRun second = run({"/quiet"}, 1);
    const std::string refused = "nobody@x.test: 550 5.1.1 <nobody@x.test>: no such user here";
    EXPECT_NE(second.err.find("Tervane: " + weekly + ": The SMTP host 127.0.0.1 (port " + std::to_string(sink.port()) +
                              ") refused some recipients of the email; the others got it.  Refused: " + refused),
              std::string::npos)
        << second.err;
    EXPECT_NE(second.err.find("Tervane: After the dot: "), std::string::npos) << second.err;
    EXPECT_EQ(textReportFile(), textReport({weekly + " - mail not sent: " + refused, cafe,
                                            "At DATA - mail not sent: 451 4.3.0 not now & not here",
                                            "After the dot - mail not sent: 452 4.3.1 queue full <try later>"},
                                           {}, {}));
    EXPECT_NE(htmlReportFile().find("</A> - mail not sent: 451 4.3.0 not now &amp; not here<BR>"), std::string::npos);

    // The two mails that went out, as a standard mail parser reads them.
    ASSERT_EQ(sink.messages(), (std::vector<std::string>{"msg001.eml", "msg002.eml"}));
    EXPECT_EQ(readWholeFile(sink.file("msg001.env")), "watcher@example.test\nfirst@x.test\nbusy@x.test\nlast@x.test\n");
    const std::string site = "http://127.0.0.1:" + std::to_string(web.port());
    auto parsed = [](const std::string& description, const std::string& charset, const std::string& url) {
        return "lines within 998: True\ndefects: 0\nsubject: Site Change - " + description + "\ncharset: " + charset +
               "\nmessage-id on: example.test>\n\n" + description + " has changed.\n\n" + url + "\n\n";
    };
    EXPECT_EQ(readWholeFile(sink.file("msg001.txt")), parsed(weekly, "utf-8", site + longPath));
    EXPECT_EQ(readWholeFile(sink.file("msg002.txt")),
              parsed("Caf\xc3\xa9 " + std::string(1000, 'x'), "iso-8859-1", site + "/news.html?cafe"));
}

TEST_F(BatchE2e, MailServerThatDribblesCannotHoldTheRun) {
    // A greeting begun and never finished: one byte a second, for as long as it is read.
    LoopbackServer smtp(LoopbackServer::trickle(1000, "220 "));
    Nginx web;
    if (!web.start()) GTEST_SKIP() << "nginx did not start: " << web.log();
    writeSettings("smtp host=127.0.0.1\r\nsmtp port=" + std::to_string(smtp.port()) +
                  "\r\nuser email=watcher@example.test\r\n");
    ASSERT_TRUE(writeWholeFile(web.www("page.html"), "<html><body>first</body></html>\n"));
    writeVigils({webLine("Page", web.port(), "/page.html", "0;EMAIL:reader@example.test ", 0x20)});
    run({});
    ASSERT_TRUE(writeWholeFile(web.www("page.html"), "<html><body>second</body></html>\n"));
    sleepPastSecond(saved().at(0).lastChecked());

    const auto started = std::chrono::steady_clock::now();
    const TervaneRun second = run({}, 1);
    // "time out" is 3 s: the greeting may take the 10 s bound of a request, not more.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(25));
    EXPECT_EQ(smtp.connections(), 1);
    EXPECT_NE(second.err.find("Tervane: Page: The SMTP host 127.0.0.1 (port " + std::to_string(smtp.port()) +
                              ") stopped answering.  The email was not sent.\n"),
              std::string::npos)
        << second.err;
    EXPECT_EQ(second.out, kClosingLine);
    EXPECT_EQ(textReportFile(), textReport({"Page - mail not sent: the SMTP host 127.0.0.1 (port " +
                                            std::to_string(smtp.port()) + ") stopped answering"},
                                           {}, {}));
    EXPECT_EQ(saved().at(0).status(), Changed);
}

// A login of a password alone still goes with the request after a save.
TEST_F(BatchE2e, PasswordAloneLoginLastsOverSaves) {
    LoopbackServer server([](LoopbackServer::Connection& c) {
        if (!c.readUntil("\r\n\r\n")) return;
        const bool login = c.unread().find("Authorization: Basic OnNlY3JldA==\r\n") != std::string::npos;  // ":secret"
        c.send(login ? "HTTP/1.0 200 OK\r\n\r\n<html>Members</html>\n" : "HTTP/1.0 401 Unauthorized\r\n\r\n");
    });
    writeVigils({webLine("Members", server.port(), "/members", "0;USER:;PASS:secret")});
    for (int i = 0; i < 2; ++i) {
        run();
        EXPECT_EQ(textReportFile(), textReport({}, {}, {"Members"})) << i;
    }
    EXPECT_EQ(saved().at(0).options(), "2;USER:;PASS:secret");
}

TEST_F(BatchE2e, RunKilledMidFetchLeavesNoHalfCopyUnderTheStoredName) {
    // The first connection gets half the item and then silence; later ones the whole.
    const std::string menu = "iWelcome\t\terror.host\t1\r\n0About\t/about\tgopher.test\t70\r\n.\r\n";
    std::atomic<int> served{0};
    LoopbackServer server([&](LoopbackServer::Connection& c) {
        if (!c.readUntil("\r\n")) return;
        if (++served > 1) {
            c.send(menu);
            return;
        }
        c.send(menu.substr(0, 30));
        c.drainUntilClosed();
    });
    ASSERT_TRUE(writeWholeFile(data_.file("VGW.INI"), "[Vigil]\r\ntime out=20000\r\n"));
    // Stored with a copy whose file is gone, so the next check is a first fetch.
    writeVigils({"|gopher|Menu|0|127.0.0.1|" + std::to_string(server.port()) + "|/|0|0|0|1|9|cache\\00000007.mon|"});
    std::filesystem::create_directories(data_.file("cache"));

    const TervaneRun killed = runTervane({"/batch", "/quiet"}, data_.path(), 2500);
    EXPECT_EQ(killed.exitCode, -1);
    ASSERT_EQ(server.connections(), 1);
    const std::string stored = saved().at(0).cacheName();
    const std::set<std::string> files = cacheFiles();
    EXPECT_TRUE(stored.empty() || files.count(stored) == 0) << stored;

    run();
    EXPECT_EQ(textReportFile(), textReport({}, {}, {"Menu"}));
    const Record after = saved().at(0);
    EXPECT_EQ(after.status(), NoChange);
    std::string name = after.cacheName();
    std::replace(name.begin(), name.end(), '\\', '/');
    EXPECT_EQ(readWholeFile(data_.file(name)), menu);
}

TEST_F(BatchE2e, RunKilledAfterAChangeLeavesItToTheNextRun) {
    // "/news" gives its current edition; "/slow" keeps a run waiting once told to.
    std::atomic<int> edition{1};
    std::atomic<bool> stall{false};
    LoopbackServer server([&](LoopbackServer::Connection& c) {
        if (!c.readUntil("\r\n\r\n")) return;
        const bool slow = c.unread().find("GET /slow") != std::string::npos;
        if (slow && stall) return c.drainUntilClosed();
        c.send("HTTP/1.0 200 OK\r\n\r\nEdition " + std::to_string(slow ? 0 : edition.load()) + "\n");
    });
    writeSettings("time out=20000\r\n");
    writeVigils({webLine("News", server.port(), "/news"), webLine("Slow", server.port(), "/slow")});
    run();
    // A copy of a run killed before its save, and a file that is no copy.
    ASSERT_TRUE(writeWholeFile(data_.file("cache/00000099.mon"), "left over"));
    ASSERT_TRUE(writeWholeFile(data_.file("cache/notes.txt"), "mine"));

    // Killed outright while it waits for "/slow", after it found News changed.
    edition = 2;
    stall = true;
    ChildProcess killed;
    ASSERT_TRUE(startRun(killed, {TERVANE_BINARY, "/batch", "/quiet"}));
    ASSERT_TRUE(server.waitForConnections(4, 10000));
    ::kill(killed.pid(), SIGKILL);
    killed.waitForExit(5000);
    for (const Record& r : saved()) EXPECT_EQ(cacheFiles().count(r.cacheName()), 1u) << r.description();

    stall = false;
    run();
    EXPECT_EQ(textReportFile(), textReport({"News"}, {}, {"Slow"}));
    std::set<std::string> kept{"cache\\notes.txt"};
    for (const Record& r : saved()) kept.insert(r.cacheName());
    EXPECT_EQ(cacheFiles(), kept);

    // A list that could not be read does not tell which copies are unnamed.
    ASSERT_TRUE(writeWholeFile(data_.file("vigil.dat"), "News and more\n"));
    EXPECT_EQ(runTervane({"/batch", "/quiet"}, data_.path()).exitCode, 1);
    EXPECT_EQ(cacheFiles(), kept);
}

TEST_F(BatchE2e, RunEndedBySignalReportsTheItemsItNeverReached) {
    std::atomic<bool> stall{false};
    LoopbackServer server([&](LoopbackServer::Connection& c) {
        if (!c.readUntil("\r\n\r\n")) return;
        if (stall && c.unread().find("GET /slow") != std::string::npos) return c.drainUntilClosed();
        c.send("HTTP/1.0 200 OK\r\n\r\n<html>Same</html>\n");
    });
    writeVigils({webLine("Early", server.port(), "/early"), webLine("Slow", server.port(), "/slow"),
                 webLine("Late", server.port(), "/late")});
    run();
    stall = true;
    ChildProcess ended;
    ASSERT_TRUE(startRun(ended, {TERVANE_BINARY, "/batch", "/quiet", "/text", "report.txt", "/html", "report.html"}));
    ASSERT_TRUE(server.waitForConnections(5, 10000));
    ::kill(ended.pid(), SIGTERM);
    EXPECT_EQ(ended.waitForExit(20000), 1);
    EXPECT_EQ(textReportFile(), textReport({}, {"Slow - Not Available", "Late - Not Checked"}, {"Early"}));
    EXPECT_NE(htmlReportFile().find(anchor("http://127.0.0.1:" + std::to_string(server.port()) + "/late", "Late") +
                                    " - Not Checked<BR>"),
              std::string::npos);
}

// A copy lost to a power cut or a hand is a first fetch again, and said; one that
// is there but cannot be read stops its item's check. Copies of a run with umask 077
// are its own to read, and on disk before vigil.dat; a run as root in a folder only
// root may write leaves vigil.dat its owner's.
TEST_F(BatchE2e, CopiesLostUnreadableAndOfARootRun) {
    LoopbackServer server([](LoopbackServer::Connection& c) {
        if (!c.readUntil("\r\n")) return;
        c.send(c.unread().rfind("GET ", 0) == 0 ? "HTTP/1.0 200 OK\r\n\r\n<html>Item</html>\n"
                                                : "0Item\t/x\tgopher.test\t70\r\n.\r\n");
    });
    const std::string port = std::to_string(server.port());
    auto line = [&](const std::string& description, const std::string& status, const std::string& copy) {
        return "|gopher|" + description + "|0|127.0.0.1|" + port + "|/" + description + "|0|0|0|1|" + status +
               "|cache\\" + copy + ".mon|";
    };
    // Odd names its copy as no run writes it, yet means it.
    std::string odd = line("Odd", "9", "00000010");
    odd.replace(odd.find("cache"), 6, " .\\cache\\\\");
    // An empty Web copy was lost: a whole reply has its status line.
    const std::string empty = "|http|Empty|0|127.0.0.1|" + port + "|/Empty|0|0|0|1|-1|0|0|8|cache\\00000008.mon||";
    writeVigils({line("Lost", "8", "00000007"), empty, line("Unreadable", "8", "00000009"), odd});
    std::filesystem::create_directories(data_.file("cache/00000009.mon"));  // reading it fails
    ASSERT_TRUE(writeWholeFile(data_.file("cache/00000008.mon"), ""));
    ASSERT_TRUE(writeWholeFile(data_.file("cache/00000010.mon"), "an older page"));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(::chown(data_.file("vigil.dat").c_str(), 65534, 65534), 0);
    }
    ::chmod(data_.file("vigil.dat").c_str(), 0644);

    ChildProcess traced;
    const mode_t umask = ::umask(077);
    const bool started = startRun(traced,
                                  {"strace", "-f", "-qq", "-y", "-o", data_.file("trace.txt"), "-e",
                                   "trace=fsync,syncfs,rename,renameat,renameat2", TERVANE_BINARY, "/batch", "/quiet",
                                   "/text", "report.txt"},
                                  data_.file("err.txt"));
    ::umask(umask);
    ASSERT_TRUE(started);
    EXPECT_EQ(traced.waitForExit(30000), 1);
    const std::string err = readWholeFile(data_.file("err.txt"));
    EXPECT_NE(err.find("Lost: its copy cache\\00000007.mon is missing"), std::string::npos) << err;
    EXPECT_NE(err.find("Empty: its copy cache\\00000008.mon is empty"), std::string::npos) << err;
    EXPECT_NE(err.find("could not be read (cache\\00000009.mon: Is a directory)"), std::string::npos) << err;
    EXPECT_EQ(server.connections(), 3);  // nothing fetched that could not be compared
    EXPECT_EQ(textReportFile(), textReport({"Odd"}, {"Unreadable - Copy Not Readable"}, {"Lost", "Empty"}));
    const std::vector<Record> after = saved();
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(after[2].status(), Changed);
    EXPECT_EQ(after[2].cacheName(), "cache\\00000009.mon");
    for (const Record& r : {after[0], after[1]}) {
        EXPECT_EQ(r.status(), NoChange) << r.description();
        struct stat st {};
        ASSERT_EQ(::stat(data_.file("cache/" + r.cacheName().substr(6)).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
    EXPECT_EQ(statOf(data_.file("vigil.dat")).st_uid, root ? 65534u : ::geteuid());
    // The report is replaced as vigil.dat is; it, then every copy, are on disk before vigil.dat takes its name.
    const std::string calls = readWholeFile(data_.file("trace.txt"));
    const size_t report = calls.find(", \"report.txt\")");
    const size_t copies = calls.find("syncfs(");
    const size_t list = calls.find(", \"vigil.dat\")");
    EXPECT_TRUE(report < copies && copies < list && list != std::string::npos) << calls;

    // A cache folder it makes, and a new report, take the mode the umask gives, whatever vigil.dat's.
    std::filesystem::remove_all(data_.file("cache"));
    std::filesystem::remove(data_.file("report.txt"));
    ::chmod(data_.file("vigil.dat").c_str(), 0600);
    ::umask(022);
    runTervane({"/batch", "/quiet", "/text", "report.txt"}, data_.path());
    ::umask(umask);
    for (const auto& [name, mode] : {std::pair{"cache", 0755u}, std::pair{"report.txt", 0644u}}) {
        struct stat st {};
        ASSERT_EQ(::stat(data_.file(name).c_str(), &st), 0) << name;
        EXPECT_EQ(st.st_mode & 0777, mode) << name;
        EXPECT_EQ(st.st_uid, ::geteuid()) << name;
    }
}

// A run as root in another user's folder runs as that user: links the user plants
// lead its writes nowhere the user may not write. In a folder only root may write,
// a cache folder the user may write gets no copy written through a link; a folder
// of root's that others may write is refused. A folder of root's stands for /etc.
TEST_F(BatchE2e, RootRunsDoNothingTheDataFoldersOwnerCouldNot) {
    if (::geteuid() != 0) GTEST_SKIP() << "not root: only a run as root becomes the data folder's owner";
    TempDir system("tervane-system");
    ASSERT_TRUE(writeWholeFile(system.file("passwd"), "root's\n"));
    ASSERT_EQ(::chmod(system.file("passwd").c_str(), 0600), 0);
    std::filesystem::create_directory(data_.file("mine"));
    const std::optional<uid_t> user = handToNobody(data_.path(), {data_.path(), data_.file("mine")});
    if (!user) GTEST_SKIP() << "nobody cannot reach " << TERVANE_BINARY << " or " << data_.path();
    // The user's server makes the next copies' names links to root's file while the request runs.
    LoopbackServer server([&](LoopbackServer::Connection& c) {
        std::error_code ec;
        for (char n = '1'; n <= '9'; ++n)
            std::filesystem::create_symlink(system.file("passwd"),
                                            data_.file("cache/0000000" + std::string(1, n) + ".mon"), ec);
        if (c.readUntil("\r\n")) c.send("0Item\t/x\tgopher.test\t70\r\n.\r\n");
    });
    auto systemUntouched = [&] {
        EXPECT_EQ(listFiles(system.path()), std::vector<std::string>{"passwd"});
        EXPECT_EQ(readWholeFile(system.file("passwd")), "root's\n");
        EXPECT_EQ(statOf(system.file("passwd")).st_uid, 0u);
    };
    for (const auto& [link, target] : {std::pair{"cache", data_.file("mine")},
                                       {"mine/00000000.mon", system.file("copy")},
                                       {"r.txt", system.file("report")},
                                       {"h.html", system.file("passwd")}})
        std::filesystem::create_symlink(target, data_.file(link));
    writeVigils({gopherLine("Lure", server.port(), "/x")});
    const TervaneRun switched = runTervane({"/batch", "/quiet", "/text", "r.txt", "/html", "h.html"}, data_.path());
    EXPECT_EQ(switched.exitCode, 1);
    EXPECT_NE(switched.err.find("html report not written: h.html (Permission denied)"), std::string::npos);
    EXPECT_EQ(statOf(data_.file("vigil.dat")).st_uid, *user);
    systemUntouched();

    // Root's folder, the user's cache folder: a record naming elsewhere/00000000.mon spares that link.
    ASSERT_EQ(::chown(data_.path().c_str(), 0, 0), 0);
    std::filesystem::remove(data_.file("cache"));
    std::filesystem::rename(data_.file("mine"), data_.file("cache"));
    writeVigils({"|gopher|Lure|0|127.0.0.1|" + std::to_string(server.port()) +
                 "|/x|0|0|0|1|9|elsewhere\\00000000.mon|"});
    const TervaneRun asRoot = runTervane({"/batch", "/quiet"}, data_.path());
    EXPECT_NE(asRoot.err.find("written to the cache folder (File exists)"), std::string::npos) << asRoot.err;
    systemUntouched();

    ASSERT_EQ(::chmod(data_.path().c_str(), 01777), 0);
    std::filesystem::remove(data_.file("tervane.lock"));
    const TervaneRun refused = runTervane({"/batch", "/quiet"}, data_.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find("is root's and others may write in it"), std::string::npos) << refused.err;
    EXPECT_FALSE(pathExists(data_.file("tervane.lock")));
}

// A report the user may write in a folder the user may not is written in place, as
// is one whose group a replacement could not keep (root's, which nobody is not in).
TEST_F(BatchE2e, ReportsAReplacementCouldNotKeepAreWrittenInPlace) {
    TempDir site("tervane-site");
    const std::string published = site.file("r.html");
    ASSERT_TRUE(writeWholeFile(published, "old"));
    ASSERT_TRUE(writeWholeFile(data_.file("report.txt"), "old"));
    writeVigils({});
    const bool root = ::geteuid() == 0;
    ASSERT_EQ(::chmod(site.path().c_str(), root ? 0755 : 0555), 0);
    if (root) {
        if (!handToNobody(data_.path(), {data_.path(), data_.file("vigil.dat"), data_.file("report.txt"), published}))
            GTEST_SKIP() << "nobody cannot reach " << data_.path();
        ASSERT_EQ(::chown(data_.file("report.txt").c_str(), -1, 0), 0);
    }
    const struct stat html = statOf(published), text = statOf(data_.file("report.txt"));
    const TervaneRun run = runTervane({"/batch", "/quiet", "/text", "report.txt", "/html", published}, data_.path());
    ::chmod(site.path().c_str(), 0755);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(readWholeFile(published), htmlReport("", "", ""));
    EXPECT_EQ(readWholeFile(data_.file("report.txt")), textReport({}, {}, {}));
    EXPECT_EQ(statOf(published).st_ino, html.st_ino);
    if (root) {
        EXPECT_EQ(statOf(data_.file("report.txt")).st_ino, text.st_ino);
        EXPECT_EQ(statOf(data_.file("report.txt")).st_gid, 0u);
    }
}

// A copy that passes the test at the start of a check but cannot be read by the
// comparison (a fault injected by strace): the check tells nothing, so the item
// keeps its reference and status, the run ends with 1, and the next run reports
// the change.
TEST_F(BatchE2e, ComparisonThatCannotReadKeepsTheReference) {
    PyFtpd ftp;
    if (!ftp.start("watcher", "secret")) GTEST_SKIP() << "pyftpdlib did not start: " << ftp.log();
    std::filesystem::create_directories(ftp.file("pub"));
    ASSERT_TRUE(writeWholeFile(ftp.file("pub/new.txt"), "new"));
    LoopbackServer web(LoopbackServer::reply("HTTP/1.0 200 OK\r\n\r\n<html>Edition 2</html>\n"));
    LoopbackServer gopher(LoopbackServer::reply("0New\t/new\tgopher.test\t70\r\n.\r\n", "\r\n"));
    const std::string copy = "cache\\00000000.mon";
    struct Kind {
        std::string record, reference, fault;
    };
    const Kind kinds[] = {
        {"|http|Page|0|127.0.0.1|" + std::to_string(web.port()) + "|/page|0|0|0|1|-1|0|0|9|" + copy + "||",
         "HTTP/1.0 200 OK\r\n\r\n<html>Edition 1</html>\n", "inject=openat:error=EMFILE:when=2+"},
        {"|ftp|Page|0|127.0.0.1|" + std::to_string(ftp.port()) + "|/pub||0|0|0|1|watcher|secret|9|" + copy + "||",
         "-rw-r--r--   1 owner    group           3 Jan 01  2020 old.txt\r\n", "inject=read:error=EIO:when=2+"},
        {"|gopher|Page|0|127.0.0.1|" + std::to_string(gopher.port()) + "|/menu|0|0|0|1|9|" + copy + "|",
         "0Old\t/old\tgopher.test\t70\r\n.\r\n", "inject=read:error=EIO:when=2+"},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.record);
        std::filesystem::remove_all(data_.file("cache"));
        std::filesystem::create_directories(data_.file("cache"));
        ASSERT_TRUE(writeWholeFile(data_.file("cache/00000000.mon"), kind.reference));
        writeVigils({kind.record});
        // The first access (the test of the copy at the start of the check) passes; the comparison's fail.
        ChildProcess traced;
        ASSERT_TRUE(startRun(traced,
                             {"strace", "-f", "-qq", "-o", "/dev/null", "-P", "cache/00000000.mon", "-e", kind.fault,
                              TERVANE_BINARY, "/batch", "/quiet", "/text", "report.txt"},
                             data_.file("err.txt")));
        EXPECT_EQ(traced.waitForExit(30000), 1);
        EXPECT_NE(readWholeFile(data_.file("err.txt")).find("could not be read (cache/00000000.mon: "),
                  std::string::npos);
        EXPECT_EQ(textReportFile(), textReport({}, {"Page - Copy Not Readable"}, {}));
        EXPECT_EQ(saved().at(0).status(), NoChange);
        EXPECT_EQ(cacheFiles(), std::set<std::string>{copy});
        run();
        EXPECT_EQ(textReportFile(), textReport({"Page"}, {}, {}));
    }
}

TEST_F(BatchE2e, ClosingMessageUnlessQuiet) {
    writeVigils({});
    EXPECT_EQ(run({}).out, kClosingLine);
    EXPECT_EQ(run({"/quiet"}).out, "");
    // A sound that is not there cannot stand in for the message.
    EXPECT_EQ(run({"/wav", "missing.wav"}).out, kClosingLine);
    EXPECT_EQ(run({"/wav", "missing.wav", "/quiet"}).out, "");
    EXPECT_EQ(textReportFile(), textReport({}, {}, {}));
    EXPECT_EQ(htmlReportFile(), htmlReport("", "", ""));
    EXPECT_EQ(readWholeFile(data_.file("vigil.dat")), "0\n");
}

TEST_F(BatchE2e, FilesThatCannotBeWrittenFailTheRunButNotTheRest) {
    const uint16_t closed = findFreePort();
    writeVigils({gopherLine("Closed", closed, "/x")});
    // The text report's folder is missing: the HTML report and vigil.dat are still written.
    TervaneRun missingReport =
        runTervane({"/batch", "/quiet", "/text", "missing/report.txt", "/html", "report.html"}, data_.path());
    EXPECT_EQ(missingReport.exitCode, 1);
    EXPECT_NE(missingReport.err.find("text report not written: missing/report.txt"), std::string::npos)
        << missingReport.err;
    EXPECT_NE(htmlReportFile().find("Closed"), std::string::npos);
    ASSERT_EQ(saved().size(), 1u);
    EXPECT_EQ(saved()[0].status(), NotAvailable);

    // vigil.dat cannot be read: nothing is checked, nor reported as if it were.
    std::filesystem::remove(data_.file("vigil.dat"));
    std::filesystem::create_directory(data_.file("vigil.dat"));
    TervaneRun unsaved =
        runTervane({"/batch", "/quiet", "/text", "report.txt", "/html", "report.html"}, data_.path());
    EXPECT_EQ(unsaved.exitCode, 1);
    EXPECT_NE(unsaved.err.find("vigil.dat could not be read"), std::string::npos) << unsaved.err;
    EXPECT_NE(unsaved.err.find("Nothing is checked."), std::string::npos) << unsaved.err;
    EXPECT_FALSE(pathExists(data_.file("report.txt")));

    // vigil.dat cannot be replaced (no room for it): both reports are still written.
    std::filesystem::remove(data_.file("vigil.dat"));
    const std::string roomy = "|gopher|Closed|0;EMAIL:" + std::string(8000, 'm') + "@x.test |127.0.0.1|" +
                              std::to_string(closed) + "|/x|0|0|0|1|9||";
    writeVigils({roomy});
    const std::string before = readWholeFile(data_.file("vigil.dat"));
    TervaneRun full = runTervane({"/batch", "/quiet", "/text", "report.txt", "/html", "report.html"},
                                 data_.path(), 60000, 4096);
    EXPECT_EQ(full.exitCode, 1);
    EXPECT_NE(full.err.find("vigil.dat"), std::string::npos) << full.err;
    EXPECT_NE(textReportFile().find("Closed"), std::string::npos);
    EXPECT_NE(htmlReportFile().find("Closed"), std::string::npos);
    EXPECT_EQ(readWholeFile(data_.file("vigil.dat")), before);

    // No copy can be kept (`cache` is a file): said once, and no site is "not available".
    LoopbackServer gopher([](LoopbackServer::Connection& c) { c.readUntil("\r\n") && c.send("0a\r\n.\r\n"); });
    std::filesystem::remove(data_.file("vigil.dat"));
    writeVigils({gopherLine("One", gopher.port(), "/1"), gopherLine("Two", gopher.port(), "/2")});
    std::filesystem::remove_all(data_.file("cache"));
    ASSERT_TRUE(writeWholeFile(data_.file("cache"), ""));
    TervaneRun noCache = runTervane({"/batch", "/quiet", "/text", "report.txt"}, data_.path());
    EXPECT_EQ(noCache.exitCode, 1);
    const size_t at = noCache.err.find("written to the cache folder (Not a directory)");
    EXPECT_TRUE(at != std::string::npos && noCache.err.find("cache folder", at + 30) == std::string::npos)
        << noCache.err;
    EXPECT_EQ(gopher.connections(), 2);
    for (const Record& r : saved()) EXPECT_EQ(r.status(), NoChange) << r.description();
    EXPECT_EQ(textReportFile(), textReport({}, {"One - Copy Not Stored", "Two - Copy Not Stored"}, {}));
    std::filesystem::remove(data_.file("cache"));

    // A copy past cron's file-size limit (ulimit -f) fails as on a full disk: the rest is checked and saved.
    LoopbackServer sized([](LoopbackServer::Connection& c) {
        if (c.readUntil("\r\n"))
            c.send(c.unread().rfind("/big", 0) == 0 ? "0" + std::string(65536, 'b') + "\r\n.\r\n" : "0a\r\n.\r\n");
    });
    std::filesystem::remove(data_.file("vigil.dat"));
    writeVigils({"|gopher|Big|0|127.0.0.1|" + std::to_string(sized.port()) + "|/big|0|0|0|1|8||",
                 gopherLine("Small", sized.port(), "/small")});
    TervaneRun limited = runTervane({"/batch", "/quiet", "/text", "report.txt"}, data_.path(), 60000, 16384);
    EXPECT_EQ(limited.exitCode, 1);
    EXPECT_NE(limited.err.find("written to the cache folder (File too large)"), std::string::npos) << limited.err;
    EXPECT_EQ(textReportFile(), textReport({}, {"Big - Copy Not Stored"}, {"Small"}));
    ASSERT_EQ(saved().size(), 2u);
    EXPECT_EQ(saved()[0].status(), Changed);

    // A run that did all it was asked still ends with 0.
    std::filesystem::remove(data_.file("vigil.dat"));
    writeVigils({gopherLine("Closed", closed, "/x")});
    run();
}
