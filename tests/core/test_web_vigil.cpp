#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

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
    checkSlots().take(10);
    v.check();
    return v.status();
}

}  // namespace

TEST(WebVigil, CredentialsUrlAndRequestText) {
    auto v = webVigil("www.example.test", 80, "a", std::string("user:pa:ss"));
    EXPECT_STREQ(v->user().text(), "user");
    EXPECT_STREQ(v->password().text(), "pa:ss");
    EXPECT_EQ(v->basicCredentials(), "dXNlcjpwYTpzcw==");
    EXPECT_EQ(v->url(), "http://www.example.test/a");
    EXPECT_EQ(v->ignoreTokens().size(), 2u);

    auto alone = webVigil("h", 8080, "/x#top", std::string("solo"));
    EXPECT_STREQ(alone->user().text(), "solo");
    EXPECT_STREQ(alone->password().text(), "");
    EXPECT_EQ(alone->basicCredentials(), base64Encode("solo:"));  // as it reads back after a save
    EXPECT_FALSE(webVigil("h", 80, "/", std::string(":"))->basicCredentials());
    EXPECT_EQ(alone->url(), "http://h:8080/x#top");
    EXPECT_EQ(alone->requestText(), "/x#top HTTP/1.0\r\nUser-Agent: Tervane/2.24\r\nHost: h\r\n");
    alone->setCredentials(SimpleString(""));
    EXPECT_FALSE(alone->basicCredentials());
    EXPECT_FALSE(webVigil("h", 80, "/")->basicCredentials());

    alone->setHost(std::string("other.test"));
    alone->setPath(std::string("/y"));
    EXPECT_EQ(alone->requestText(), "/y HTTP/1.0\r\nUser-Agent: Tervane/2.24\r\nHost: other.test\r\n");
}

// A check adopts what the reply analysis accepts of a permanent move; the page it
// moved to is asked at once.
TEST(WebVigil, RedirectAdoptionTakesWhatTheReplyAnalysisAccepts) {
    ScratchDir dir;
    std::filesystem::create_directory("cache");
    std::mutex mutex;
    std::string redirect;  // the answer to /dir/page; any other page is a page
    LoopbackServer server([&](LoopbackServer::Connection& c) {
        if (!c.readUntil("\r\n\r\n")) return;
        std::lock_guard<std::mutex> g(mutex);
        c.send(c.unread().rfind("GET /dir/page ", 0) == 0 ? redirect : "HTTP/1.0 200 OK\r\n\r\n<html></html>");
    });
    const std::string port = std::to_string(server.port());
    auto v = webVigil("127.0.0.1", server.port(), "/dir/page");
    auto movedBy = [&](const std::string& reply) {
        {
            std::lock_guard<std::mutex> g(mutex);
            redirect = reply;
        }
        v->setHost(std::string("127.0.0.1"));
        v->setPort(server.port());
        v->setPath(std::string("/dir/page"));
        return check(*v);
    };

    EXPECT_EQ(movedBy("HTTP/1.1 308 Permanent Redirect\r\nLocation: http://localhost:" + port + "/x/y\r\n\r\n"),
              VigilStatus::NoChange);
    EXPECT_EQ(v->host(), "localhost");
    EXPECT_EQ(v->port(), server.port());
    EXPECT_STREQ(v->path().text(), "/x/y");
    EXPECT_EQ(v->requestText(), "/x/y HTTP/1.0\r\nUser-Agent: Tervane/2.24\r\nHost: localhost\r\n");

    // A relative target is taken from the page's folder.
    movedBy("HTTP/1.0 301 Moved Permanently\r\nlocation: next.html\r\n\r\n");
    EXPECT_EQ(v->url(), "http://127.0.0.1:" + port + "/dir/next.html");

    // A move for this request only, and one to another scheme, leave the address.
    movedBy("HTTP/1.0 302 Moved Temporarily\r\nLocation: /moved/here\r\n\r\n");
    EXPECT_EQ(v->url(), "http://127.0.0.1:" + port + "/dir/page");
    EXPECT_EQ(movedBy("HTTP/1.1 301 Moved Permanently\r\nLocation: https://secure.test/\r\n\r\n"),
              VigilStatus::MovedOutOfReach);
    EXPECT_EQ(v->statusDetail(), "https://secure.test/");
    EXPECT_EQ(v->url(), "http://127.0.0.1:" + port + "/dir/page");
}
