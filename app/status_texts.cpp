/*
 * Maps a Vigil's numeric status to the text of its Status column and to its status icon, and a
 * Vigil kind to its icon. statusText first asks hasOwnText whether the status builds its own text:
 * HTTP replies and four redirect or listing statuses go through ownText. Any other status goes
 * through statusTextIndex into the statusTexts table, with the check's detail added after a colon
 * when there is one. statusIcon sorts statuses into error, site-problem and normal icons on its
 * own, apart from the texts.
 */
#include "app/status_texts.h"

#include "core/vigil.h"

// The position of each text is its index, and both the StatusTextIndex constants and the numbers
// in statusTextIndex depend on it. Inserting or removing an entry shifts every later index, and
// kStatusTextCount must still match the count of entries.
const char* const statusTexts[kStatusTextCount] = {
    "Initializing...",
    " ",
    "Adding a new FTP site...",
    "Adding a new Web site...",
    "Adding a new Gopher site...",
    "Checking...",
    "Changed!",
    "No change",
    "Suspended",
    "Host unavailable",
    "FTP Error - Service not available",
    "FTP Error - Can't open connection",
    "FTP Error - Connection closed",
    "FTP Error - File Unavailable",
    "FTP Error - Not logged in",
    "FTP Error - File Unavailable",
    "FTP Error - File name not allowed",
    "FTP Error - Unknown",
    "Error",
    "Serious error",
    "Inactive",
    "Doc not found",
    "This document has been permanently moved.  Would you like to change the Vigil to go to the new location?",
    "This document has been temporarily moved.  Would you like to change the Vigil to go to the new location?",
    "This file has been found",
    "Could not resolve host name.",
    "Bad get.  Contact programmer",
    "Proxy password required",
    "Not authorized.  You need to provide a user name and password for this page.",
    "The proxy had an error.",
    "Timed Out",
    "The web server had an error",
};

namespace {

// The statuses whose text is not in the table: what their check said goes into it.
bool hasOwnText(int status) {
    using namespace VigilStatus;
    // A status in this set never reaches the table, so its text comes only from ownText.
    return VigilStatus::isHttpReplyStatus(status) || status == RedirectLoop || status == TooManyRedirects ||
           status == MovedOutOfReach || status == ListingUnreadable;
}

// Only called for statuses that hasOwnText accepts, so the fallback after the switch serves HTTP
// replies. With status HttpReplyBase + 404 and an empty detail it gives "HTTP error 404"; with a
// detail it gives "HTTP error " followed by the detail as sent.
std::string ownText(int status, const std::string& detail) {
    using namespace VigilStatus;
    switch (status) {
        case RedirectLoop: return "The page's redirects lead in a circle";
        case TooManyRedirects: return "The page was redirected too many times";
        case MovedOutOfReach:
            // An empty detail adds no colon, so the text then ends at "watch".
            return "The page moved to an address Tervane cannot watch" + (detail.empty() ? "" : ": " + detail);
        case ListingUnreadable: return "The FTP listing could not be read";
        default: break;
    }
    // The code and phrase the server sent; after a load only the stored code is known.
    return "HTTP error " + (detail.empty() ? std::to_string(status - HttpReplyBase) : detail);
}

// A fixed mapping from status to table index; statuses without a case here fall through to the FTP
// range test and then to "No change".
int statusTextIndex(int status) {
    using namespace VigilStatus;
    switch (status) {
        case Checking: return 5;
        case Changed: return 6;
        case Unavailable: return 9;
        case HostNotResolved: return 25;
        case Inactive: return 20;
        case NotFound: return 21;
        case FileFound: return 24;
        case BadRequest: return 26;
        case ProxyAuthRequired: return 27;
        case NotAuthorized: return 28;
        case ProxyError: return 29;
        case ServerError: return 31;
        case UnknownError: return 18;
        default: break;
    }
    // Every FTP reply from FtpReplyBase up to FtpReplyBase + 600 shares the plain "Error" text;
    // the detail, when given, tells the replies apart.
    if (status >= FtpReplyBase && status <= FtpReplyBase + 600) return 18;
    return StatusTextIndex::NoChange;  // every other code
}

}  // namespace

SimpleString statusText(int status, const std::string& detail) {
    // The built std::string only lives until the end of this statement, so the SimpleString is
    // made from it here.
    if (hasOwnText(status)) return SimpleString(ownText(status, detail).c_str());
    const char* text = statusTexts[statusTextIndex(status)];
    if (detail.empty()) return SimpleString(text);
    // The server's own words say which of the replies a shared text stands for.
    std::string shown = text;
    // A trailing full stop is dropped before the colon: "Could not resolve host name." with detail
    // "x" becomes "Could not resolve host name: x".
    if (!shown.empty() && shown.back() == '.') shown.pop_back();
    return SimpleString((shown + ": " + detail).c_str());
}

// Statuses without a case take the site-problem icon when they are HTTP replies and the normal
// icon otherwise.
int statusIcon(int status) {
    using namespace VigilStatus;
    switch (status) {
        case Checking: return IconId::Checking;
        case Changed: return IconId::Changed;
        // FTP replies 421, 425, 426, 450, 530, 550 and 553
        case FtpReplyBase + 421: case FtpReplyBase + 425: case FtpReplyBase + 426:
        case FtpReplyBase + 450: case FtpReplyBase + 530: case FtpReplyBase + 550:
        case FtpReplyBase + 553:
        case UnknownError: case ProxyAuthRequired: case ListingUnreadable:
            return IconId::Error;
        case Unavailable: case HostNotResolved: case BadRequest: case NotFound: case NotAuthorized:
        case RedirectLoop: case TooManyRedirects: case MovedOutOfReach:
            return IconId::SiteProblem;
        default:
            return VigilStatus::isHttpReplyStatus(status) ? IconId::SiteProblem : IconId::Normal;
    }
}

// Any kind other than FTP, Web or Gopher gets the program's own icon.
int kindIcon(int kind) {
    switch (kind) {
        case VigilKind::Ftp: return IconId::Ftp;
        case VigilKind::Web: return IconId::Web;
        case VigilKind::Gopher: return IconId::Gopher;
        default: return IconId::Program;
    }
}
