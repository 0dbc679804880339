#pragma once
// The machine's hardware serial ports, listed the way the program expects the
// SERIALCOMM device map: device name -> "COMn". ttyS<k> is COM<k+1> when it has
// a real UART behind it (a driver is bound and the port type is not unknown).

#include <string>
#include <utility>
#include <vector>

namespace platform {

inline constexpr char kSysClassTty[] = "/sys/class/tty";

// Pairs of (device path such as "/dev/ttyS0", port name such as "COM1"),
// sorted by port number.
std::vector<std::pair<std::string, std::string>> HardwareSerialPorts(
    const std::string& sys_class_tty = kSysClassTty);

}  // namespace platform
