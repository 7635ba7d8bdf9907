/*
 * Checks the HTTP side of a web watch: the request bytes built from page, proxy and credential
 * inputs, and what a stored reply yields once parsed. Most checks run on strings through
 * parseReplyHead. The *File variants read a stored reply from the scratch folder and must agree
 * with them for both CR LF and LF line ends. Reply heads are classified into a status, a redirect,
 * a not-modified verdict or a change method. Last-Modified and Expires are read as GMT seconds,
 * and Location targets are resolved against the current page. TZ and the locale are process-wide;
 * only the locale is put back here.
 */
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ctime>

#include "core/http_reply.h"
#include "core/text_utils.h"
#include "core/vigil.h"
#include "platform/ascii_text.h"
#include "support/scratch_dir.h"

namespace {

// The If-Modified-Since line expected whenever ifModifiedSince is left unset or refused: time zero
// in RFC 1123 form.
const char kNeverChecked[] = "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n";

// Only host, port and path are filled; proxy, credential and date fields keep the
// HttpRequestInputs defaults, which the tests treat as a direct request.
HttpRequestInputs page(const std::string& host, uint16_t port, const std::string& path) {
    HttpRequestInputs in;
    in.host = host;
    in.port = port;
    in.path = path;
    return in;
}

// Writes a file in the scratch folder (the working directory) and names it.
std::string put(const std::string& name, const std::string& bytes) {
    ScratchDir::write(name, bytes);
    return name;
}

// tzset makes the C library reread TZ, so a zone set after earlier time conversions still takes
// effect.
void useZone(const char* zone) {
    setenv("TZ", zone, 1);
    tzset();
}

}  // namespace

// ---- Request bytes ----

TEST(HttpRequest, DirectRoadWithAndWithoutCredentials) {
    // A port other than 80 appears in Host as host:port, and the connection goes straight to the
    // page's own host and port.
    HttpRequestInputs in = page("www.example.test", 8080, "/a/b.html");
    HttpRequest r = buildHttpRequest(in);
    EXPECT_EQ(r.text, std::string("GET /a/b.html HTTP/1.0\r\n"
                                  "User-Agent: Tervane/2.24\r\n"
                                  "Host: www.example.test:8080\r\n") +
                          kNeverChecked + "\r\n");
    EXPECT_EQ(r.connectHost, "www.example.test");
    EXPECT_EQ(r.connectPort, 8080);

    // The credentials arrive already base64-encoded; the builder only adds the Basic scheme,
    // placed after the If-Modified-Since line.
    in.basicCredentials = base64Encode("user:secret");
    r = buildHttpRequest(in);
    EXPECT_EQ(r.text, std::string("GET /a/b.html HTTP/1.0\r\n"
                                  "User-Agent: Tervane/2.24\r\n"
                                  "Host: www.example.test:8080\r\n") +
                          kNeverChecked + "Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n");
}

TEST(HttpRequest, ProxyRoadCarriesTheFullUrlAndThePagesHost) {
    HttpRequestInputs in = page("h.test", 8080, "/x?q=1");
    in.useProxy = true;
    in.proxyHost = "proxy.test";
    in.proxyPort = 3128;
    in.proxyAuthorization = "cHU6cHA=";
    HttpRequest r = buildHttpRequest(in);
    EXPECT_EQ(r.text, std::string("GET http://h.test:8080/x?q=1 HTTP/1.0\r\n"
                                  "User-Agent: Tervane/2.24\r\n"
                                  "Host: h.test:8080\r\n"
                                  "Pragma:no-cache\r\n") +
                          kNeverChecked + "\r\n");
    EXPECT_EQ(r.connectHost, "proxy.test");
    EXPECT_EQ(r.connectPort, 3128);

    // With proxyNeedsAuth set, Proxy-authorization comes before If-Modified-Since and
    // Authorization after it; port 80 drops out of both the URL and Host.
    in.proxyNeedsAuth = true;
    in.basicCredentials = "dTpw";
    in.port = 80;
    r = buildHttpRequest(in);
    EXPECT_EQ(r.text, std::string("GET http://h.test/x?q=1 HTTP/1.0\r\n"
                                  "User-Agent: Tervane/2.24\r\n"
                                  "Host: h.test\r\n"
                                  "Pragma:no-cache\r\n"
                                  "Proxy-authorization: Basic cHU6cHA=\r\n") +
                          kNeverChecked + "Authorization: Basic dTpw\r\n\r\n");
}

