#include "app/results_report.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/status_texts.h"
#include "core/run_state.h"
#include "core/vigil.h"
#include "net/protocol_text.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace {

struct ProblemReason {
    int status;
    const char* html;  // before its line break tag
    const char* text;  // after "  <description> - "
    const char* lineBreak = "<BR>";
};

// Not a status: a batch run ended (by a signal) before it reached the item.
constexpr int kNotChecked = -1;

const ProblemReason problemReasons[] = {
    {kNotChecked, "Not Checked", "Not Checked"},
    {VigilStatus::CopyNotStored, "Copy Not Stored", "Copy Not Stored"},
    {VigilStatus::CopyUnreadable, "Copy Not Readable", "Copy Not Readable"},
    {VigilStatus::Unavailable, "Not Available", "Not Available", "<br>"},
    {VigilStatus::UnknownError, "Unknown Error", "Unknown Error"},
    {VigilStatus::HostNotResolved, "Couldn't Resolve Host", "Couldn't Resolve Host"},
    {VigilStatus::NotFound, "HTML File Not Found", "HTML File Not Found"},
    {VigilStatus::BadRequest, "Bad HTTP Request", "Bad HTTP Request"},
    {VigilStatus::ProxyAuthRequired, "Proxy Authorization Required", "Proxy Authorization Required"},
    {VigilStatus::NotAuthorized, "Not Authorized", "Not Authorized"},
    {VigilStatus::FtpReplyBase + 421, "FTP Service Not Available", "FTP Service Not Available"},
    {VigilStatus::FtpReplyBase + 425, "FTP Couldn't Open Connection", "FTP Couldn't Open Connection"},
    {VigilStatus::FtpReplyBase + 450, "FTP File Unavailable", "FTP File Unavailable"},
    {VigilStatus::FtpReplyBase + 550, "FTP File Unavailable", "FTP File Unavailable"},
    {VigilStatus::FtpReplyBase + 530, "FTP Not Logged In", "FTP Not Logged In"},
    {VigilStatus::FtpReplyBase + 553, "FTP File Name Not Allowed", "FTP File Name Not Allowed"},
    {VigilStatus::ProxyError, "The proxy had an error", "Proxy Error"},
    {VigilStatus::ServerError, "The web server had an error", "Web server error"},
};

const ProblemReason* reasonFor(int status) {
    for (const ProblemReason& r : problemReasons)
        if (r.status == status) return &r;
    return nullptr;
}

// What the report says of an item: its status, unless this batch run's check of it
// said nothing of the site. An item the run never reached, or whose copy could not
// be stored or read, keeps a status of an earlier run; "did not change" or
// "changed" would then be a claim about this run that no check made.
int reportedStatus(const Vigil& vigil) {
    const int status = vigil.status();
    if (!runState().batchMode) return status;
    const int result = vigil.checkResult();
    if (result == VigilStatus::CopyNotStored || result == VigilStatus::CopyUnreadable) return result;
    // Stopped items are not for a batch run to check.
    const bool skipped = status == VigilStatus::Inactive || vigil.active() != 1;
    return result == 0 && !skipped ? kNotChecked : status;
}

enum class Section { Changed, Problem, Unchanged };

// A page whose <html> tag came or went shows "No change" until a second check
// finds it so: the reports say what the list says. A file looked for and found
// is told as a change is.
Section sectionOf(int status) {
    switch (status) {
        case VigilStatus::Changed:
        case VigilStatus::FileFound:
            return Section::Changed;
        case VigilStatus::NoChange:
        case VigilStatus::StructureChanged:
            return Section::Unchanged;
        default:
            return Section::Problem;
    }
}

const char* const ruleLine = "---------------------------------\n";

// Descriptions and URLs are the user's own text; in the page they must stay text,
// and a control byte (an ESC sequence for a terminal that shows the file) a blank.
std::string escapeHtml(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += isControlChar(c) ? ' ' : c;
        }
    }
    return out;
}

