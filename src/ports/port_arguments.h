#pragma once
// The checks on a port definition given on the command line
// (`corvane port add COM<n> --ip ADDR --tcp PORT --hw HEX12 --device-port N
// [--rfc2217] [--strict-baud]`), so that nothing invalid is ever stored.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ports/port_store.h"

namespace ports {

struct PortAddRequest {
  int number = 0;
  VirtualPortDef definition;  // flags always have "create at every start" set
};

// The number of "COM<n>" (1-255, "com" in any case), or nothing.
std::optional<int> ParseComName(const std::string& text);

// The request, or the message that says what is wrong. `hardware_numbers`
// are the COM numbers of the machine's own serial ports.
std::variant<PortAddRequest, std::string> ParsePortAdd(const std::vector<std::string>& args,
                                                       const std::vector<int>& hardware_numbers);

}  // namespace ports