TEST(HttpRequest, FragmentIsRemovedAndAMissingSlashAdded) {
    // Everything from '#' on is left out, with or without a proxy; an empty path becomes '/'.
    HttpRequestInputs in = page("h", 80, "/a#top");
    EXPECT_EQ(buildHttpRequest(in).text.substr(0, 20), "GET /a HTTP/1.0\r\nUse");
    in.useProxy = true;
    EXPECT_EQ(buildHttpRequest(in).text.substr(0, 27), "GET http://h/a HTTP/1.0\r\nUs");
    in = page("h", 80, "");
    EXPECT_EQ(buildHttpRequest(in).text.substr(0, 17), "GET / HTTP/1.0\r\nU");
    // webUrl adds a missing leading slash and, like the request, leaves out the default port 80.
    EXPECT_EQ(webUrl("h", 80, "a"), "http://h/a");
    EXPECT_EQ(webUrl("h", 8080, "/a"), "http://h:8080/a");
}

TEST(HttpRequest, IfModifiedSinceIsRfc1123WithEnglishNamesInAnyLocale) {
    HttpRequestInputs in = page("h", 80, "/");
    const char* const epoch = "If-Modified-Since: Thu, 01 Jan 1970 00:00:00 GMT\r\n";
    EXPECT_NE(buildHttpRequest(in).text.find(epoch), std::string::npos);
    // The server's own date goes back as it wrote it; one that could end the line does not.
    in.ifModifiedSince = "Sunday, 06-Nov-94 08:49:37 GMT";
    EXPECT_NE(buildHttpRequest(in).text.find("If-Modified-Since: Sunday, 06-Nov-94 08:49:37 GMT\r\n"),
              std::string::npos);
    // A value holding CR LF is not trimmed at the break; the whole value is replaced by the epoch
    // line.
    in.ifModifiedSince = "Sun, 06 Nov 1994 08:49:37 GMT\r\nX-Injected: 1";
    EXPECT_NE(buildHttpRequest(in).text.find(epoch), std::string::npos);
    in.ifModifiedSince = httpDate(1709373909);  // 2 March 2024 10:05:09 UTC
    const char* const wanted = "If-Modified-Since: Sat, 02 Mar 2024 10:05:09 GMT\r\n";
    EXPECT_NE(buildHttpRequest(in).text.find(wanted), std::string::npos);

    // Tries a locale whose day and month names are not English; where none is installed, C.UTF-8
    // must exist, and the checks then only show that the zone has no effect.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8") && !std::setlocale(LC_ALL, "de_DE")) {
        ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    }
    // A zone with a non-zero offset: httpDate must format in UTC, or the hour and possibly the day
    // would shift.
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
    EXPECT_EQ(httpDate(1709373909), "Sat, 02 Mar 2024 10:05:09 GMT");
    EXPECT_EQ(httpDate(0), "Thu, 01 Jan 1970 00:00:00 GMT");
    EXPECT_EQ(httpDate(951782400), "Tue, 29 Feb 2000 00:00:00 GMT");
    // Restores the C locale for later tests; TZ is left at Europe/Berlin.
    std::setlocale(LC_ALL, "C");
}

// ---- Reply classification ----

