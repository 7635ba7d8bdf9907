#include "net/tcp_client.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "net/http_reply_stream.h"
#include "platform/files.h"

namespace {

// The reply file: created by the first bytes, kept open for the whole reply.
class ReplyFile {
public:
    // Stored names use a backslash as separator (cache\00000001.mon): the file
    // helpers take them as they are.
    explicit ReplyFile(const char* name) : name_(name ? name : "") {}
    ~ReplyFile() { discard(); }

    bool write(const char* data, size_t n) {
        if (!file_) {
            // A new file: what is there already, or a link, is none of this reply's.
            file_ = createNewFile(name_);
            if (!file_) return failed();
            opened_ = true;
            std::setvbuf(file_, nullptr, _IOFBF, kBufferBytes);
        }
        return std::fwrite(data, 1, n, file_) == n || failed();
    }

    // True when everything written reached the file.
    bool finish() {
        if (!file_) return true;
        const bool ok = std::fclose(file_) == 0;
        file_ = nullptr;
        if (ok) opened_ = false;  // the reply is complete: keep it
        return ok || failed();
    }

    // Closes and removes whatever this request created.
    void discard() {
        if (file_) {
            std::fclose(file_);
            file_ = nullptr;
        }
        if (opened_) removeFile(name_);
        opened_ = false;
    }

private:
    static bool failed() {
        noteReplyFileError(errno);
        return false;
    }
    static constexpr size_t kBufferBytes = 256 * 1024;
    std::string name_;
    FILE* file_ = nullptr;
    bool opened_ = false;
};

thread_local int replyFileError = 0;

}  // namespace

int lastReplyFileError() {
    return replyFileError;
}

void noteReplyFileError(int error) {
    replyFileError = error;
}

TcpPool& gopherPool() {
    static TcpPool& pool = *new TcpPool();
    return pool;
}

TcpPool& webPool() {
    static TcpPool& pool = *new TcpPool(TcpPool::WhenBusy::WaitForIt);
    return pool;
}

TcpClient::TcpClient(const char* host, uint16_t port) : host_(host ? host : ""), port_(port) {
    in_addr ip{};
    if (!resolveIpv4(host_, &ip)) {
        resolved_ = false;
        ip.s_addr = htonl(INADDR_NONE);
    }
    address_ = makeAddress(ip, port_);
}

TcpClient::~TcpClient() = default;

void TcpClient::setAddress(in_addr ip) {
    address_ = makeAddress(ip, port_);
    resolved_ = true;
}

int64_t TcpClient::requestDeadlineMs(int timeOutMs) {
    return std::max<int64_t>(int64_t{4} * timeOutMs, kMinRequestDeadlineMs);
}

int32_t TcpClient::connectSocket(Socket& out, int timeOutMs) const {
    out = openStreamSocket();
    if (!out.valid()) return TcpNoSocket;
    if (!resolved_ || connectWithin(out, address_, timeOutMs) != ConnectOk) {
        out.close();
        return TcpConnectFailed;
    }
    return 0;
}

int32_t TcpClient::request(const char* text, const char* fileName, int timeOut, ReplyEnd end) {
    const SteadyTime deadline = deadlineIn(requestDeadlineMs(timeOut));

    Socket sock;
    if (const int32_t rc = connectSocket(sock, std::min(timeOut, msLeft(deadline)))) return rc;
    if (!sendAll(sock, text ? text : "", timeOut, deadline)) return TcpSendFailed;

    // The reply is whole when the server closes. A reset, or silence for "time
    // out", cuts it short. An HTTP reply is whole as soon as the body its head
    // announces is in, however the connection goes on, and cut short when the
    // connection ends before that; it is stored without interim 1xx heads (so that
    // head is never read as page text) and without the framing of its chunks.
    // Nothing at all before the server's close is an empty reply (no HTTP reply:
    // no file), before anything else none.
    const bool http = end == ReplyEnd::HttpLength;
    ReplyFile file(fileName);
    const size_t chunkBytes = 64 * 1024;
    std::unique_ptr<char[]> chunk(new char[chunkBytes]);
    HttpReplyStream stream(kMaxReplyBytes);
    std::string stored;  // what of the bytes just received is stored
    int64_t received = 0;
    int64_t total = 0;  // bytes stored
    auto store = [&](std::string_view data) {
        if (data.empty()) return true;
        total += static_cast<int64_t>(data.size());
        return file.write(data.data(), data.size());
    };
    for (;;) {
        const int left = msLeft(deadline);
        if (left == 0) return TcpReplyAborted;
        const long n = receiveWithin(sock, chunk.get(), chunkBytes, std::min(timeOut, left));
        if (n == ReceiveTimedOut && left < timeOut) return TcpReplyAborted;
        if (n < 0 && received == 0) return TcpReplyAborted;
        if (n <= 0) {
            if (received == 0) break;  // closed without a byte
            stored.clear();
            if (http ? !stream.wholeAtEnd(n == ReceiveClosed, stored) : n < 0) return TcpReplyAborted;
            if (!store(stored)) return TcpFileFailed;
            break;
        }
        if (received + n > kMaxReplyBytes) return TcpReplyAborted;
        received += n;
        const std::string_view data(chunk.get(), static_cast<size_t>(n));
        if (!http) {
            if (!store(data)) return TcpFileFailed;
            continue;
        }
        stored.clear();
        const HttpReplyStream::Progress progress = stream.take(data, stored);
        if (progress == HttpReplyStream::Progress::Broken) return TcpReplyAborted;
        if (!store(stored)) return TcpFileFailed;
        if (progress == HttpReplyStream::Progress::Whole) break;
    }
    sock.close();
    if (!http && received == 0 && !file.write("", 0)) return TcpFileFailed;
    if (!file.finish()) return TcpFileFailed;
    return static_cast<int32_t>(total);
}

int32_t pooledTcpRequest(TcpPool& pool, const char* host, uint16_t port, const char* text,
                         const char* fileName, ReplyEnd end, int timeOutMs, const EndpointWait* wait) {
    if (!host || !*host || !text || !*text) return 0;
    const auto same = [&](const TcpClient& e) { return e.port() == port && std::strcmp(e.host(), host) == 0; };
    if (TcpPool::Claim endpoint = pool.claim(same, wait)) return endpoint->request(text, fileName, timeOutMs, end);

    // Resolved before the pool is touched: a slow lookup holds up nobody.
    auto fresh = std::make_unique<TcpClient>(host, port);
    if (!fresh->resolved()) return TcpUnresolved;
    if (pool.waitsForBusy()) {
        const TcpPool::Claim endpoint = pool.claimOrAdd(std::move(fresh), same, wait);
        return endpoint->request(text, fileName, timeOutMs, end);
    }
    // Nobody else knows the new endpoint until it is in the pool: no lock needed.
    const int32_t result = fresh->request(text, fileName, timeOutMs, end);
    pool.add(std::move(fresh));
    return result;
}
