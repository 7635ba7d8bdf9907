#include <gtest/gtest.h>

#include "core/url_parse.h"

namespace {

struct Ftp {
    std::optional<std::string> host, path, user, password;
    uint16_t port = 21;
    explicit Ftp(const char* url) { parseFtpUrl(url, host, port, path, user, password); }
};

struct Web {
    std::optional<std::string> host;
    uint16_t port;
    SimpleString path, user, password;
    explicit Web(const char* url, uint16_t preset = 8888) : port(preset) {
        parseHttpUrl(SimpleString(url), host, port, path, user, password);
    }
};

struct Gopher {
    std::optional<std::string> host, selector;
    uint16_t port = 1;
    explicit Gopher(const char* url) { parseGopherUrl(url, host, port, selector); }
};

}  // namespace

TEST(ParseFtpUrl, EveryPart) {
    Ftp u("ftp://joe:secret@ftp.example.org:2121/pub/dir");
    EXPECT_EQ(u.user, "joe");
    EXPECT_EQ(u.password, "secret");
    EXPECT_EQ(u.host, "ftp.example.org");
    EXPECT_EQ(u.port, 2121);
    EXPECT_EQ(u.path, "/pub/dir");
}

TEST(ParseFtpUrl, PartsMissingFromTheUrlStayAsPreset) {
    Ftp hostOnly("ftp://ftp.example.org");
    EXPECT_EQ(hostOnly.host, "ftp.example.org");
    EXPECT_EQ(hostOnly.port, 21);
    EXPECT_FALSE(hostOnly.path);

    Ftp noColon("ftp://joe@ftp.example.org/x");
    EXPECT_EQ(noColon.host, "ftp.example.org");
    EXPECT_FALSE(noColon.user);
    EXPECT_FALSE(noColon.password);

    Ftp atInPath("ftp://ftp.example.org/pub/a@b");
    EXPECT_EQ(atInPath.host, "ftp.example.org");
    EXPECT_EQ(atInPath.path, "/pub/a@b");
    EXPECT_FALSE(atInPath.user);

    Ftp portNoPath("ftp.example.org:2121");
    EXPECT_EQ(portNoPath.host, "ftp.example.org");
    EXPECT_EQ(portNoPath.port, 2121);
    EXPECT_FALSE(portNoPath.path);
}

TEST(ParseFtpUrl, SchemeInAnyCaseAndEmailPassword) {
    Ftp u("FTP://anonymous:me@example.com@Host.org/pub");
    EXPECT_EQ(u.host, "Host.org");
    EXPECT_EQ(u.user, "anonymous");
    EXPECT_EQ(u.password, "me@example.com");
    EXPECT_EQ(u.path, "/pub");
}

TEST(ParseFtpUrl, OnlyANumberFrom1To65535IsAPort) {
    for (const char* url : {"ftp://h:0/d", "ftp://h:65536/d", "ftp://h:/d", "ftp://h:99999999999999999999/d"}) {
        Ftp u(url);
        EXPECT_EQ(u.host, "h") << url;
        EXPECT_EQ(u.port, 21) << url;
        EXPECT_EQ(u.path, "/d") << url;
    }
    EXPECT_EQ(Ftp("ftp://h:65535").port, 65535);
    // A ':' with more than digits after it, or after the first '/', is no port.
    Ftp word("ftp://h:abc/d");
    EXPECT_EQ(word.host, "h:abc");
    EXPECT_EQ(word.port, 21);
    Ftp inPath("ftp://h/a:21/b");
    EXPECT_EQ(inPath.host, "h");
    EXPECT_EQ(inPath.port, 21);
    EXPECT_EQ(inPath.path, "/a:21/b");
}

TEST(ParseHttpUrl, HostOnlyGetsPort80AndRoot) {
    Web u("http://www.example.com");
    EXPECT_EQ(u.host, "www.example.com");
    EXPECT_EQ(u.port, 80);
    EXPECT_STREQ(u.path.text(), "/");
    EXPECT_STREQ(u.user.text(), "");
}

TEST(ParseHttpUrl, PathLeavesCallersPortAndCredentialsAreTaken) {
    Web u("http://www.example.com/a/b.html");
    EXPECT_EQ(u.host, "www.example.com");
    EXPECT_EQ(u.port, 8888);
    EXPECT_STREQ(u.path.text(), "/a/b.html");

    Web cred("http://u:p@www.example.com:8080/x");
    EXPECT_STREQ(cred.user.text(), "u");
    EXPECT_STREQ(cred.password.text(), "p");
    EXPECT_EQ(cred.host, "www.example.com");
    EXPECT_EQ(cred.port, 8080);
    EXPECT_STREQ(cred.path.text(), "/x");

    // A user name alone is a login too; after the '/' an '@' is path.
    EXPECT_EQ(Web("http://u@h/x").host, "h");
    Web late("http://h/x@y:z");
    EXPECT_EQ(late.host, "h");
    EXPECT_STREQ(late.path.text(), "/x@y:z");
    EXPECT_STREQ(late.user.text(), "");
}

