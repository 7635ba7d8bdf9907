#pragma once
#include <arpa/inet.h>
#include <netinet/in.h>

#include <cstdint>
#include <string>

#include "platform/net_socket.h"

// Sockets on 127.0.0.1 for the tests' servers and clients.

inline sockaddr_in loopbackAddress(uint16_t port) {
    in_addr ip{};
    ip.s_addr = htonl(INADDR_LOOPBACK);
    return makeAddress(ip, port);
}

// A listener on 127.0.0.1 (port 0 takes a free port); invalid on failure.
inline Socket listenOnLoopback(uint16_t port = 0, int backlog = 64) {
    return listenOn(loopbackAddress(port), backlog);
}

// The local port of a socket (a listener's), 0 when it has none.
inline uint16_t localPortOf(const Socket& socket) {
    sockaddr_in a{};
    return localAddressOf(socket, &a) ? ntohs(a.sin_port) : 0;
}

// "a.b.c.d"
inline std::string addressText(const sockaddr_in& address) {
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
    return text;
}
