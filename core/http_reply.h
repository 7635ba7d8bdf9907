#pragma once
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "net/http_head.h"

// The Web check's HTTP/1.0 request and the reading of the raw reply it stores
// (status line, headers, empty line, body) in a cache file.

// ---- Request ----

// Everything one request needs, copied by the caller (proxy values under the proxy's lock).
struct HttpRequestInputs {
    std::string host;              // the page's host
    uint16_t port = 80;            // the page's port
    std::string path = "/";        // the page's path as entered
    std::string basicCredentials;  // Base64 of user ":" password; empty = no Authorization
    // The date to ask with: the Last-Modified of the reference copy, as its server
    // wrote it (the server's clock, not this machine's), when it can vouch for the
    // page (modifiedSinceText). Empty, or a text holding a control byte, asks with
    // the 1970 date, so the whole page comes.
    std::string ifModifiedSince;
    bool useProxy = false;         // "use http proxy"
    std::string proxyHost;
    uint16_t proxyPort = 0;
    bool proxyNeedsAuth = false;     // "http proxy needs"
    std::string proxyAuthorization;  // Base64 of proxy user ":" password
};

struct HttpRequest {
    std::string text;         // the exact bytes to send
    std::string connectHost;  // the proxy's host on the proxy road, else the page's
    uint16_t connectPort = 0;
};

// Request line target and fixed headers of a direct request:
// path " HTTP/1.0" CR LF "User-Agent: Tervane/2.24" CR LF "Host: " host CR LF.
std::string webRequestHead(const std::string& path, const std::string& host);

// "http://" host [":" port when not 80] ["/" when the path lacks it] path.
std::string webUrl(const std::string& host, uint16_t port, const std::string& path);

// RFC 1123 date with English names whatever the locale, e.g.
// "Thu, 01 Jan 1970 00:00:00 GMT".
std::string httpDate(time_t when);

// The whole GET request for the direct or the proxy road. Blanks and control
// bytes of the path go out percent-encoded; the caller refuses a host that holds a
// control byte. The Host header names the port when it is not 80.
HttpRequest buildHttpRequest(const HttpRequestInputs& in);

// ---- Reply ----

// The head itself is read as in net/http_head.h.

// Reads only as much of the file as the head needs. False when it cannot be read.
bool readReplyHead(const char* path, ReplyHead& head);

// What a reply says of its page, read from its status line's code whatever its
// phrase.
struct ReplyClass {
    int code = 0;  // the status line's code; 0 without one
    // The status line from its code on ("503 Service Unavailable"): what the server
    // said, for the status detail. Empty where the code does not decide.
    std::string said;
    std::optional<std::string> location;  // a redirect's Location header
};

// Reads the status line's code; the error page of a database gateway (its line
// among the headers of any other reply) reads as 502.
ReplyClass classifyReply(const ReplyHead& head);
// A file that cannot be read gives code 0 and no location.
ReplyClass classifyReplyFile(const char* path);

// How a redirect moves its page: 301 and 308 for good, 302, 303 and 307 for
// this request only.
enum class Redirect { None, Permanent, Temporary };
Redirect redirectOf(int code);

// The Vigil status of an error reply: 400, 401, 404 and 407 their own, 501 to 503
// ServerError, 500 ProxyError when the request went through the proxy, any other
// 4xx or 5xx HttpReplyBase + code. 0 for every other code.
int replyCodeStatus(int code, bool viaProxy);

// True when the server said the copy is current: status 304, a "304 use local copy"
// line, or no body. A file that cannot be read counts as not modified.
bool isNotModified(const ReplyHead& head);
bool isNotModifiedFile(const char* path);

// ChangeMethod from the headers: 1 when Last-Modified comes first, 2 when Expires
// does, 0 when the head has lines but neither; -1 when there is nothing to read
// (the caller then keeps its method).
int detectChangeMethod(const ReplyHead& head);
int detectChangeMethodFile(const char* path);

// Last-Modified and Expires as times (the GMT the header names, whatever TZ says);
// 0 when absent or unreadable.
time_t lastModifiedTime(const ReplyHead& head);
time_t lastModifiedTimeFile(const char* path);
time_t expiresTime(const ReplyHead& head);
time_t expiresTimeFile(const char* path);

// The Last-Modified value of a stored reply as its server wrote it, when it can
// vouch for the page: a date this program reads, at least a second before the
// reply's own Date. Empty otherwise (no such header or no Date, a date in the
// second of the reply or after it, no file).
std::string modifiedSinceText(const char* path);

// Where a page lives.
struct WebLocation {
    std::string host;
    uint16_t port = 80;
    std::string path = "/";
};

// The location a redirect target leads to from current: "http://host[:port][/path]"
// (scheme in any case; port 80 when absent, path "/" when absent) replaces all
// three; "//host..." likewise; "/path" replaces the path; a bare relative path is
// taken from the current path's folder. Nothing for another scheme (https), a
// host that is no host name or address (empty, with blanks), a bad port or a
// target holding control characters. The path comes
// back fit for the request line: blanks and other bytes that may not stand there
// are percent-encoded, escapes already in it are kept.
std::optional<WebLocation> resolveRedirect(std::string_view target, const WebLocation& current);