// The status line's code decides, whatever its phrase.
TEST(ReplyClassification, EveryCodeWhateverItsPhrase) {
    // status is what replyCodeStatus gives for a direct request, with 0 for no error status. So
    // 500 gives HttpReplyBase + 500, 501 and 503 both give ServerError, 403 keeps HttpReplyBase +
    // 403 and 600 gives 0.
    struct Row {
        const char* statusLine;
        int status;  // of a direct request
        Redirect redirect = Redirect::None;
    };
    using namespace VigilStatus;
    const Row rows[] = {
        {"HTTP/1.0 200 OK", 0},
        {"HTTP/1.0 200 Document follows", 0},
        {"HTTP/1.1 404 Not Found", NotFound},
        {"HTTP/1.0 404 Nicht gefunden", NotFound},
        {"HTTP/1.0 400 Bad Request", BadRequest},
        {"HTTP/1.0 401 Authorization Required", NotAuthorized},
        {"HTTP/1.0 407 Proxy Authentication Required", ProxyAuthRequired},
        {"HTTP/1.0 301 Moved Permanently", 0, Redirect::Permanent},
        {"HTTP/1.1 301 ", 0, Redirect::Permanent},
        {"HTTP/1.1 308 Permanent Redirect", 0, Redirect::Permanent},
        {"HTTP/1.0 302 Moved", 0, Redirect::Temporary},
        {"HTTP/1.1 303 See Other", 0, Redirect::Temporary},
        {"HTTP/1.1 307 Temporary Redirect", 0, Redirect::Temporary},
        {"HTTP/1.0 500 Error from proxy", HttpReplyBase + 500},
        {"HTTP/1.0 501 Not Implemented", ServerError},
        {"HTTP/1.1 503 Service Temporarily Unavailable", ServerError},
        {"HTTP/1.1 403 Forbidden", HttpReplyBase + 403},
        {"HTTP/1.1 600 Beyond", 0},
    };
    // Each status line gets a header and a body, so parseReplyHead sees a complete reply.
    for (const Row& row : rows) {
        const ReplyClass c =
            classifyReply(parseReplyHead(std::string(row.statusLine) + "\r\nServer: t\r\n\r\n<html></html>"));
        EXPECT_EQ(replyCodeStatus(c.code, false), row.status) << row.statusLine;
        EXPECT_EQ(redirectOf(c.code), row.redirect) << row.statusLine;
        // said is the line after its first 9 characters, "HTTP/1.x ", trimmed: "HTTP/1.0 200 OK"
        // gives "200 OK" and "HTTP/1.1 301 " gives "301".
        EXPECT_EQ(c.said, trimmed(std::string_view(row.statusLine).substr(9))) << row.statusLine;
    }
    // Only through the proxy is a 500 the proxy's.
    EXPECT_EQ(replyCodeStatus(500, true), ProxyError);
    // Unlike 500, a 503 gives ServerError whether or not the proxy was used.
    EXPECT_EQ(replyCodeStatus(503, true), ServerError);
    // The error page of a database gateway, in a header line
    EXPECT_EQ(classifyReply(parseReplyHead("HTTP/1.0 200 Document follows\n"
                                           "X-Error: [Error=0][Microsoft][ODBC Driver Manager] x\n\nbody"))
                  .code,
              502);
}

// Codes inside ordinary header values or the body leave the status line's code alone, and a reply
// with no status line gives 0.
TEST(ReplyClassification, TheBodyAndHeaderValuesDoNotClassify) {
    // A page that talks about " 404", a proxy error or a move is still a page.
    EXPECT_EQ(classifyReply(parseReplyHead("HTTP/1.0 200 Document follows\r\nX-Note: 302 Found\r\n\r\n"
                                           "<html>Error 404 here, 500 Error from proxy</html>\r\n"))
                  .code,
              200);
    // A body of exactly 404 bytes is not a missing page.
    EXPECT_EQ(classifyReply(parseReplyHead("HTTP/1.0 200 Document follows\r\nContent-Length: 404\r\n\r\nx")).code,
              200);
    // A reply without a status line has no head to classify.
    EXPECT_EQ(classifyReply(parseReplyHead("<html>404 not found</html>")).code, 0);
}

