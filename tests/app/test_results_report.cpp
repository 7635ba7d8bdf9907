/*
 * Checks how ResultsReport sorts Vigils into three sections (changed, had problems, did not
 * change) and renders them as a plain-text report or an HTML page. Each test builds ProbeVigils
 * with a stored status and compares the whole output or a slice of it. The tests cover the wording
 * of reasons, the check's own text after a reason, HTML escaping and the blanking of control
 * characters. The last test goes through the process-wide Vigil list and the report names in
 * runState, and reads the trace file named by TERVANE_TRACE to see which writes succeeded.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <utility>
#include <vector>

#include "app/results_report.h"
#include "core/run_state.h"
#include "support/probe_vigil.h"
#include "support/scratch_dir.h"

namespace {

using Vigils = std::vector<std::shared_ptr<Vigil>>;

// Builds a Vigil whose status is set after construction, so the report sees exactly the number
// given. No check is run, so no text from a check sits beside its status.
std::shared_ptr<Vigil> site(const std::string& description, int status, const std::string& url) {
    auto v = std::make_shared<ProbeVigil>(probeParams(description, VigilStatus::NoChange), url);
    v->storeStatus(status);  // construction would turn "checking" into "no change"
    return v;
}

// Every status of the reason table, and the ones without a reason, in list order.
Vigils mixedList() {
    // 1032 and 1033 each appear twice, with other statuses between them, so the expected reports
    // show that lines inside a section keep list order, not status order.
    const std::vector<std::pair<int, std::string>> rows = {
        {1032, "Alpha"},   {1035, "Down"},     {1039, "Odd"},     {1041, "Nowhere"}, {1033, "Steady"},
        {1075, "Gone"},    {1078, "Bad"},      {1079, "ProxyAuth"}, {1080, "Locked"}, {1545, "NoService"},
        {1549, "NoConn"},  {1574, "Busy450"},  {1674, "Busy550"}, {1654, "NoLogin"}, {1677, "BadName"},
        {1082, "ProxyErr"}, {1083, "ServerErr"}, {1042, "Stopped"}, {1550, "Closed426"}, {1034, "Running"},
        {1077, "Found"},   {1044, "Shape"},    {1032, "Bravo"},   {1033, "Calm"},
    };
    Vigils vigils;
    for (const auto& [status, name] : rows) vigils.push_back(site(name, status, "http://" + name + "/"));
    return vigils;
}

}  // namespace

TEST(ResultsReport, TextReportOfEveryStatus) {
    // Found sits between Alpha and Bravo because it lies between them in the list. Problem lines
    // read "name - reason", and the reason comes from the status alone since no check ran.
    EXPECT_EQ(ResultsReport::textReport(mixedList()),
              "The following sites have changed:\n"
              "---------------------------------\n"
              "  Alpha\n"
              "  Found\n"
              "  Bravo\n"
              "\n"
              "The following sites had problems:\n"
              "---------------------------------\n"
              "  Down - Not Available\n"
              "  Odd - Unknown Error\n"
              "  Nowhere - Couldn't Resolve Host\n"
              "  Gone - HTML File Not Found\n"
              "  Bad - Bad HTTP Request\n"
              "  ProxyAuth - Proxy Authorization Required\n"
              "  Locked - Not Authorized\n"
              "  NoService - FTP Service Not Available\n"
              "  NoConn - FTP Couldn't Open Connection\n"
              "  Busy450 - FTP File Unavailable\n"
              "  Busy550 - FTP File Unavailable\n"
              "  NoLogin - FTP Not Logged In\n"
              "  BadName - FTP File Name Not Allowed\n"
              "  ProxyErr - Proxy Error\n"
              "  ServerErr - Web server error\n"
              "  Stopped - Inactive\n"
              "  Closed426 - FTP Error 426\n"
              "  Running - Checking...\n"
              "\n"
              "The following sites did not change:\n"
              "---------------------------------\n"
              "  Steady\n"
              "  Shape\n"  // "No change" in the list until a second check finds it so
              "  Calm\n");
}

// Same list as the text test, but two reasons are worded differently here: ProxyErr and ServerErr
// read "The proxy had an error" and "The web server had an error", against "Proxy Error" and "Web
// server error" in the text report.
TEST(ResultsReport, HtmlPageOfEveryStatus) {
    EXPECT_EQ(ResultsReport::htmlReport(mixedList()),
              "<HTML><TITLE>Tervane Results</TITLE><BODY><H1>Tervane Results</H1><HR>"
              "<H3>Changed Sites</H3>"
              "<A HREF=\"http://Alpha/\">Alpha</A><BR>"
              "<A HREF=\"http://Found/\">Found</A><BR>"
              "<A HREF=\"http://Bravo/\">Bravo</A><BR>"
              "<BR><HR><H3>Sites That Had Problems</H3>"
              "<A HREF=\"http://Down/\">Down</A> - Not Available<br>"
              "<A HREF=\"http://Odd/\">Odd</A> - Unknown Error<BR>"
              "<A HREF=\"http://Nowhere/\">Nowhere</A> - Couldn't Resolve Host<BR>"
              "<A HREF=\"http://Gone/\">Gone</A> - HTML File Not Found<BR>"
              "<A HREF=\"http://Bad/\">Bad</A> - Bad HTTP Request<BR>"
              "<A HREF=\"http://ProxyAuth/\">ProxyAuth</A> - Proxy Authorization Required<BR>"
              "<A HREF=\"http://Locked/\">Locked</A> - Not Authorized<BR>"
              "<A HREF=\"http://NoService/\">NoService</A> - FTP Service Not Available<BR>"
              "<A HREF=\"http://NoConn/\">NoConn</A> - FTP Couldn't Open Connection<BR>"
              "<A HREF=\"http://Busy450/\">Busy450</A> - FTP File Unavailable<BR>"
              "<A HREF=\"http://Busy550/\">Busy550</A> - FTP File Unavailable<BR>"
              "<A HREF=\"http://NoLogin/\">NoLogin</A> - FTP Not Logged In<BR>"
              "<A HREF=\"http://BadName/\">BadName</A> - FTP File Name Not Allowed<BR>"
              "<A HREF=\"http://ProxyErr/\">ProxyErr</A> - The proxy had an error<BR>"
              "<A HREF=\"http://ServerErr/\">ServerErr</A> - The web server had an error<BR>"
              // every item with a reason: a stopped one too
              "<A HREF=\"http://Stopped/\">Stopped</A> - Inactive<BR>"
              "<A HREF=\"http://Closed426/\">Closed426</A> - FTP Error 426<BR>"
              "<A HREF=\"http://Running/\">Running</A> - Checking...<BR>"
              "<BR><HR><H3>Sites That Didn't Change</H3>"
              "<A HREF=\"http://Steady/\">Steady</A><BR>"
              "<A HREF=\"http://Shape/\">Shape</A><BR>"
              "<A HREF=\"http://Calm/\">Calm</A><BR>"
              "</BODY></HTML>\n");
}

// What a check said beside its status follows the reason, escaped and blanked, and
// a status that the table does not name is told by its own text.
TEST(ResultsReport, ReasonsCarryWhatTheCheckSaid) {
    auto busy = std::make_shared<ProbeVigil>(probeParams("Busy", VigilStatus::NoChange), "http://h/");
    // The check's text holds angle brackets and an ESC sequence. The text report keeps the
    // brackets and turns ESC into a blank, so "\x1b[2J" reads " [2J".
    busy->runCheck(VigilStatus::HttpReplyBase + 503, "503 <Service> Unavailable\x1b[2J");
    auto refused = std::make_shared<ProbeVigil>(probeParams("Refused", VigilStatus::NoChange), "ftp://h/");
    // For an FTP status the reason for the status comes first, here 425, and the check's text
    // follows after ": ". The 500 inside the text does not choose the reason.
    refused->runCheck(VigilStatus::FtpReplyBase + 425, "500 PORT & co refused");
    // Stored without a check, so there is no text to add: status HttpReplyBase + 410 reads just
    // "HTTP error 410".
    auto reloaded = site("Reloaded", VigilStatus::HttpReplyBase + 410, "http://r/");
    const Vigils vigils = {busy, refused, reloaded};
    const std::string text = ResultsReport::textReport(vigils);
    // One find over all three lines also pins that they are adjacent and in list order within the
    // problems section.
    EXPECT_NE(text.find("  Busy - HTTP error 503 <Service> Unavailable [2J\n"
                        "  Refused - FTP Couldn't Open Connection: 500 PORT & co refused\n"
                        "  Reloaded - HTTP error 410\n"),
              std::string::npos)
        << text;
    // The page escapes the same text: "<" and ">" become "&lt;" and "&gt;", "&" becomes "&amp;",
    // and ESC again becomes a blank.
    const std::string page = ResultsReport::htmlReport(vigils);
    EXPECT_NE(page.find("Busy</A> - HTTP error 503 &lt;Service&gt; Unavailable [2J<BR>"
                        "<A HREF=\"ftp://h/\">Refused</A> - FTP Couldn't Open Connection: 500 PORT &amp; co "
                        "refused<BR>"),
              std::string::npos)
        << page;
}

// With no Vigils every heading is still written. The text puts a blank line before each later
// heading, and the page puts "<BR><HR>" there.
TEST(ResultsReport, EmptySections) {
    EXPECT_EQ(ResultsReport::textReport({}),
              "The following sites have changed:\n---------------------------------\n"
              "\nThe following sites had problems:\n---------------------------------\n"
              "\nThe following sites did not change:\n---------------------------------\n");
    EXPECT_EQ(ResultsReport::htmlReport({}),
              "<HTML><TITLE>Tervane Results</TITLE><BODY><H1>Tervane Results</H1><HR>"
              "<H3>Changed Sites</H3><BR><HR><H3>Sites That Had Problems</H3>"
              "<BR><HR><H3>Sites That Didn't Change</H3></BODY></HTML>\n");

    // All unchanged: the first two sections hold their headings only.
    const Vigils calm = {site("One", 1033, "http://one/"), site("Two", 1033, "http://two/")};
    // Nothing changed and nothing failed, yet the first two headings and their dash lines stay, so
    // the layout does not depend on which sections have entries.
    EXPECT_EQ(ResultsReport::textReport(calm),
              "The following sites have changed:\n---------------------------------\n"
              "\nThe following sites had problems:\n---------------------------------\n"
              "\nThe following sites did not change:\n---------------------------------\n"
              "  One\n  Two\n");
}

// Description and address are both escaped on the page, the address inside the HREF quotes, so a
// double quote in either becomes "&quot;" and cannot end the attribute.
TEST(ResultsReport, HtmlPageEscapesDescriptionsAndAddresses) {
    const Vigils vigils = {
        site("Tom & Jerry <b>\"new\"</b>", 1032, "http://h/a?x=1&y=\"2\"<>"),
        site("Q&A", 1083, "http://h/q&a"),
    };
    EXPECT_EQ(ResultsReport::htmlReport(vigils),
              "<HTML><TITLE>Tervane Results</TITLE><BODY><H1>Tervane Results</H1><HR>"
              "<H3>Changed Sites</H3>"
              "<A HREF=\"http://h/a?x=1&amp;y=&quot;2&quot;&lt;&gt;\">"
              "Tom &amp; Jerry &lt;b&gt;&quot;new&quot;&lt;/b&gt;</A><BR>"
              "<BR><HR><H3>Sites That Had Problems</H3>"
              "<A HREF=\"http://h/q&amp;a\">Q&amp;A</A> - The web server had an error<BR>"
              "<BR><HR><H3>Sites That Didn't Change</H3></BODY></HTML>\n");
    // The text report is plain text and keeps them as they are.
    EXPECT_NE(ResultsReport::textReport(vigils).find("  Tom & Jerry <b>\"new\"</b>\n"), std::string::npos);
    // ... but control characters, as blanks: an ESC sequence would run in a terminal.
    const std::string text = ResultsReport::textReport({site("A\x1b[2J\a", 1032, "a"), site("B\r\x7f", 1078, "b")});
    // "A\x1b[2J\a" holds two control characters, ESC and BEL, and each becomes one blank: "A [2J
    // ".
    EXPECT_NE(text.find("\n  A [2J \n"), std::string::npos) << text;
    // Worked example: "B\r\x7f" becomes "B" and two blanks, since DEL counts as a control
    // character too. The " - " before the reason adds a third blank, giving "B   - Bad HTTP
    // Request".
    EXPECT_NE(text.find("\n  B   - Bad HTTP Request\n"), std::string::npos) << text;
    const std::string page = ResultsReport::htmlReport({site("A\x1b[2J\a", 1032, "http://h/\x1b")});
    EXPECT_NE(page.find("<A HREF=\"http://h/ \">A [2J </A><BR>"), std::string::npos) << page;
}

// Changes process-wide state: the Vigil list, the report names in runState, and TERVANE_TRACE,
// which is unset at the end.
TEST(ResultsReport, WrittenToTheNamedFilesOrSkipped) {
    ScratchDir dir;
    setenv("TERVANE_TRACE", (dir.path() / "trace").c_str(), 1);
    appendToVigilList(site("Alpha", 1032, "http://a/"));
    appendToVigilList(nullptr);  // a list slot without a Vigil is passed over
    appendToVigilList(site("Bravo", 1041, "http://b/"));
    // The expected reports are built from the two real entries only, so the equality checks below
    // show that both writers pass over the null slot in the snapshot.
    const Vigils listed = {vigilList().at(0), vigilList().at(2)};

    std::filesystem::create_directory("out");
    // A backslash in the stored name is read as a folder separator: the file lands at
    // "out/results.txt", while the trace keeps the name as given.
    runState().textReportName = "out\\results.txt";
    runState().htmlReportName = "results.html";
    ResultsReport::writeText(vigilList().snapshot());
    ResultsReport::writeHtml(vigilList().snapshot());
    EXPECT_EQ(ScratchDir::read("out/results.txt"), ResultsReport::textReport(listed));
    EXPECT_EQ(ScratchDir::read("results.html"), ResultsReport::htmlReport(listed));

    // A file that cannot be created is skipped, and the run is told it failed.
    runState().textReportName = "missing/results.txt";
    runState().htmlReportName = "missing/results.html";
    // The second write still runs after the first fails. Neither creates the missing folder, and
    // each failure is traced with the system's reason and marks the run as failed.
    ResultsReport::writeText(vigilList().snapshot());
    ResultsReport::writeHtml(vigilList().snapshot());
    EXPECT_FALSE(std::filesystem::exists("missing"));
    EXPECT_TRUE(runFailed());
    // Successful writes trace "text report:" or "html report:" with the name, failures trace
    // "failure:" lines, all in call order.
    EXPECT_EQ(ScratchDir::read("trace"),
              "text report: out\\results.txt\n"
              "html report: results.html\n"
              "failure: text report not written: missing/results.txt (No such file or directory)\n"
              "failure: html report not written: missing/results.html (No such file or directory)\n");
    // Unset so later tests in the process do not keep writing to this scratch trace file.
    unsetenv("TERVANE_TRACE");
}
