/*
 * Wraps POSIX IPv4 stream sockets, all nonblocking and close-on-exec, with every wait done by poll
 * and bounded in milliseconds. Socket owns one descriptor. deadlineIn and msLeft turn a time-out
 * into a steady-clock deadline and back, so a loop that is retried after EINTR or EAGAIN waits
 * only the time that is left. connectWithin, sendAll, receiveWithin and acceptWithin each try
 * their call first and poll only when it would block. SocketLineReader keeps the bytes received
 * past a line for its next call.
 */
#include "platform/net_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

#include "platform/ascii_text.h"

// The self-move check matters: close() followed by release() on the same object would close the
// descriptor and leave -1.
Socket& Socket::operator=(Socket&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = other.release();
    }
    return *this;
}

void Socket::close() {
    if (fd_ >= 0) {
        ::close(fd_);  // never retried after EINTR: the descriptor is gone either way
        fd_ = -1;
    }
}

// The caller now owns the descriptor; the emptied Socket's close does nothing.
int Socket::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// A negative ms is held at 0, so it gives a deadline that has already passed.
SteadyTime deadlineIn(int64_t ms) {
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max<int64_t>(ms, 0));
}

// SteadyTime::max() stands for no deadline and is not subtracted from. Time left is truncated, so
// 1500.7 ms gives 1500; a deadline already passed gives 0.
int msLeft(SteadyTime deadline) {
    if (deadline == SteadyTime::max()) return INT_MAX;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          deadline - std::chrono::steady_clock::now())
                          .count();
    if (left <= 0) return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

namespace {

// poll on one descriptor, retried after signals with the time that is left.
int pollOne(int fd, short events, int timeoutMs, short* revents) {
    // A negative time-out makes poll wait without limit. Otherwise, after a signal the wait
    // resumes with what is left: 5000 ms interrupted at 2000 waits about 3000 more.
    const SteadyTime until = deadlineIn(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        pollfd p{fd, events, 0};
        const int rc = ::poll(&p, 1, timeoutMs < 0 ? -1 : msLeft(until));
        if (rc < 0 && errno == EINTR) continue;
        if (rc > 0 && revents) *revents = p.revents;
        return rc;
    }
}

// 1 when the descriptor is readable (or the peer closed), 0 when the wait ran out,
// -1 when poll failed.
int waitReadable(int fd, int timeoutMs) {
    // Any event counts as readable, a hang-up or an error too; the recv that follows reports the
    // close or the error.
    short revents = 0;
    const int rc = pollOne(fd, POLLIN, timeoutMs, &revents);
    if (rc < 0) return -1;
    return rc > 0 ? 1 : 0;
}

}  // namespace

// A dotted address is taken as it stands, without a lookup. From a lookup, the first IPv4 address
// in the list is used.
bool resolveIpv4(const std::string& host, in_addr* out) {
    if (host.empty()) return false;
    in_addr ip{};
    if (inet_pton(AF_INET, host.c_str(), &ip) == 1) {
        *out = ip;
        return true;
    }
    // Reserved for names that must never resolve; asking a name server is pointless.
    std::string name = host;
    // The root dot is stripped so that "host.invalid." matches just as "host.invalid" does.
    if (!name.empty() && name.back() == '.') name.pop_back();
    if (name == "invalid" || endsWithNoCase(name, ".invalid")) return false;

    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* list = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &list) != 0 || !list) return false;
    bool found = false;
    for (addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr) {
            *out = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(list);
    return found;
}

sockaddr_in makeAddress(in_addr ip, uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr = ip;
    return a;
}

Socket openStreamSocket() {
    return Socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
}

// On a nonblocking socket connect usually reports EINPROGRESS. Becoming writable means the attempt
// has finished, and SO_ERROR then tells whether it succeeded or was refused.
ConnectResult connectWithin(const Socket& socket, const sockaddr_in& address, int timeoutMs) {
    if (!socket.valid()) return ConnectFailed;
    const int rc = ::connect(socket.fd(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc == 0) return ConnectOk;
    // After EINTR the connection goes on in the background, as after EINPROGRESS.
    if (errno != EINPROGRESS && errno != EINTR) return ConnectFailed;
    short revents = 0;
    const int ready = pollOne(socket.fd(), POLLOUT, timeoutMs, &revents);
    if (ready == 0) return ConnectTimedOut;
    if (ready < 0) return ConnectFailed;
    int error = 0;
    socklen_t len = sizeof error;
    if (getsockopt(socket.fd(), SOL_SOCKET, SO_ERROR, &error, &len) != 0 || error != 0)
        return ConnectFailed;
    return ConnectOk;
}

// MSG_NOSIGNAL turns a send to a closed peer into an EPIPE failure rather than SIGPIPE. A send
// that returns 0 falls through to failure.
bool sendAll(const Socket& socket, const void* data, size_t length, int waitMs, SteadyTime deadline) {
    if (!socket.valid()) return false;
    const char* p = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t n = ::send(socket.fd(), p, length, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            length -= static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // waitMs bounds each stall and deadline bounds the whole send: with waitMs 30000 and
            // the deadline 4000 ms away, the wait is at most 4000.
            const int wait = std::min(waitMs, msLeft(deadline));
            short revents = 0;
            if (wait <= 0 || pollOne(socket.fd(), POLLOUT, wait, &revents) <= 0) return false;
            if (revents & (POLLERR | POLLNVAL)) return false;
            continue;
        }
        return false;
    }
    return true;
}