TEST(ReplyClassification, LocationComesOnlyFromTheLocationHeader) {
    // The header name matches in any case and its value is trimmed. Content-Location is a
    // different header, and a Location line after the blank line belongs to the body.
    ReplyClass c = classifyReply(parseReplyHead("HTTP/1.1 302 Found\r\n"
                                                "Content-Location: /wrong\r\n"
                                                "LOCATION:   http://other.test/x/y  \r\n"
                                                "\r\n"
                                                "Location: http://body.test/\r\n"));
    EXPECT_EQ(c.code, 302);
    ASSERT_TRUE(c.location.has_value());
    EXPECT_EQ(*c.location, "http://other.test/x/y");

    // Location text in the body is not picked up, even with a redirect code.
    c = classifyReply(parseReplyHead("HTTP/1.1 301 Moved Permanently\r\n\r\nLocation: http://body.test/\r\n"));
    EXPECT_EQ(c.code, 301);
    EXPECT_FALSE(c.location.has_value());

    // A Location header on a 200 reply gives no location.
    c = classifyReply(parseReplyHead("HTTP/1.1 200 OK\r\nLocation: http://a.test/\r\n\r\nx"));
    EXPECT_FALSE(c.location.has_value());
}

TEST(ReplyClassification, ReadsTheStoredFileWithEitherLineEnd) {
    ScratchDir dir;
    // The same reply stored with CR LF and with LF line ends must give the same code and location.
    const std::string crlf = put("a.mon", "HTTP/1.0 302 Moved\r\nlocation: /next\r\n\r\n<html></html>\r\n");
    const std::string lf = put("b.mon", "HTTP/1.0 302 Moved\nlocation: /next\n\n<html></html>\n");
    for (const std::string& f : {crlf, lf}) {
        const ReplyClass c = classifyReplyFile(f.c_str());
        EXPECT_EQ(c.code, 302);
        ASSERT_TRUE(c.location.has_value());
        EXPECT_EQ(*c.location, "/next");
    }
    // A file that cannot be opened gives code 0.
    EXPECT_EQ(classifyReplyFile("missing").code, 0);
}

// ---- Not modified ----

TEST(NotModified, StatusCodeLocalCopyOrNoBody) {
    // Status 304 in any wording
    EXPECT_TRUE(isNotModified(parseReplyHead("HTTP/1.0 304 NOT MODIFIED\r\n\r\n<html>x</html>")));
    EXPECT_TRUE(isNotModified(parseReplyHead("HTTP/1.1 304 Nicht geaendert\r\n\r\n<html>x</html>")));
    // A proxy's line
    EXPECT_TRUE(isNotModified(parseReplyHead("HTTP/1.0 200 OK\r\nX-Cache: 304 USE LOCAL COPY\r\n\r\n<html>x")));
    // No body at all, or a head that never ends
    EXPECT_TRUE(isNotModified(parseReplyHead("HTTP/1.0 200 OK\r\nServer: t\r\n\r\n")));
    // A head without its closing blank line, and an empty string, also count as not modified.
    EXPECT_TRUE(isNotModified(parseReplyHead("HTTP/1.0 200 OK\r\nServer: t\r\n")));
    EXPECT_TRUE(isNotModified(parseReplyHead("")));

    // Pages are compared whatever their html tag looks like, or without one
    EXPECT_FALSE(isNotModified(parseReplyHead("HTTP/1.0 200 OK\r\n\r\n<html lang=\"en\"><p>x</p></html>")));
    EXPECT_FALSE(isNotModified(parseReplyHead("HTTP/1.0 200 OK\r\n\r\n<Html><p>x</p></Html>")));
    EXPECT_FALSE(isNotModified(parseReplyHead("HTTP/1.0 200 OK\r\n\r\nplain text")));
    // A page that mentions the phrase in its body is still a page
    EXPECT_FALSE(isNotModified(parseReplyHead("HTTP/1.0 200 OK\r\n\r\n<p>304 use local copy</p>")));
    // Status text inside the body is not read as a status line.
    EXPECT_FALSE(isNotModified(parseReplyHead("HTTP/1.0 200 OK\r\n\r\n<p>HTTP/1.0 304</p>")));
}

