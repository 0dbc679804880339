/*
 * Turns status flags into list levels and texts. LevelOf checks update mode first, then the error
 * mask, then the warning mask, and the first hit wins. EvaluateGeneralStatus maps a general status
 * text to flag bits. PortStatusText joins a port's on/off-line text with its condition text.
 */
#include "devices/device_status.h"

#include "res/string_table.h"

namespace devices {
namespace {

constexpr uint8_t kStateOffLine = 2;
enum Condition : uint8_t { kNone = 1, kNoPrinter, kTonerLow, kPaperOut, kPaperJam, kDoorOpen };

constexpr char kDownloadMode[] = "Download Mode";
constexpr char kNoStatus[] = "None";
constexpr const char* kTcpIpErrorTexts[] = {
    "Error Reading or Writing to Flash Memory",
    "Self Test Detected an Error",
    "CRC Error, Code Space Invalid",
};

}  // namespace

StatusLevel LevelOf(uint32_t flags, const StatusMasks& masks) {
  // With the default masks, No Response lies in the error mask and shows Error. Update mode, also
  // in that mask, is caught here first.
  if (flags & kFlagUpdateMode) return StatusLevel::FirmwareUpdate;
  if (flags & masks.error) return StatusLevel::Error;
  if (flags & masks.warning) return StatusLevel::Warning;
  return StatusLevel::Good;
}

std::string LevelText(StatusLevel level) {
  switch (level) {
    case StatusLevel::Good: return res::LoadText(res::kIdsLevelGood);
    case StatusLevel::Warning: return res::LoadText(res::kIdsLevelWarning);
    case StatusLevel::Error: return res::LoadText(res::kIdsLevelError);
    case StatusLevel::FirmwareUpdate: return res::LoadText(res::kIdsLevelFwUpdate);
  }
  return {};
}

uint32_t EvaluateGeneralStatus(const std::string& text) {
  // "Download Mode" may appear anywhere in the text, but the error texts must match whole.
  uint32_t flags = text.find(kDownloadMode) != std::string::npos ? uint32_t{kFlagUpdateMode} : 0u;
  if (text == kNoStatus) return flags;
  for (const char* error : kTcpIpErrorTexts)
    if (text == error) flags |= kFlagTcpIpError;
  return flags;
}

std::string PortStatusText(uint8_t state, uint8_t condition) {
  std::string text = res::LoadText(state == kStateOffLine ? res::kIdsPortOffLine : res::kIdsPortOnLine);
  uint32_t id = res::kIdsPortPrinterError;
  // A condition that is not listed falls back to the printer-error text. Condition 1 returns the
  // bare text without the cut.
  switch (condition) {
    case kNone: return text;
    case kNoPrinter: id = res::kIdsPortNoPrinterAttached; break;
    case kTonerLow: id = res::kIdsPortTonerLow; break;
    case kPaperOut: id = res::kIdsPortPaperOut; break;
    case kPaperJam: id = res::kIdsPortPaperJam; break;
    case kDoorOpen: id = res::kIdsPortDoorOpen; break;
    default: break;
  }
  text += ": " + res::LoadText(id);
  return text.substr(0, kPortStatusMax);
}

}  // namespace devices
