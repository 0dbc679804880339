#include "ports/port_arguments.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "platform/socket.h"
#include "ports/port_session.h"

namespace ports {
namespace {

constexpr size_t kHardwareAddressDigits = 12;
constexpr unsigned long kLastTcpPort = 65535;
constexpr unsigned long kLastDevicePort = 255;

bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool IsDottedIpv4(const std::string& text) {
  return platform::SocketAddress::ParseIpv4(text, 0).has_value();
}

bool IsHardwareAddress(const std::string& text) {
  return text.size() == kHardwareAddressDigits &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c); });
}

}  // namespace

std::optional<int> ParseComName(const std::string& text) {
  if (text.size() < 4 || !std::equal(text.begin(), text.begin() + 3, "COM",
                                     [](char a, char b) { return std::toupper(a) == b; }))
    return std::nullopt;
  const std::string digits = text.substr(3);
  if (!AllDigits(digits) || digits[0] == '0') return std::nullopt;
  const int n = std::stoi(digits);
  if (n < 1 || n > 255) return std::nullopt;
  return n;
}

std::variant<PortAddRequest, std::string> ParsePortAdd(const std::vector<std::string>& args,
                                                       const std::vector<int>& hardware_numbers) {
  if (args.empty()) return std::string("missing the port name (COM1 to COM255)");
  PortAddRequest request;
  const auto number = ParseComName(args[0]);
  if (!number) return "\"" + args[0] + "\" is not a port name from COM1 to COM255";
  if (std::find(hardware_numbers.begin(), hardware_numbers.end(), *number) != hardware_numbers.end())
    return args[0] + " is a hardware serial port of this machine";
  request.number = *number;
  VirtualPortDef& def = request.definition;
  def.name = ComName(*number);
  def.flags = kPortFlagAutoConnect;

  std::map<std::string, std::string> values;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--rfc2217") {
      def.flags |= kPortFlagRfc2217;
    } else if (arg == "--strict-baud") {
      def.flags |= kPortFlagStrictBaud;
    } else if (arg == "--ip" || arg == "--tcp" || arg == "--hw" || arg == "--device-port") {
      if (i + 1 == args.size()) return arg + " needs a value";
      values[arg] = args[++i];
    } else {
      return "unknown argument \"" + arg + "\"";
    }
  }
  for (const char* required : {"--ip", "--tcp", "--hw", "--device-port"}) {
    if (!values.count(required)) return std::string("missing ") + required;
  }
  def.ip_address = values["--ip"];
  if (!IsDottedIpv4(def.ip_address))
    return "\"" + def.ip_address + "\" is not a dotted IPv4 address (such as 192.0.2.7)";
  def.tcp_port = values["--tcp"];
  if (!AllDigits(def.tcp_port) || std::stoul(def.tcp_port) < 1 ||
      std::stoul(def.tcp_port) > kLastTcpPort)
    return "\"" + def.tcp_port + "\" is not a TCP port from 1 to 65535";
  def.hardware_address = values["--hw"];
  if (!IsHardwareAddress(def.hardware_address))
    return "\"" + def.hardware_address + "\" is not a hardware address of 12 hexadecimal digits";
  const std::string& device_port = values["--device-port"];
  if (!AllDigits(device_port) || std::stoul(device_port) > kLastDevicePort)
    return "\"" + device_port + "\" is not a device port number from 0 to 255";
  def.device_port = static_cast<int32_t>(std::stoul(device_port));
  return request;
}

}  // namespace ports
