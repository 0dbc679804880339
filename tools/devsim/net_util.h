#pragma once
// Small socket helpers: non-blocking IPv4 sockets bound to one given address.

#include <netinet/in.h>

#include <cstdint>
#include <string>

namespace devsim {

sockaddr_in MakeSockaddr(uint32_t address, uint16_t port);

// Each returns the descriptor, or -1 with the reason in error. Sockets are
// bound with IP_FREEBIND so that a device can move to an address that its
// network has not configured yet (the address assignment request).
int OpenUdpSocket(uint32_t address, uint16_t port, std::string& error);
int OpenTcpListener(uint32_t address, uint16_t port, std::string& error);

void CloseFd(int& fd);
// Closes a TCP connection with a reset instead of an orderly close.
void ResetConnection(int& fd);

// True when this process runs in a netlab's network namespace, where
// addresses outside loopback belong to a private test network.
bool InPrivateNetworkNamespace();
bool IsLoopback(uint32_t address);

}  // namespace devsim
