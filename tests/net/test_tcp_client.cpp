/*
 * Tests TcpClient requests and the process-wide gopher, web and ftp endpoint pools against
 * loopback servers. A request sends text and stores the reply in a file. It returns the stored
 * byte count or a Tcp* failure constant, and ReplyEnd chooses whether HTTP framing or the server's
 * close ends the reply. Failures are checked to leave no file, and waits are checked to stay
 * within "time out" or the overall deadline. BusyHolder keeps an endpoint or pool lock held on
 * another thread. The pool tests use it to show that a busy endpoint is passed over, or that a
 * call never touches the pool at all.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "net/ftp_client.h"
#include "net/tcp_client.h"
#include "support/lock_probe.h"
#include "support/loopback_server.h"
#include "support/loopback_socket.h"
#include "support/server_process.h"

namespace {

// A minimal HTTP/1.0 request; servers that do not parse it just record it.
const char* const kRequest = "GET /page HTTP/1.0\r\nHost: 127.0.0.1\r\n\r\n";

// timeOut starts at 2000 ms, and setTimeOut lowers it for tests that wait on purpose. replyFile
// gives a path in the per-test temporary directory.
class TcpClientTest : public ::testing::Test {
protected:
    void setTimeOut(int ms) { timeOut = ms; }
    std::string replyFile(const std::string& name = "reply.mon") const { return dir.file(name); }
    // A request through the Web pool.
    int32_t web(const char* host, uint16_t port, const char* text, const std::string& file) const {
        // Web requests always use HttpLength framing, so the HTTP rules apply to what is stored.
        return pooledTcpRequest(webPool(), host, port, text, file.c_str(), ReplyEnd::HttpLength, timeOut);
    }

    TempDir dir;
    int timeOut = 2000;  // "time out" given to every request
};

// Holds an endpoint's lock on another thread, as a running check would.
class BusyHolder {
public:
    // The constructor spins until the thread holds the lock, so the lock is surely held once the
    // object exists. The destructor joins the thread, so the lock is free again once the
    // destructor returns.
    explicit BusyHolder(OwnedMutex* lock) {
        // The lambda captures this, so the object must not move while the thread runs.
        thread_ = std::thread([this, lock] {
            OwnedLock hold(*lock);
            held_ = true;
            while (!release_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        });
        while (!held_) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~BusyHolder() {
        release_ = true;
        thread_.join();
    }

private:
    std::thread thread_;
    // Both flags are atomic because the two threads read and write them without the lock.
    std::atomic<bool> held_{false}, release_{false};
};

}  // namespace

TEST_F(TcpClientTest, SendsRequestAndStoresChunkedReplyWhole) {
    const std::string a(500, 'a'), b(400, 'b'), c(400, 'c');
    LoopbackServer server(LoopbackServer::replyInChunks({a, b, c}, 100));
    TcpClient client("127.0.0.1", server.port());
    ASSERT_TRUE(client.resolved());
    // The three parts, 500 + 400 + 400 = 1300 bytes, arrive in 100-byte chunks, and the count and
    // the file both hold all of them.
    EXPECT_EQ(client.request(kRequest, replyFile().c_str(), timeOut), 1300);
    EXPECT_EQ(readWholeFile(replyFile()), a + b + c);
    server.stop();
    EXPECT_EQ(server.received(0), kRequest);

    // Interim heads, however split, are no part of an HTTP reply; a cut in one is.
    const std::string real = "HTTP/1.0 200 OK\r\n\r\nok";
    // The 100 Continue head is split across three chunks. With the real reply after it, only
    // real's 21 bytes are stored. Ending on a 103 head with no final reply aborts and leaves no
    // file.
    for (const bool cut : {false, true}) {
        LoopbackServer interim(LoopbackServer::replyInChunks(
            {"HTTP/1.1 10", "0 Continue\r\n\r", cut ? "\nHTTP/1.1 103 Hints\r\n" : "\n" + real}, 50));
        TcpClient http("127.0.0.1", interim.port());
        const std::string file = replyFile(cut ? "cut" : "whole");
        EXPECT_EQ(http.request(kRequest, file.c_str(), timeOut, ReplyEnd::HttpLength),
                  cut ? TcpReplyAborted : static_cast<int32_t>(real.size()));
        EXPECT_EQ(pathExists(file) ? readWholeFile(file) : "", cut ? "" : real);
    }
    // Sent in HTTP chunks: without the last chunk, or with a size that is no number, cut short.
    for (const char* body : {"5\r\nhello\r\n", "zz\r\nhello\r\n0\r\n\r\n"}) {
        LoopbackServer chunked(
            LoopbackServer::reply(std::string("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n") + body));
        TcpClient http("127.0.0.1", chunked.port());
        EXPECT_EQ(http.request(kRequest, replyFile("cut").c_str(), timeOut, ReplyEnd::HttpLength), TcpReplyAborted);
    }
}

TEST_F(TcpClientTest, StoredNameWithBackslashLandsInItsFolder) {
    LoopbackServer server(LoopbackServer::reply("cached"));
    TcpClient client("127.0.0.1", server.port());
    ASSERT_TRUE(std::filesystem::create_directory(dir.file("cache")));
    // A backslash in the stored name acts as a folder separator, so the 6 bytes land in
    // cache/00000001.mon.
    EXPECT_EQ(client.request(kRequest, dir.file("cache\\00000001.mon").c_str(), timeOut), 6);
    EXPECT_EQ(readWholeFile(dir.file("cache/00000001.mon")), "cached");
}

TEST_F(TcpClientTest, HostNameResolvesThroughNameService) {
    LoopbackServer server(LoopbackServer::reply("hello"));
    TcpClient client("localhost", server.port());
    ASSERT_TRUE(client.resolved());
    // The name is resolved when the client is built, so address() is set before any request.
    EXPECT_EQ(addressText(client.address()), "127.0.0.1");
    EXPECT_EQ(client.request(kRequest, replyFile().c_str(), timeOut), 5);
}

TEST_F(TcpClientTest, SilentServerAndEarlyCloseGiveZeroAndNoFile) {
    setTimeOut(300);
    LoopbackServer silent(LoopbackServer::silent());
    TcpClient quiet("127.0.0.1", silent.port());
    // With timeOut at 300 ms, a server that never answers aborts the request and leaves no file.
    EXPECT_EQ(quiet.request(kRequest, replyFile().c_str(), timeOut), TcpReplyAborted);
    EXPECT_FALSE(pathExists(replyFile()));

    // A close without a byte: an empty item, kept as an empty file; no HTTP reply.
    LoopbackServer closing(LoopbackServer::reply(""));
    TcpClient closer("127.0.0.1", closing.port());
    // An empty close is no HTTP reply, so HttpLength stores nothing. The default ReplyEnd keeps it
    // as an empty file with a count of 0.
    EXPECT_EQ(closer.request(kRequest, replyFile().c_str(), timeOut, ReplyEnd::HttpLength), 0);
    EXPECT_FALSE(pathExists(replyFile()));
    EXPECT_EQ(closer.request(kRequest, replyFile().c_str(), timeOut), 0);
    EXPECT_TRUE(pathExists(replyFile()));
    EXPECT_EQ(readWholeFile(replyFile()), "");
}

TEST_F(TcpClientTest, RefusedConnectionGivesConnectFailed) {
    const uint16_t port = findFreePort();  // nobody listens there now
    TcpClient client("127.0.0.1", port);
    // The connect is refused at once, and no reply file is created.
    EXPECT_EQ(client.request(kRequest, replyFile().c_str(), timeOut), TcpConnectFailed);
    EXPECT_FALSE(pathExists(replyFile()));
}

TEST_F(TcpClientTest, ConnectThatNeverCompletesIsBoundedByTimeOut) {
    // A listener that accepts nothing: once its queue is full the kernel drops
    // further connection attempts, so they hang until the client gives up.
    Socket listener = listenOnLoopback(0, 0);
    const uint16_t port = localPortOf(listener);
    std::vector<Socket> fillers;
    bool queueFull = false;
    // Up to 16 connects are tried, 200 ms each, until one times out. The fillers are kept so the
    // queue stays full for the client.
    for (int i = 0; i < 16 && !queueFull; ++i) {
        Socket s = openStreamSocket();
        queueFull = connectWithin(s, loopbackAddress(port), 200) == ConnectTimedOut;
        fillers.push_back(std::move(s));
    }
    if (!queueFull) GTEST_SKIP() << "this kernel completes connections past the listen queue";

    setTimeOut(1000);
    TcpClient client("127.0.0.1", port);
    const auto start = std::chrono::steady_clock::now();
    // Even with the connect hanging, the request must give up near its 1000 ms timeOut, well under
    // 5 s.
    EXPECT_EQ(client.request(kRequest, replyFile().c_str(), timeOut), TcpConnectFailed);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST_F(TcpClientTest, PeerThatResetsDuringSendGivesSendFailed) {
    // The reset comes once the request has begun: one at once could beat the end
    // of the client's connect and make it a connect failure.
    LoopbackServer server([](LoopbackServer::Connection& c) {
        // Once any "q" has been read, the server closes with a reset while the client is still
        // sending.
        c.resetOnClose();
        c.readUntil("q");
    });
    TcpClient client("127.0.0.1", server.port());
    // 16 << 20 is 16777216 bytes, so the send is still going when the reset arrives.
    const std::string big(16 << 20, 'q');  // far more than the socket buffers hold
    EXPECT_EQ(client.request(big.c_str(), replyFile().c_str(), timeOut), TcpSendFailed);
}

TEST_F(TcpClientTest, NoDescriptorLeftGivesNoSocket) {
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    TcpClient client("127.0.0.1", 9);
    // Everything but the request is done while descriptors are left: a sanitizer
    // run checks an object's type through a pipe the first time it meets it.
    const std::string file = replyFile();
    const int wait = timeOut;
    // dup returns the lowest free descriptor. If 0 to 5 are open it returns 6, and a soft limit of
    // 6 then allows no new descriptor.
    const int lowest = dup(0);
    ASSERT_GE(lowest, 0);
    close(lowest);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
    const int32_t result = client.request(kRequest, file.c_str(), wait);
    // The limit is restored before the expectation, so the test framework can open files again.
    setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_EQ(result, TcpNoSocket);
}

TEST_F(TcpClientTest, TricklingServerHitsTheOverallDeadline) {
    setTimeOut(1000);  // the deadline is then its ten-second floor
    // The overall deadline has a ten-second floor and grows with the wait: 30000 ms gives 120000
    // ms.
    ASSERT_EQ(TcpClient::requestDeadlineMs(1000), 10000);
    ASSERT_EQ(TcpClient::requestDeadlineMs(30000), 120000);
    // The server sends a little every 200 ms, so no single read times out and only the overall
    // deadline stops the request.
    LoopbackServer server(LoopbackServer::trickle(200));
    TcpClient client("127.0.0.1", server.port());
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(client.request(kRequest, replyFile().c_str(), timeOut), TcpReplyAborted);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(13));
    EXPECT_FALSE(pathExists(replyFile()));
}

TEST_F(TcpClientTest, ReplyUpToTheSizeCapIsStoredAndAnEndlessOneIsNot) {
    const std::string full(static_cast<size_t>(TcpClient::kMaxReplyBytes), 'r');
    LoopbackServer fits(LoopbackServer::reply(full));
    TcpClient whole("127.0.0.1", fits.port());
    // A reply of exactly kMaxReplyBytes is stored whole, and the count returned equals the cap.
    EXPECT_EQ(whole.request(kRequest, replyFile("full").c_str(), timeOut), TcpClient::kMaxReplyBytes);
    EXPECT_EQ(readWholeFile(replyFile("full")).size(), full.size());

    LoopbackServer server(LoopbackServer::endless());
    TcpClient client("127.0.0.1", server.port());
    // An endless reply passes the cap and is aborted, leaving no file.
    EXPECT_EQ(client.request(kRequest, replyFile().c_str(), timeOut), TcpReplyAborted);
    EXPECT_FALSE(pathExists(replyFile()));
}

TEST_F(TcpClientTest, ReplyFileThatCannotBeWrittenIsAFailure) {
    LoopbackServer server(LoopbackServer::reply("some reply"));
    TcpClient client("127.0.0.1", server.port());
    EXPECT_EQ(client.request(kRequest, dir.file("missing/reply.mon").c_str(), timeOut), TcpFileFailed);
    // A directory in the way of the name.
    EXPECT_EQ(client.request(kRequest, dir.path().c_str(), timeOut), TcpFileFailed);
    if (pathExists("/dev/full")) {
        // A 1 MiB reply makes sure writes reach /dev/full, where every write fails.
        LoopbackServer big(LoopbackServer::reply(std::string(1 << 20, 'b')));
        TcpClient toFull("127.0.0.1", big.port());
        EXPECT_EQ(toFull.request(kRequest, "/dev/full", timeOut), TcpFileFailed);
    }
}

TEST_F(TcpClientTest, UnresolvableHostGivesUnresolvedAndNoEndpoint) {
    TcpClient client("no-such-host.invalid", 70);
    EXPECT_FALSE(client.resolved());
    // A client that did not resolve still answers a direct request, with TcpConnectFailed.
    EXPECT_EQ(client.request(kRequest, replyFile().c_str(), timeOut), TcpConnectFailed);

    // Through a pool the same host gives TcpUnresolved, and no endpoint is added.
    EXPECT_EQ(pooledTcpRequest(gopherPool(), "no-such-host.invalid", 70, kRequest, replyFile().c_str(),
                               ReplyEnd::ServerClose, timeOut),
              TcpUnresolved);
    EXPECT_EQ(gopherPool().size(), 0u);
}

TEST_F(TcpClientTest, EmptyHostOrTextTouchesNoPool) {
    // With the pool lock held elsewhere, touching the pool would hang.
    BusyHolder busy(webPool().lock());
    EXPECT_EQ(web("", 80, kRequest, replyFile()), 0);
    EXPECT_EQ(web("127.0.0.1", 80, "", replyFile()), 0);
}

TEST_F(TcpClientTest, PoolReusesFreeEndpointsAndAddsOneForABusyOrOtherHost) {
    LoopbackServer server(LoopbackServer::reply("0123456789", "\r\n"));
    auto gopher = [&](const char* host) {
        std::filesystem::remove(replyFile());
        return pooledTcpRequest(gopherPool(), host, server.port(), "sel\r\n", replyFile().c_str(),
                                ReplyEnd::ServerClose, timeOut);
    };
    // Two calls in a row reuse the same endpoint, which is free again after each.
    EXPECT_EQ(gopher("127.0.0.1"), 10);
    EXPECT_EQ(gopher("127.0.0.1"), 10);
    ASSERT_EQ(gopherPool().size(), 1u);
    TcpClient* first = gopherPool().endpoints()[0];
    EXPECT_TRUE(lockFree(*first->lock()));

    {
        BusyHolder busy(first->lock());
        // While the first endpoint is held, the pool adds a second endpoint instead of waiting.
        EXPECT_EQ(gopher("127.0.0.1"), 10);  // passes the busy one over, never waits
    }
    ASSERT_EQ(gopherPool().size(), 2u);

    // The host is compared exactly: another spelling is another endpoint, and the
    // endpoints tried on the way are left free.
    EXPECT_EQ(gopher("localhost"), 10);
    ASSERT_EQ(gopherPool().size(), 3u);
    for (TcpClient* e : gopherPool().endpoints()) EXPECT_TRUE(lockFree(*e->lock()));
    // The new endpoint is appended at index 2 and keeps the host's spelling.
    EXPECT_STREQ(gopherPool().endpoints()[2]->host(), "localhost");
    EXPECT_EQ(webPool().size(), 0u);
}

TEST_F(TcpClientTest, ConcurrentGopherRequestsUseTwoEndpoints) {
    // Each reply comes after 400 ms, so the two threads' requests overlap.
    LoopbackServer server(LoopbackServer::replyAfter(400, "done", "\r\n"));
    auto run = [&](const std::string& file, int32_t* result) {
        *result = pooledTcpRequest(gopherPool(), "127.0.0.1", server.port(), "x\r\n", file.c_str(),
                                   ReplyEnd::ServerClose, timeOut);
    };
    int32_t r1 = 0, r2 = 0;
    std::thread t1(run, replyFile("1"), &r1), t2(run, replyFile("2"), &r2);
    t1.join();
    t2.join();
    // Both get the 4 bytes of "done". The server saw two connections at once, and the gopher pool
    // grew to two endpoints.
    EXPECT_EQ(r1, 4);
    EXPECT_EQ(r2, 4);
    EXPECT_EQ(server.maxConcurrent(), 2);
    EXPECT_EQ(gopherPool().size(), 2u);
}

TEST_F(TcpClientTest, RequestsOnAReusedWebEndpointRunOneAtATime) {
    LoopbackServer server(LoopbackServer::replyAfter(300, "HTTP/1.0 200 OK\r\n\r\n"));
    // The first web request creates the pool's only endpoint, which the three threads then share.
    ASSERT_GT(web("127.0.0.1", server.port(), kRequest, replyFile("0")), 0);
    ASSERT_EQ(webPool().size(), 1u);

    std::vector<std::thread> threads;
    std::atomic<int> stored{0};
    for (int i = 1; i <= 3; ++i) {
        threads.emplace_back([&, i] {
            if (web("127.0.0.1", server.port(), kRequest, replyFile(std::to_string(i))) > 0)
                ++stored;
        });
    }
    for (std::thread& t : threads) t.join();
    // All three succeed, yet the server never sees two at once and the pool stays at one endpoint,
    // so web requests wait for the busy endpoint.
    EXPECT_EQ(stored, 3);
    EXPECT_EQ(server.maxConcurrent(), 1);
    EXPECT_EQ(webPool().size(), 1u);
}

TEST_F(TcpClientTest, FailedRequestOnReusedWebEndpointLeavesItFree) {
    uint16_t port = 0;
    {
        LoopbackServer server(LoopbackServer::reply("ok"));
        // The server is gone once its scope closes, so nothing listens on the port for the second
        // request.
        port = server.port();
        ASSERT_EQ(web("127.0.0.1", port, kRequest, replyFile()), 2);
    }
    // The reused endpoint's connect fails, and afterwards both the endpoint lock and the pool lock
    // must be free.
    EXPECT_EQ(web("127.0.0.1", port, kRequest, replyFile("x")), TcpConnectFailed);
    ASSERT_EQ(webPool().size(), 1u);
    EXPECT_TRUE(lockFree(*webPool().endpoints()[0]->lock()));
    EXPECT_TRUE(lockFree(*webPool().lock()));
}

TEST(TcpClientPools, ProcessLocksExistAndAreDistinct) {
    // Each pool has its own lock, and all three must exist and differ.
    OwnedMutex* const all[] = {gopherPool().lock(), webPool().lock(), ftpPool().lock()};
    for (size_t i = 0; i < std::size(all); ++i) {
        ASSERT_NE(all[i], nullptr);
        for (size_t j = i + 1; j < std::size(all); ++j) EXPECT_NE(all[i], all[j]);
    }
    // A zero-wait lock returns 0, and unlock returns 1.
    EXPECT_EQ(gopherPool().lock()->lock(0), 0);
    EXPECT_EQ(gopherPool().lock()->unlock(), 1);
}