TEST(NotModified, FromFiles) {
    ScratchDir dir;
    EXPECT_TRUE(isNotModifiedFile("missing"));
    EXPECT_TRUE(isNotModifiedFile(put("a", "HTTP/1.0 304 Not Modified\r\n\r\n").c_str()));
    // The head ends exactly at a block boundary of the reader
    std::string big = "HTTP/1.0 200 OK\r\nX-Pad: ";
    // Pads the header so that the whole head, including its final CR LF CR LF (the 4), is exactly
    // 16384 bytes.
    big += std::string(16384 - big.size() - 4, 'p');
    big += "\r\n\r\n";
    ASSERT_EQ(big.size(), 16384u);
    // Nothing after the head means no body, hence not modified.
    EXPECT_TRUE(isNotModifiedFile(put("b", big).c_str()));
    // A single body byte just past the boundary must still be found.
    EXPECT_FALSE(isNotModifiedFile(put("c", big + "<html>").c_str()));
    EXPECT_FALSE(isNotModifiedFile(put("d", big + std::string(100000, 'x')).c_str()));
}

// ---- Change method and header times ----

TEST(ChangeMethod, FirstDateHeaderDecides) {
    // Expires comes first here and gives 2; with Last-Modified first the result is 1. So the
    // earlier of the two headers decides, whatever the case of its name.
    EXPECT_EQ(detectChangeMethod(parseReplyHead("HTTP/1.0 200 OK\r\nExpires: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                                                "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nx")),
              2);
    EXPECT_EQ(detectChangeMethod(parseReplyHead("HTTP/1.0 200 OK\r\nlast-modified: Sun, 06 Nov 1994 08:49:37 GMT\r\n"
                                                "Expires: Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nx")),
              1);
    // Expires text in the body, or a name that merely ends in Expires, gives 0; an empty reply
    // gives -1, as does an unreadable file.
    EXPECT_EQ(detectChangeMethod(parseReplyHead("HTTP/1.0 200 OK\r\nServer: t\r\n\r\nExpires: soon\r\n")), 0);
    EXPECT_EQ(detectChangeMethod(parseReplyHead("HTTP/1.0 200 OK\r\nX-Expires: x\r\n\r\n")), 0);
    EXPECT_EQ(detectChangeMethod(parseReplyHead("")), -1);
    ScratchDir dir;
    EXPECT_EQ(detectChangeMethodFile("missing"), -1);
    // The file variant also reads LF-only heads.
    EXPECT_EQ(detectChangeMethodFile(put("a", "HTTP/1.0 200 OK\nExpires: 0\n\nx").c_str()), 2);
}

// The GMT a header names, whatever this machine's zone.
TEST(HeaderTimes, LastModifiedAndExpiresAreTheGmtTheyName) {
    // A zone nine hours ahead of UTC: reading the header dates as local time would put every
    // result 32400 seconds off.
    useZone("JST-9");
    const ReplyHead head = parseReplyHead("HTTP/1.0 200 OK\r\n"
                                          "Expires: Sunday, 06-Nov-05 08:49:37 GMT\r\n"
                                          "Last-Modified:Sun, 06 Nov 1994 08:49:37 GMT\r\n\r\nx");
    // The two headers use the RFC 1123 form and the older form with a full weekday name and a
    // two-digit year; both must give the GMT seconds they name.
    EXPECT_EQ(lastModifiedTime(head), 784111777);
    EXPECT_EQ(expiresTime(head), 1131266977);
    // 2147483648 is one more than the largest 32-bit signed value, so the result must not wrap.
    EXPECT_EQ(expiresTime(parseReplyHead("HTTP/1.0 200 OK\r\nExpires: Tue, 19 Jan 2038 03:14:08 GMT\r\n\r\n")),
              2147483648);
    // A second zone, one with daylight saving, for the file checks below.
    useZone("EST5EDT");

    ScratchDir dir;
    const std::string f = put("a", "HTTP/1.0 200 OK\nLast-Modified: Sun Nov  6 08:49:37 1994\n\nx");
    // The asctime form, with its blank-padded day and no zone, is still read as GMT and gives the
    // same second as the RFC 1123 header above.
    EXPECT_EQ(lastModifiedTimeFile(f.c_str()), 784111777);
    // A head without Expires gives 0.
    EXPECT_EQ(expiresTimeFile(f.c_str()), 0);
    // "Already expired" markers are no time
    EXPECT_EQ(expiresTime(parseReplyHead("HTTP/1.0 200 OK\r\nExpires: 0\r\n\r\nx")), 0);
    EXPECT_EQ(expiresTime(parseReplyHead("HTTP/1.0 200 OK\r\nExpires: -1\r\n\r\nx")), 0);
    // A missing file gives 0 instead of an error.
    EXPECT_EQ(lastModifiedTimeFile("missing"), 0);
}

// ---- Redirect targets ----

TEST(Redirect, AbsoluteRelativeAndRefusedTargets) {
    // The page the redirect comes from; relative targets resolve against its host, port and
    // directory.
    const WebLocation here{"old.test", 8080, "/dir/page.html"};
    auto expectAt = [&](const char* target, const char* host, uint16_t port, const char* path) {
        const std::optional<WebLocation> to = resolveRedirect(target, here);
        ASSERT_TRUE(to.has_value()) << target;
        EXPECT_EQ(to->host, host) << target;
        EXPECT_EQ(to->port, port) << target;
        EXPECT_EQ(to->path, path) << target;
    };
    expectAt("http://new.test/x/y", "new.test", 80, "/x/y");
    // The scheme matches in any case and the host keeps its case; a colon inside the query is not
    // taken for a port.
    expectAt("HTTP://New.Test:8081/x?a=b:c", "New.Test", 8081, "/x?a=b:c");
    expectAt("http://new.test", "new.test", 80, "/");
    // A query straight after the port still gets a leading '/'.
    expectAt("http://new.test:81?q", "new.test", 81, "/?q");
    // The user part is dropped and the trailing CR LF is cut.
    expectAt("http://u:p@new.test/z\r\n", "new.test", 80, "/z");
    // A scheme-relative target gets port 80, not the current page's 8080.
    expectAt("//cdn.test/a", "cdn.test", 80, "/a");
    expectAt("/moved/here", "old.test", 8080, "/moved/here");
    // A relative name replaces only the last path segment.
    expectAt("next.html", "old.test", 8080, "/dir/next.html");
    // A query-only target keeps the whole current path.
    expectAt("?page=2", "old.test", 8080, "/dir/page.html?page=2");

    // Non-http schemes, ports that are out of range or not numeric, an empty host, blank targets,
    // and hosts with blanks, escapes, empty labels or markup all give no target.
    EXPECT_FALSE(resolveRedirect("https://new.test/", here).has_value());
    EXPECT_FALSE(resolveRedirect("ftp://new.test/", here).has_value());
    EXPECT_FALSE(resolveRedirect("http://new.test:99999/", here).has_value());
    EXPECT_FALSE(resolveRedirect("http://new.test:8x/", here).has_value());
    EXPECT_FALSE(resolveRedirect("http:///path", here).has_value());
    EXPECT_FALSE(resolveRedirect("  ", here).has_value());
    for (const char* badHost : {"http://evil host/x", "//a%20b/", "http://u@/x", "http://a..b/", "http://<a>/"})
        EXPECT_FALSE(resolveRedirect(badHost, here).has_value()) << badHost;
    // A bracketed IPv6 literal keeps its brackets in host.
    expectAt("http://[::1]:8081/", "[::1]", 8081, "/");
}