// Why an item is among the problems, in the report's own form. Every problem
// has a reason: a status the table does not name is told by its status text, and
// what its check said (a server's reply) follows the reason.
std::string problemReason(const Vigil& vigil, int status, bool html) {
    const std::string detail = status == vigil.status() ? vigil.statusDetail() : std::string();
    const std::string withDetail = detail.empty() ? std::string() : ": " + detail;
    const ProblemReason* r = reasonFor(status);
    if (r) return html ? r->html + escapeHtml(withDetail) + r->lineBreak : r->text + withDetail;
    std::string text;
    if (status == VigilStatus::Inactive)
        text = "Inactive";
    else if (status >= VigilStatus::FtpReplyBase && status <= VigilStatus::FtpReplyBase + 600)
        text = "FTP Error " + std::to_string(status - VigilStatus::FtpReplyBase) + withDetail;
    else
        text = statusText(status, detail).text();
    return html ? escapeHtml(text) + "<BR>" : blankControlChars(text);
}

// A change whose e-mail did not go out: from cron, the report is where the user
// learns of it, as the next run finds no change to mail again.
std::string mailNote(const Vigil& vigil, bool html) {
    const std::string failure = vigil.mailFailure();
    if (failure.empty()) return "";
    const std::string note = " - mail not sent: " + failure;
    return html ? escapeHtml(note) : blankControlChars(note);
}

std::string anchor(const Vigil& vigil) {
    return "<A HREF=\"" + escapeHtml(vigil.url()) + "\">" + escapeHtml(vigil.description()) + "</A>";
}

// A report that is missing or cut short is a failure of the run, said on
// standard error: from cron nobody would learn of it otherwise.
void writeReport(const char* kind, const std::string& path, const std::string& contents) {
    auto write = [&contents](FILE* file) {
        return std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    };
    // On disk before the vigil.dat saved after it: a power cut must not leave an
    // empty report of changes that list no longer shows.
    const bool ok = publishFile(path, write);
    if (ok) {
        traceLine(std::string(kind) + " report: " + path);
    } else {
        reportRunFailure(std::string(kind) + " report not written: " + path + " (" + std::strerror(errno) + ")");
    }
}

std::vector<std::shared_ptr<Vigil>> withoutNull(std::vector<std::shared_ptr<Vigil>> vigils) {
    vigils.erase(std::remove(vigils.begin(), vigils.end(), nullptr), vigils.end());
    return vigils;
}

}  // namespace

namespace ResultsReport {

std::string textReport(const std::vector<std::shared_ptr<Vigil>>& vigils) {
    std::string out = "The following sites have changed:\n";
    out += ruleLine;
    for (const auto& v : vigils)
        if (sectionOf(reportedStatus(*v)) == Section::Changed)
            out += "  " + blankControlChars(v->description()) + mailNote(*v, false) + "\n";

    out += "\nThe following sites had problems:\n";
    out += ruleLine;
    for (const auto& v : vigils) {
        const int status = reportedStatus(*v);
        if (sectionOf(status) == Section::Problem)
            out += "  " + blankControlChars(v->description()) + " - " + problemReason(*v, status, false) + "\n";
    }

    out += "\nThe following sites did not change:\n";
    out += ruleLine;
    for (const auto& v : vigils)
        if (sectionOf(reportedStatus(*v)) == Section::Unchanged) out += "  " + blankControlChars(v->description()) + "\n";
    return out;
}

std::string htmlReport(const std::vector<std::shared_ptr<Vigil>>& vigils) {
    std::string out = "<HTML><TITLE>Tervane Results</TITLE><BODY><H1>Tervane Results</H1><HR>";
    out += "<H3>Changed Sites</H3>";
    for (const auto& v : vigils)
        if (sectionOf(reportedStatus(*v)) == Section::Changed) out += anchor(*v) + mailNote(*v, true) + "<BR>";

    out += "<BR><HR><H3>Sites That Had Problems</H3>";
    for (const auto& v : vigils) {
        const int status = reportedStatus(*v);
        if (sectionOf(status) == Section::Problem) out += anchor(*v) + " - " + problemReason(*v, status, true);
    }

    out += "<BR><HR><H3>Sites That Didn't Change</H3>";
    for (const auto& v : vigils)
        if (sectionOf(reportedStatus(*v)) == Section::Unchanged) out += anchor(*v) + "<BR>";
    out += "</BODY></HTML>\n";
    return out;
}

void writeText(const std::vector<std::shared_ptr<Vigil>>& vigils) {
    writeReport("text", runState().textReportName, textReport(withoutNull(vigils)));
}

void writeHtml(const std::vector<std::shared_ptr<Vigil>>& vigils) {
    writeReport("html", runState().htmlReportName, htmlReport(withoutNull(vigils)));
}

}  // namespace ResultsReport