TEST(ParseHttpUrl, SchemeInAnyCaseAndStrictPort) {
    Web upper("HTTP://Example.com/x");
    EXPECT_EQ(upper.host, "Example.com");
    EXPECT_STREQ(upper.path.text(), "/x");

    Web bad("http://h:70000/x");
    EXPECT_EQ(bad.host, "h");
    EXPECT_EQ(bad.port, 8888);
    Web badBare("http://h:0");
    EXPECT_EQ(badBare.host, "h");
    EXPECT_EQ(badBare.port, 80);
    Web portBare("h:8080");
    EXPECT_EQ(portBare.host, "h");
    EXPECT_EQ(portBare.port, 8080);
    EXPECT_STREQ(portBare.path.text(), "/");
    EXPECT_EQ(Web("http://h/p:80").port, 8888);
}

TEST(ParseHttpUrl, HostEndsAtPathQueryOrFragment) {
    Web query("http://u:p@127.0.0.1:24111?q=1/a@b");
    EXPECT_EQ(query.host, "127.0.0.1");
    EXPECT_EQ(query.port, 24111);
    EXPECT_STREQ(query.path.text(), "/?q=1/a@b");
    EXPECT_STREQ(Web("http://h#top").path.text(), "/#top");
    EXPECT_EQ(Ftp("ftp://h#1/x").host, "h#1");  // '?' and '#' are common in FTP file names
}

TEST(ParseHttpUrl, ClearsOutputsFirst) {
    std::optional<std::string> host = "old";
    uint16_t port = 1;
    SimpleString path("old"), user("old"), password("old");
    parseHttpUrl(SimpleString("http:///x"), host, port, path, user, password);
    EXPECT_FALSE(host);
    EXPECT_STREQ(path.text(), "/x");
    EXPECT_STREQ(user.text(), "");
    EXPECT_STREQ(password.text(), "");
}

TEST(ParseGopherUrl, SelectorDropsTheItemType) {
    Gopher u("gopher://gopher.example.org/1/pub");
    EXPECT_EQ(u.host, "gopher.example.org");
    EXPECT_EQ(u.port, 70);
    EXPECT_EQ(u.selector, "/pub");
    EXPECT_EQ(Gopher("gopher://h/0about").selector, "about");
    EXPECT_EQ(Gopher("gopher://h/1").selector, "");
    // Escapes are decoded; a '%' without two hex digits stays as it is.
    EXPECT_EQ(Gopher("gopher://h:70/7/v2/vs%09gopher%20words").selector, "/v2/vs\tgopher words");
    EXPECT_EQ(Gopher("gopher://h/0100%25%4a%g1%4").selector, "100%J%g1%4");
}

TEST(ParseGopherUrl, RootAndHostOnly) {
    Gopher root("gopher://h/");
    EXPECT_EQ(root.host, "h");
    EXPECT_FALSE(root.selector);
    Gopher bare("gopher://h");
    EXPECT_EQ(bare.host, "h");
    EXPECT_EQ(bare.port, 70);
    EXPECT_FALSE(bare.selector);
    Gopher withPort("Gopher://u:p@h:7070/1/x");
    EXPECT_EQ(withPort.host, "h");
    EXPECT_EQ(withPort.port, 7070);
    EXPECT_EQ(withPort.selector, "/x");
    // A fragment is no part of a selector, nor a query right after the host; a '?' in a path is.
    for (const char* url : {"gopher://h.example#frag", "gopher://h.example?x", "gopher://h.example:70?x#y"}) {
        EXPECT_EQ(Gopher(url).host, "h.example") << url;
        EXPECT_FALSE(Gopher(url).selector) << url;
    }
    EXPECT_EQ(Gopher("gopher://h/1/a?x#frag").selector, "/a?x");
    EXPECT_EQ(Gopher("gopher://h/1/a%23b").selector, "/a#b");
}

TEST(UrlLine, TheFirstLineWithoutTheBlanksAroundIt) {
    EXPECT_EQ(urlLine(" \thttp://h/a b\f\v\r\nhttp://other/"), "http://h/a b");
    EXPECT_EQ(urlLine("\n http://h/"), "");
}
