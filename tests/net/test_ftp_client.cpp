/*
 * Tests the FTP client's directory listing against scripted loopback servers. Each script pairs an
 * expected command with a canned reply, and may add an action that runs after the reply; listVia
 * then drives one listDirectory call. Actions that stand for the data side connect to the address
 * the client announced, through sendData or listStep. This lets the tests check which peers the
 * client's data listener accepts. After each call the tests check the result code, the exact bytes
 * the server received on the control connection, and whether "listing.lst" exists or what it
 * holds. The last test runs pooledFtpRequest and checks how ftpPool keeps sessions.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/ftp_client.h"
#include "platform/files.h"
#include "support/ftp_script.h"
#include "support/loopback_server.h"
#include "support/loopback_socket.h"
#include "support/scratch_dir.h"
#include "support/server_process.h"

namespace {

// Connects to the client's data port (from source, when given) and sends bytes.
bool sendData(const sockaddr_in& to, const std::string& bytes, const char* source = nullptr) {
    // Opens a fresh socket per call. With a source, it binds to that address on port 0, so the
    // kernel picks the port, and the connection appears to come from another host such as
    // 127.0.0.2. It returns false if the bind, the 2000 ms connect or the send fails.
    Socket s = openStreamSocket();
    if (source) {
        in_addr ip{};
        inet_pton(AF_INET, source, &ip);
        const sockaddr_in from = makeAddress(ip, 0);
        if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&from), sizeof from) != 0) return false;
    }
    if (connectWithin(s, to, 2000) != ConnectOk) return false;
    return sendAll(s, bytes, 2000);
}

// LIST answered with 150, the listing on the data connection, then the final reply.
Step listStep(const std::string& listing, const std::string& finalReply = "226 done\r\n") {
    // The listing is sent and its connection closed before the final reply goes out, so the client
    // has the whole data stream before it reads 226 or the given reply. The lambda holds its own
    // copies of both strings, so the step outlives the arguments.
    return {"LIST", "150 here it comes\r\n", [listing, finalReply](Connection& c, const sockaddr_in& to) {
                sendData(to, listing);
                c.send(finalReply);
            }};
}

// "time out" of the clients.
constexpr int kTimeOutMs = 1000;

// Each test gets a scratch directory from the fixture; the tests name files relative to it.
class FtpClientTest : public ::testing::Test {
protected:
    ScratchDir dir_;
};

// Builds a new client per call, so each call opens its own control connection. The result is
// listDirectory's: an FTP reply code (226 on success, or the refusing code), 421 for a lost
// session, -1, or a Tcp* failure constant.
int32_t listVia(const LoopbackServer& server, const std::string& path, const std::string& user = "watcher",
                const std::string& password = "secret") {
    FtpClient client("127.0.0.1", server.port(), user, password);
    // Removing the file first keeps a file left by an earlier loop pass from passing the read or
    // pathExists checks.
    std::remove("listing.lst");  // a listing goes into a new file, as a check names one
    return client.listDirectory(path, "listing.lst", kTimeOutMs);
}

}  // namespace

// Covers the full path: a multi-line greeting and PASS reply, CWD then PWD, PORT, LIST and quit.
// The listing must be stored byte for byte, and the data listener must accept nothing on
// 127.0.0.2.
TEST_F(FtpClientTest, OneListingWireBytesAndFile) {
    std::string portLine;
    bool reachableElsewhere = true;
    // The length of 9 keeps the embedded NUL; a constructor taking only a char pointer would stop
    // at it. Binary bytes must reach the file unchanged.
    const std::string data = kListing + std::string("bin\0ary\r\n", 9);
    LoopbackServer server(ftpScript(
        // Inside a multi-line reply a line may begin with another code: only
        // "220 " ends it.
        "220-Welcome\r\n text without a code\r\n230 not the end\r\n220 ready\r\n",
        {{"USER", "331 password please\r\n"},
         {"PASS", "230-logged in\r\n230 go ahead\r\n"},
         {"CWD", "250 ok\r\n"},
         {"PWD", "257 \"/pub\"\r\n"},
         {"PORT", "200 ok\r\n",
          [&](Connection&, const sockaddr_in& to) {
              // The data port listens on the control connection's address only.
              sockaddr_in other = to;
              inet_pton(AF_INET, "127.0.0.2", &other.sin_addr);
              Socket s = openStreamSocket();
              reachableElsewhere = connectWithin(s, other, 1000) == ConnectOk;
          }},
         listStep(data),
         {"quit", "221 bye\r\n"}}));

    EXPECT_EQ(listVia(server, "/pub"), 226);
    server.stop();
    EXPECT_EQ(ScratchDir::read("listing.lst"), data);
    EXPECT_FALSE(reachableElsewhere);

    // received(0) is the text of the server's first connection, which is the control connection.
    const std::string wire = server.received(0);
    const size_t port = wire.find("PORT ");
    ASSERT_NE(port, std::string::npos);
    // Takes the text from "PORT " up to, but not including, its CRLF.
    const std::string line = wire.substr(port, wire.find("\r\n", port) - port);
    sockaddr_in announced{};
    unsigned n[6];
    // parsePort fills announced, plus the six numbers of the PORT argument in n.
    ASSERT_TRUE(parsePort(line, &announced, n)) << line;
    EXPECT_EQ(addressText(announced), "127.0.0.1");
    // The PORT line is checked only through announced, since its port number changes from run to
    // run; every other byte of the session is fixed.
    EXPECT_EQ(wire, "USER watcher\r\nPASS secret\r\nCWD /pub\r\nPWD\r\n" + line + "\r\nLIST\r\nquit\r\n");
}

TEST_F(FtpClientTest, RootListsWithoutDirectoryChangeAndUser230SkipsPass) {
    // Both "/" and "" name the root, so no CWD is sent. USER is answered 230 at once, so PASS must
    // be skipped.
    for (const std::string path : {"/", ""}) {
        // NUL bytes in a reply are dropped, not taken for its end.
        LoopbackServer server(ftpScript("220 ready\r\n", {{"USER", std::string("23\0" "0 in\r\n", 9)},
                                                          {"PWD", "257 \"/\"\r\n"},
                                                          {"PORT", "200 ok\r\n"},
                                                          listStep(kListing),
                                                          {"quit", "221 bye\r\n"}}));
        EXPECT_EQ(listVia(server, path, "anonymous", "guest@localhost"), 226);
        server.stop();
        const std::string wire = server.received(0);
        EXPECT_EQ(wire.find("CWD"), std::string::npos) << wire;
        EXPECT_EQ(wire.find("PASS"), std::string::npos) << wire;
        EXPECT_EQ(ScratchDir::read("listing.lst"), kListing);
    }
}

// The tail shared by both cases refuses PWD with 500, so the client must go on to XPWD.
TEST_F(FtpClientTest, DirectoryChangeFallsBackToXcwdOrRepeatsCwd) {
    const std::vector<Step> tail = {{"PWD", "500 what?\r\n"},
                                    {"XPWD", "257 \"/pub\"\r\n"},
                                    {"PORT", "200 ok\r\n"},
                                    listStep(kListing),
                                    {"quit", "221 bye\r\n"}};
    // Takes head by value and appends the shared tail, so each case gets its own full script.
    auto with = [&](std::vector<Step> head) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // Unknown CWD (500): XCWD; another refusal: the same CWD once more.
    const std::vector<std::pair<Step, std::string>> seconds = {
        {{"XCWD", "250 ok\r\n"}, "CWD /pub\r\nXCWD /pub\r\nPWD\r\nXPWD\r\n"},
        {{"CWD", "250 ok\r\n"}, "CWD /pub\r\nCWD /pub\r\nPWD\r\nXPWD\r\n"},
    };
    // Each case picks the first CWD reply from the second step it expects. A 500 leads to XCWD,
    // and a 550 leads to the same CWD once more. The wire text is only searched for, because PORT
    // varies.
    for (const auto& [second, wire] : seconds) {
        const std::string first = second.expect == "XCWD" ? "500 unknown\r\n" : "550 not yet\r\n";
        LoopbackServer server(ftpScript(
            "220 ready\r\n", with({{"USER", "331 pw\r\n"}, {"PASS", "230 in\r\n"}, {"CWD", first}, second})));
        EXPECT_EQ(listVia(server, "/pub"), 226);
        server.stop();
        EXPECT_NE(server.received(0).find(wire), std::string::npos) << server.received(0);
    }
    {
        // Both CWD attempts are refused, so the result is 550. No PWD, PORT or LIST is sent, but
        // quit still is, unlike after a lost connection.
        LoopbackServer server(ftpScript("220 ready\r\n", {{"USER", "331 pw\r\n"},
                                                          {"PASS", "230 in\r\n"},
                                                          {"CWD", "550 no such directory\r\n"},
                                                          {"CWD", "550 still none\r\n"},
                                                          {"quit", "221 bye\r\n"}}));
        EXPECT_EQ(listVia(server, "/pub"), 550);
        server.stop();
        EXPECT_EQ(server.received(0), "USER watcher\r\nPASS secret\r\nCWD /pub\r\nCWD /pub\r\nquit\r\n");
    }
}

// Whatever the refusal, no listing file may be left behind. In the "user" case, PASS must not be
// sent at all.
TEST_F(FtpClientTest, RefusalsGiveTheirCodeAndLeaveNoFile) {
    struct Case {
        const char* name;
        std::string greeting;
        std::vector<Step> steps;
        int32_t result;
    };
    // The shared login ends at PWD. after() appends the case's steps and a closing quit.
    const std::vector<Step> login = {{"USER", "331 pw\r\n"}, {"PASS", "230 in\r\n"}, {"PWD", "257 \"/\"\r\n"}};
    auto after = [&](std::vector<Step> more) {
        std::vector<Step> all = login;
        all.insert(all.end(), more.begin(), more.end());
        all.emplace_back("quit", "221 bye\r\n");
        return all;
    };
    // A 421 greeting is returned as it stands, while another non-2xx greeting such as 332 gives
    // -1. A LIST answered 226 without a 150 also gives -1. A 426 after the listing arrived returns
    // 426 and still leaves no file, so the file is kept only on full success.
    const std::vector<Case> cases = {
        {"greeting", "421 too many users\r\n", {}, 421},
        {"greeting not 2xx", "332 odd\r\n", {}, -1},
        {"user", "220 ready\r\n", {{"USER", "530 not you\r\n"}}, 530},
        {"password", "220 ready\r\n", {{"USER", "331 pw\r\n"}, {"PASS", "530 wrong\r\n"}}, 530},
        {"list", "220 ready\r\n", after({{"PORT", "200 ok\r\n"}, {"LIST", "550 no access\r\n"}}), 550},
        {"list 2xx", "220 ready\r\n", after({{"PORT", "200 ok\r\n"}, {"LIST", "226 nothing\r\n"}}), -1},
        {"final reply", "220 ready\r\n", after({{"PORT", "200 ok\r\n"}, listStep(kListing, "426 aborted\r\n")}),
         426},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(ftpScript(c.greeting, c.steps));
        EXPECT_EQ(listVia(server, "/"), c.result);
        server.stop();
        EXPECT_FALSE(pathExists("listing.lst"));
        if (std::string(c.name) == "user") {
            EXPECT_EQ(server.received(0).find("PASS"), std::string::npos);
        }
    }
}

// A control connection lost at any point gives 421, sends no quit and leaves no file.
TEST_F(FtpClientTest, LostConnectionsGive421AndNoFile) {
    {
        // The server hangs up while the answer to USER is awaited.
        LoopbackServer server([](Connection& c) {
            std::string line;
            // The server reads the USER line, then closes with a reset, so the client fails while
            // it waits for the reply.
            if (c.send("220 ready\r\n") && c.readLine(line)) c.resetOnClose();
        });
        EXPECT_EQ(listVia(server, "/"), 421);
        server.stop();
        // A lost session gets no "quit".
        EXPECT_EQ(server.received(0), "USER watcher\r\n");
    }
    {
        // Part of the listing, then the control connection drops.
        LoopbackServer server([](Connection& c) {
            std::string line;
            sockaddr_in to{};
            unsigned n[6];
            c.send("220 ready\r\n");
            // A hand-written server answers PORT, USER with 230, and PWD. On LIST it sends 150 and
            // the first 30 bytes of the listing, then resets the control connection; the partial
            // listing must not be kept.
            while (c.readLine(line)) {
                if (parsePort(line, &to, n)) c.send("200 ok\r\n");
                if (line == "USER watcher") c.send("230 in\r\n");
                if (line == "PWD") c.send("257 \"/\"\r\n");
                if (line == "LIST") {
                    c.send("150 here\r\n");
                    sendData(to, kListing.substr(0, 30));
                    c.resetOnClose();
                    return;
                }
            }
        });
        EXPECT_EQ(listVia(server, "/"), 421);
        server.stop();
        EXPECT_FALSE(pathExists("listing.lst"));
    }
    {
        // A reply that never ends is lost after "time out".
        LoopbackServer server(ftpScript("220 ready\r\n", {{"USER", "331 pw\r\n"}, {"PASS", "230-still"}}));
        EXPECT_EQ(listVia(server, "/"), 421);
    }
}

// The data connection is accepted only from the control peer's address and only within "time out".
// If PORT is refused, passive mode must use the control address.
TEST_F(FtpClientTest, DataConnectionOnlyFromTheServerAndWithinTimeOut) {
    {
        // A stranger's forged listing is refused; the server's own is taken.
        LoopbackServer server(ftpScript(
            "220 ready\r\n",
            {{"USER", "230 in\r\n"},
             {"PWD", "257 \"/\"\r\n"},
             {"PORT", "200 ok\r\n"},
             {"LIST", "150 here\r\n", [](Connection& c, const sockaddr_in& to) {
                  sendData(to, "-rw-r--r-- 1 x x 1 Jan 01 2020 forged\r\n", "127.0.0.2");
                  sendData(to, kListing);
                  c.send("226 done\r\n");
              }},
             {"quit", "221 bye\r\n"}}));
        EXPECT_EQ(listVia(server, "/"), 226);
        EXPECT_EQ(ScratchDir::read("listing.lst"), kListing);
        std::remove("listing.lst");
    }
    {
        // Only a stranger connects: nothing is stored once "time out" has passed.
        LoopbackServer server(ftpScript(
            "220 ready\r\n", {{"USER", "230 in\r\n"},
                              {"PWD", "257 \"/\"\r\n"},
                              {"PORT", "200 ok\r\n"},
                              {"LIST", "150 here\r\n",
                               [](Connection&, const sockaddr_in& to) {
                                   sendData(to, "-rw-r--r-- 1 x x 1 Jan 01 2020 forged\r\n", "127.0.0.2");
                               }},
                              {"quit", "221 bye\r\n"}}));
        // With no connection from the server itself, the call returns -1, stores nothing and still
        // ends the session with quit.
        EXPECT_EQ(listVia(server, "/"), -1);
        server.stop();
        EXPECT_FALSE(pathExists("listing.lst"));
        EXPECT_NE(server.received(0).find("quit\r\n"), std::string::npos);
    }
    {
        // PORT refused: passive, to the server's own address whatever the reply names.
        Socket listener = listenOnLoopback(0, 1);
        sockaddr_in at{};
        ASSERT_TRUE(localAddressOf(listener, &at));
        const unsigned port = ntohs(at.sin_port);
        const std::string pasv = "227 Passive (10,0,0,9," + std::to_string(port >> 8) + "," +
                                 std::to_string(port & 255) + ")\r\n";
        auto list = [&listener](Connection& c, const sockaddr_in&) {
            // acceptWithin waits up to 2000 ms for the client's passive connection, then sends the
            // listing on it.
            sendAll(acceptWithin(listener, 2000), kListing, 2000);
            c.send("226 done\r\n");
        };
        LoopbackServer server(ftpScript("220 ready\r\n", {{"USER", "230 in\r\n"}, {"PWD", "257 \"/\"\r\n"},
                                                          {"PORT", "500 active off\r\n"}, {"PASV", pasv},
                                                          {"LIST", "150 here\r\n", list}, {"quit", "221 bye\r\n"}}));
        EXPECT_EQ(listVia(server, "/"), 226);
        EXPECT_EQ(ScratchDir::read("listing.lst"), kListing);
    }
}

TEST_F(FtpClientTest, ListingThatCannotBeStoredWholeIsAFailure) {
    auto script = [] {
        return ftpScript("220 ready\r\n", {{"USER", "230 in\r\n"},
                                            {"PWD", "257 \"/\"\r\n"},
                                            {"PORT", "200 ok\r\n"},
                                            listStep(kListing),
                                            {"quit", "221 bye\r\n"}});
    };
    {
        LoopbackServer server(script());
        FtpClient client("127.0.0.1", server.port(), "u", "p");
        // The folder is missing, so opening the file fails. The result is TcpFileFailed, and the
        // errno is kept as ENOENT.
        EXPECT_EQ(client.listDirectory("/", "missing-folder/listing.lst", kTimeOutMs), TcpFileFailed);
        EXPECT_EQ(lastReplyFileError(), ENOENT);
    }
    {
        // Files of this process may not grow past 40 bytes: the listing is cut short.
        std::signal(SIGXFSZ, SIG_IGN);
        // Both the soft and the hard limit are 40 bytes, and kListing is longer, so the write
        // cannot finish.
        rlimit small{40, 40};
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        LoopbackServer server(script());
        // The short write is a failure with EFBIG, and the partly written file is removed.
        EXPECT_EQ(listVia(server, "/"), TcpFileFailed);
        EXPECT_EQ(lastReplyFileError(), EFBIG);
        EXPECT_FALSE(pathExists("listing.lst"));
    }
}

// After a 120 greeting of this form, a bare CR ends each reply line, as every later reply in this
// script shows.
TEST_F(FtpClientTest, ExosGreetingLetsCarriageReturnsEndLines) {
    LoopbackServer server(ftpScript("120 (EXOS version 3) wait\r\n220 ready\r",
                                    {{"USER", "331 pw\r"},
                                     {"PASS", "230 in\r"},
                                     {"PWD", "257 \"/\"\r"},
                                     {"PORT", "200 ok\r"},
                                     listStep(kListing, "226 done\r"),
                                     {"quit", "221 bye\r"}}));
    EXPECT_EQ(listVia(server, "/"), 226);
    server.stop();
    EXPECT_EQ(ScratchDir::read("listing.lst"), kListing);
}

// Values holding CR, LF, NUL or another control byte give -1 before any connect, so the silent
// server counts no connection. The NUL path is built with a length of 6 to keep the NUL in.
TEST_F(FtpClientTest, LineBreaksInCommandValuesAreRefusedBeforeConnecting) {
    LoopbackServer server(LoopbackServer::silent());
    EXPECT_EQ(listVia(server, "/", "watcher\r\nDELE x"), -1);
    EXPECT_EQ(listVia(server, "/", "watcher", "secret\nx"), -1);
    EXPECT_EQ(listVia(server, std::string("/pub\0x", 6)), -1);
    EXPECT_EQ(listVia(server, "/pub\rRMD /"), -1);
    EXPECT_EQ(listVia(server, "/", "watcher", "secret\x1b"), -1);
    server.stop();
    EXPECT_EQ(server.connections(), 0);
}

// Nothing listens on the free port, so the direct client returns -1. The reserved .invalid name
// cannot resolve, so the pooled call returns TcpUnresolved.
TEST_F(FtpClientTest, NoServerAndUnresolvableHost) {
    const uint16_t port = findFreePort();
    FtpClient client("127.0.0.1", port, "u", "p");
    EXPECT_EQ(client.listDirectory("/", "listing.lst", kTimeOutMs), -1);
    EXPECT_EQ(pooledFtpRequest("nowhere.invalid", 21, "u", "p", "/", "listing.lst", kTimeOutMs),
              TcpUnresolved);
    EXPECT_FALSE(pathExists("listing.lst"));
}

TEST_F(FtpClientTest, PoolKeepsOneSessionPerHostPortAndCredentials) {
    LoopbackServer server(ftpScript("220 ready\r\n", {{"USER", "230 in\r\n"},
                                                      {"PWD", "257 \"/\"\r\n"},
                                                      {"PORT", "200 ok\r\n"},
                                                      listStep(kListing),
                                                      {"quit", "221 bye\r\n"}}));
    // The first two calls share host, port and credentials, so they reuse one session; user "b"
    // needs a second session, so the pool ends with two.
    EXPECT_EQ(pooledFtpRequest("127.0.0.1", server.port(), "a", "p", "/", "1.lst", kTimeOutMs), 226);
    EXPECT_EQ(pooledFtpRequest("127.0.0.1", server.port(), "a", "p", "/", "2.lst", kTimeOutMs), 226);
    EXPECT_EQ(pooledFtpRequest("127.0.0.1", server.port(), "b", "p", "/", "3.lst", kTimeOutMs), 226);
    EXPECT_EQ(ftpPool().size(), 2u);
    // Every session is free again.
    for (FtpClient* s : ftpPool().endpoints()) {
        // Each session lock must be taken at once with a zero wait; it is then released so that
        // the check leaves it free.
        EXPECT_EQ(s->lock()->lock(0), 0);
        s->lock()->unlock();
    }
}