// The deadline is fixed on entry, so retries after EINTR or a wakeup with no data do not stretch
// the wait. A positive result is the byte count; ReceiveClosed means an orderly close.
long receiveWithin(const Socket& socket, void* buffer, size_t length, int timeoutMs, int flags) {
    if (!socket.valid()) return ReceiveFailed;
    const SteadyTime until = deadlineIn(timeoutMs);
    for (;;) {
        const ssize_t n = ::recv(socket.fd(), buffer, length, flags);
        if (n > 0) return static_cast<long>(n);
        if (n == 0) return ReceiveClosed;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return ReceiveFailed;
        const int left = msLeft(until);
        if (left <= 0) return ReceiveTimedOut;
        const int ready = waitReadable(socket.fd(), left);
        if (ready == 0) return ReceiveTimedOut;
        if (ready < 0) return ReceiveFailed;
    }
}

Socket listenOn(const sockaddr_in& local, int backlog) {
    Socket s = openStreamSocket();
    if (!s.valid()) return s;
    const int one = 1;
    // SO_REUSEADDR lets the port be bound again while earlier connections on it linger in
    // TIME_WAIT.
    setsockopt(s.fd(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(s.fd(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::listen(s.fd(), backlog) != 0)
        return Socket();
    return s;
}

bool localAddressOf(const Socket& socket, sockaddr_in* out) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (!socket.valid() || getsockname(socket.fd(), reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return false;
    *out = a;
    return true;
}

// Accepted sockets are made nonblocking and close-on-exec like the others; an empty Socket means
// failure or a wait that ran out.
Socket acceptWithin(const Socket& listener, int timeoutMs, sockaddr_in* peer) {
    if (!listener.valid()) return Socket();
    const SteadyTime until = deadlineIn(timeoutMs);
    for (;;) {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int fd = ::accept4(listener.fd(), reinterpret_cast<sockaddr*>(&a), &len,
                                 SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            if (peer) *peer = a;
            return Socket(fd);
        }
        // A connection that was reset before we took it is not a reason to give up.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && errno != ECONNABORTED)
            return Socket();
        const int left = msLeft(until);
        if (left <= 0 || waitReadable(listener.fd(), left) <= 0) return Socket();
    }
}

SocketLineReader::Result SocketLineReader::readLine(std::string& line, int waitMs, size_t maxLength,
                                                    SteadyTime deadline) {
    // scanned marks how far the buffer has already been searched, so bytes received earlier are
    // not searched again.
    size_t scanned = 0;
    for (;;) {
        const size_t end = buffer_.find('\n', scanned);
        if (end != std::string::npos) {
            size_t stop = end;
            // A CR just before the LF is dropped; any bytes after the LF stay buffered for the
            // next call.
            if (stop > 0 && buffer_[stop - 1] == '\r') --stop;
            line.assign(buffer_, 0, stop);
            buffer_.erase(0, end + 1);
            return Line;
        }
        scanned = buffer_.size();
        // TooLong is reported only while no LF has been found. A line longer than maxLength whose
        // LF comes in the same chunk is still returned.
        if (buffer_.size() > maxLength) return TooLong;
        // Without a deadline, waitMs alone bounds each receive; otherwise whichever of the two
        // ends sooner.
        const int wait = deadline == SteadyTime::max() ? waitMs : std::min(waitMs, msLeft(deadline));
        if (wait <= 0) return TimedOut;
        char chunk[4096];
        const long n = receiveWithin(socket_, chunk, sizeof chunk, wait);
        if (n > 0) {
            buffer_.append(chunk, static_cast<size_t>(n));
            continue;
        }
        if (n == ReceiveTimedOut) return TimedOut;
        return n == ReceiveClosed ? Closed : Failed;
    }
}
