#pragma once
#include <cstdint>
#include <string>

// Resolves the host again and gives every pooled endpoint of the host and port
// (the Gopher, Web and FTP pools) the address found, waiting for endpoints in use.
// False when the host does not resolve now; the endpoints then keep the address
// they had.
bool resolvePooledHostAgain(const std::string& host, uint16_t port);
