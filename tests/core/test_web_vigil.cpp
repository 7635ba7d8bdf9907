/*
 * Tests a web-page Vigil's address handling. The first test checks how a credentials text is
 * split, encoded and cleared, and how the address and request head are built from host, port and
 * path. The second runs checks against a loopback HTTP server whose replies come from a shared
 * table of redirects. The helper webVigil gives every item the same cache name and two ignore
 * tokens, and check takes a check slot before each check and returns the resulting status.
 * Redirect outcomes are read back through url, requestText, cacheFileName and statusDetail after
 * each check.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <tuple>

#include "core/check_slots.h"
#include "core/text_utils.h"
#include "core/web_vigil.h"
#include "support/loopback_server.h"
#include "support/scratch_dir.h"

namespace {

std::unique_ptr<WebVigil> webVigil(const char* host, uint16_t port, const char* path,
                                   std::optional<std::string> credentials = std::nullopt) {
    VigilParams p;
    p.host = host;
    p.port = port;
    p.cacheFileName = "cache\\00000001.mon";
    return std::make_unique<WebVigil>(p, SimpleString(path), ChangeMethod::Detect, 0, 0,
                                      std::vector<std::string>{"a", "b"}, credentials);
}

// One check, as a check task runs it: a slot taken first, given back by the check.
int check(WebVigil& v) {
    checkSlots().take();
    v.check();
    return v.status();
}

}  // namespace

TEST(WebVigil, CredentialsUrlAndRequestText) {
    // The split is at the first colon, so the password keeps its own colon: "user:pa:ss" gives the
    // user "user" and the password "pa:ss".
    auto v = webVigil("www.example.test", 80, "a", std::string("user:pa:ss"));
    EXPECT_STREQ(v->user().text(), "user");
    EXPECT_STREQ(v->password().text(), "pa:ss");
    EXPECT_EQ(v->basicCredentials(), "dXNlcjpwYTpzcw==");
    EXPECT_EQ(v->url(), "http://www.example.test/a");
    EXPECT_EQ(v->ignoreTokens().size(), 2u);

    // With no colon the whole text is the user and the password is empty; a port other than 80
    // appears in the address, and the fragment stays in the path.
    auto alone = webVigil("h", 8080, "/x#top", std::string("solo"));
    EXPECT_STREQ(alone->user().text(), "solo");
    EXPECT_STREQ(alone->password().text(), "");
    EXPECT_EQ(alone->basicCredentials(), base64Encode("solo:"));  // as it reads back after a save
    // A lone colon leaves both parts empty, and then there is no basic credentials value at all.
    EXPECT_FALSE(webVigil("h", 80, "/", std::string(":"))->basicCredentials());
    EXPECT_EQ(alone->url(), "http://h:8080/x#top");
    // The request head starts with the path, not a method, and its Host line carries the host
    // without the port.
    EXPECT_EQ(alone->requestText(), "/x#top HTTP/1.0\r\nUser-Agent: Tervane/2.24\r\nHost: h\r\n");
    alone->setCredentials(SimpleString(""));
    EXPECT_FALSE(alone->basicCredentials());
    EXPECT_FALSE(webVigil("h", 80, "/")->basicCredentials());

    // Changing host and path alone is enough to rebuild the request head.
    alone->setHost(std::string("other.test"));
    alone->setPath(std::string("/y"));
    EXPECT_EQ(alone->requestText(), "/y HTTP/1.0\r\nUser-Agent: Tervane/2.24\r\nHost: other.test\r\n");
}

// A check follows redirects to its page: a run of permanent moves from the stored
// address is adopted (a temporary hop ends it), the login stays with the item's
// own server; a circle, a sixth redirect or no address it can fetch fails the
// check and keeps the reference copy.
TEST(WebVigil, RedirectAdoptionTakesWhatTheReplyAnalysisAccepts) {
    ScratchDir dir;
    std::filesystem::create_directory("cache");
    std::mutex mutex;
    std::map<std::string, std::string> site;  // request target -> reply; any other is a page
    LoopbackServer server([&](LoopbackServer::Connection& c) {
        if (!c.readUntil("\r\n\r\n")) return;
        const std::string head = c.unread();
        std::lock_guard<std::mutex> g(mutex);
        // Skips the four characters of "GET " and takes the request target up to the next space;
        // targets not in the table get a plain page with status 200.
        const auto found = site.find(head.substr(4, head.find(' ', 4) - 4));
        c.send(found != site.end() ? found->second : "HTTP/1.0 200 OK\r\n\r\n<html></html>");
    });
    auto moved = [&](const std::string& from, int code, const std::string& to) {
        std::lock_guard<std::mutex> g(mutex);
        // An empty target gives a reply with no Location header.
        site[from] = "HTTP/1.1 " + std::to_string(code) + " Moved\r\n" + (to.empty() ? "" : "Location: " + to + "\r\n") +
                     "\r\n";
    };
    const std::string here = "http://127.0.0.1:" + std::to_string(server.port());
    const std::string other = "http://localhost:" + std::to_string(server.port());
    // From /a, two permanent moves lead to /c on another host name of the same server, then a
    // temporary move leads to /d, which is a page.
    moved("/a", 301, "/b");
    moved("/b", 308, other + "/c");
    moved("/c", 302, "/d");
    moved("/ra", 302, "/rb");
    moved("/rb", 307, "/ra");
    // /n1 to /n6 is a chain of five 303 redirects ending at a page.
    for (int i = 1; i < 6; ++i) moved("/n" + std::to_string(i), 303, "/n" + std::to_string(i + 1));

    auto login = webVigil("127.0.0.1", server.port(), "/a", std::string("u:pw"));
    EXPECT_EQ(check(*login), VigilStatus::NoChange);
    EXPECT_EQ(login->url(), here + "/b");
    // Only the first two requests, to /a and /b on the item's own server, carry the Authorization
    // header, so with a login the adopted address stops at /b, before the move to localhost.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(server.received(i).find("Authorization") != std::string::npos, i < 2);
    auto v = webVigil("127.0.0.1", server.port(), "/a");
    EXPECT_EQ(check(*v), VigilStatus::NoChange);
    // Without a login both permanent moves are adopted, and the 302 from /c ends the adoption, so
    // /d is fetched but not stored.
    EXPECT_EQ(v->url(), other + "/c");
    EXPECT_EQ(v->requestText(), "/c HTTP/1.0\r\nUser-Agent: Tervane/2.24\r\nHost: localhost\r\n");
    EXPECT_EQ(check(*webVigil("127.0.0.1", server.port(), "/n1")), VigilStatus::NoChange);  // five redirects

    const std::string reference = v->cacheFileName();
    // Each case redirects /c again: into the /ra and /rb circle, to /n1 for six redirects in all,
    // to no Location at all, and to an https address.
    const std::tuple<int, std::string, int> problems[] = {
        {302, "/ra", VigilStatus::RedirectLoop},
        {303, "/n1", VigilStatus::TooManyRedirects},
        {301, "", VigilStatus::MovedOutOfReach},
        {301, "https://secure.test/", VigilStatus::MovedOutOfReach},
    };
    for (const auto& [code, to, status] : problems) {
        moved("/c", code, to);
        EXPECT_EQ(check(*v), status) << to;
        // A failed check keeps both the reference copy and the stored address.
        EXPECT_EQ(v->cacheFileName(), reference);
        EXPECT_EQ(v->url(), other + "/c");
    }
    // After the last case, the detail holds the address that could not be fetched.
    EXPECT_EQ(v->statusDetail(), "https://secure.test/");
}
