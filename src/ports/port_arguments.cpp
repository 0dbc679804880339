/*
 * Checks the arguments of a port add command and turns them into a port number and a virtual port
 * definition, or into a message naming the first problem found. The first argument must be a COM
 * name that no hardware port uses. The rest are two bare flags and four options that each take a
 * value. Each may be given once, and all four options are required. The values are then checked in
 * a fixed order.
 */
#include "ports/port_arguments.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "ports/port_session.h"

namespace ports {
namespace {

// At most nine digits, so the std::stoi and std::stoul calls on text checked here cannot overflow.
bool AllDigits(const std::string& text) {
  return !text.empty() && text.size() <= 9 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

}  // namespace

std::optional<int> ParseComName(const std::string& text) {
  if (text.size() < 4 || !std::equal(text.begin(), text.begin() + 3, "COM",
                                     [](char a, char b) { return std::toupper(a) == b; }))
    return std::nullopt;
  const std::string digits = text.substr(3);
  // A leading zero is refused, so "COM0" and "COM05" fail and each number has only one spelling.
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
  // Every request starts with the connect-at-start flag; the arguments can only add the others.
  def.flags = kPortFlagAutoConnect;

  std::map<std::string, std::string> values;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--rfc2217" || arg == "--strict-baud") {
      const uint32_t flag = arg == "--rfc2217" ? kPortFlagRfc2217 : kPortFlagStrictBaud;
      if (def.flags & flag) return arg + " is given more than once";
      def.flags |= flag;
    } else if (arg == "--ip" || arg == "--tcp" || arg == "--hw" || arg == "--device-port") {
      if (i + 1 == args.size()) return arg + " needs a value";
      // The value is the next argument, whatever it holds; a repeated option fails here because
      // emplace keeps the first value.
      if (!values.emplace(arg, args[++i]).second) return arg + " is given more than once";
    } else {
      return "unknown argument \"" + arg + "\"";
    }
  }
  for (const char* required : {"--ip", "--tcp", "--hw", "--device-port"}) {
    if (!values.count(required)) return std::string("missing ") + required;
  }
  // All four keys are present by now, so operator[] inserts nothing.
  def.ip_address = values["--ip"];
  if (!IsDeviceIpAddress(def.ip_address))
    return "\"" + def.ip_address +
           "\" is not the dotted IPv4 address of one device (such as 192.0.2.7; not 0.0.0.0, a broadcast "
           "or a multicast address)";
  def.tcp_port = values["--tcp"];
  if (!IsTcpPortText(def.tcp_port)) return "\"" + def.tcp_port + "\" is not a TCP port from 1 to 65535";
  def.hardware_address = values["--hw"];
  if (!IsHardwareAddressText(def.hardware_address))
    return "\"" + def.hardware_address + "\" is not a hardware address of 12 hexadecimal digits";
  const std::string& device_port = values["--device-port"];
  if (!AllDigits(device_port) || std::stoul(device_port) > kLastDevicePort)
    return "\"" + device_port + "\" is not a device port number from 0 to 255";
  def.device_port = static_cast<int32_t>(std::stoul(device_port));
  return request;
}

}  // namespace ports
