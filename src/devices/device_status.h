#pragma once
// Status flags of a device, the levels the list shows for them, and the texts
// of levels and serial ports.

#include <cstdint>
#include <string>

namespace devices {

// Status flag bits (shared with the Options sheet's Status Icons page).
enum StatusFlag : uint32_t {
  kFlagPrinterOffLine = 0x1,
  kFlagNoPrinterAttached = 0x10,
  kFlagTonerLow = 0x20,
  kFlagPaperOut = 0x40,
  kFlagPaperJam = 0x80,
  kFlagPrinterOpen = 0x100,
  kFlagPrinterError = 0x200,
  kFlagTcpIpError = 0x1000,
  kFlagNetWareError = 0x2000,
  kFlagUpdateMode = 0x10000,
  kFlagNoResponse = 0x20000,
};

// "General\Icons" values "Warning" and "Error".
struct StatusMasks {
  uint32_t warning = 0x23E1;
  uint32_t error = 0x30000;
};

enum class StatusLevel : int { Good = 1, Warning = 2, Error = 3, FirmwareUpdate = 4 };

StatusLevel LevelOf(uint32_t flags, const StatusMasks& masks);
// "Good", "Warning", "Error", "F/W Update".
std::string LevelText(StatusLevel level);

// The flags a device's general status text stands for.
uint32_t EvaluateGeneralStatus(const std::string& text);

// "On-line", "Off-line: Paper Out" ... from a port record's state and
// condition bytes, at most kPortStatusMax characters.
inline constexpr size_t kPortStatusMax = 29;
std::string PortStatusText(uint8_t state, uint8_t condition);

}  // namespace devices
