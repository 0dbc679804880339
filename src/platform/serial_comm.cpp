/*
 * Lists hardware serial ports by scanning a sysfs tty class directory for ttyS entries that have a
 * bound driver and a known UART type. The entries are sorted by number and mapped to device paths
 * and COM names.
 */
#include "platform/serial_comm.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "platform/name_number.h"

namespace platform {
namespace {

// The kernel's PORT_UNKNOWN: a ttyS placeholder without a UART.
constexpr int kPortTypeUnknown = 0;

// False when the driver link is missing, the type file cannot be read or holds no integer, or the
// type is the unknown one.
bool HasUart(const std::filesystem::path& tty) {
  std::error_code ec;
  if (!std::filesystem::exists(tty / "device" / "driver", ec)) return false;
  std::ifstream type_file(tty / "type");
  int type = kPortTypeUnknown;
  return static_cast<bool>(type_file >> type) && type != kPortTypeUnknown;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> HardwareSerialPorts(
    const std::string& sys_class_tty) {
  std::vector<std::pair<int, std::string>> found;
  std::error_code ec;
  // With an error code the iterator does not throw, so an unreadable directory just yields no
  // ports.
  for (const auto& entry : std::filesystem::directory_iterator(sys_class_tty, ec)) {
    const std::string name = entry.path().filename().string();
    std::optional<int> index = NumberAfter(name, "ttyS");
    if (!index || !HasUart(entry.path())) continue;
    found.emplace_back(*index, name);
  }
  // Sorting by the numeric index puts ttyS2 before ttyS10, which sorting by name would not; ttyS0
  // becomes ("/dev/ttyS0", "COM1").
  std::sort(found.begin(), found.end());
  std::vector<std::pair<std::string, std::string>> ports;
  for (const auto& [index, name] : found)
    ports.emplace_back("/dev/" + name, "COM" + std::to_string(index + 1));
  return ports;
}

}  // namespace platform
