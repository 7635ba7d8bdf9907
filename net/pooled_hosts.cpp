/*
 * Points every pooled Gopher, Web and FTP endpoint for one host and port at a freshly resolved
 * IPv4 address.
 */
#include "net/pooled_hosts.h"

#include "net/ftp_client.h"
#include "net/tcp_client.h"
#include "platform/net_socket.h"

bool resolvePooledHostAgain(const std::string& host, uint16_t port) {
    in_addr ip{};
    if (host.empty() || !resolveIpv4(host, &ip)) return false;
    gopherPool().readdress(host, port, ip);
    webPool().readdress(host, port, ip);
    ftpPool().readdress(host, port, ip);
    return true;
}
