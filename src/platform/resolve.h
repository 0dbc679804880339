#pragma once
// Host names to IPv4 addresses (host byte order).

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// The first IPv4 address of a host name, or nullopt.
std::optional<uint32_t> ResolveIpv4(const std::string& host);

}  // namespace platform
