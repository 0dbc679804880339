/*
 * Turns an INI-like text into SimDevices and generates devices for demos and tests.
 * ParseDeviceConfig collects each section's key lines and port lines first; then BuildDevice
 * starts each device from GenerateDevice for its index, address and mask. It applies the section's
 * keys in file order through the Setters table and replaces the generated ports when the section
 * gave any. The same table backs ApplyDeviceKey, used by control commands on a running device. Any
 * error clears the devices and reports the line it came from.
 */
#include "device_config.h"

#include <functional>
#include <map>
#include <sstream>

#include "discovery_codec.h"

namespace devsim {
namespace {

constexpr uint32_t kDefaultMask = 0xFFFFFF00;  // 255.255.255.0
constexpr uint8_t kGeneratedOui[3] = {0x02, 0xC0, 0xDE};  // locally administered
constexpr const char* kVendorTag = "Brask";
constexpr unsigned long kMaxSmallNumber = 60000;  // SNMP delays (ms) and variable counts

// A value of only spaces, tabs or CRs trims to empty.
std::string Trim(const std::string& text) {
  auto first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// "a,,b" gives three fields with an empty middle one; a trailing comma adds no empty field, and
// empty text gives none.
std::vector<std::string> SplitFields(const std::string& text) {
  std::vector<std::string> fields;
  std::stringstream stream(text);
  std::string field;
  while (std::getline(stream, field, ',')) fields.push_back(Trim(field));
  return fields;
}

// Base 0 accepts "0x10" and "16" as 16, and reads "010" as octal 8.
bool ParseByte(const std::string& text, uint8_t& value) {
  try {
    std::size_t used = 0;
    unsigned long number = std::stoul(text, &used, 0);
    if (used != text.size() || number > 255) return false;
    value = static_cast<uint8_t>(number);
    return true;
  } catch (...) {
    return false;
  }
}

bool ParseSmallNumber(const std::string& text, uint32_t& value) {
  try {
    std::size_t used = 0;
    unsigned long number = std::stoul(text, &used, 10);
    if (used != text.size() || number > kMaxSmallNumber) return false;
    value = static_cast<uint32_t>(number);
    return true;
  } catch (...) {
    return false;
  }
}

// "N" or "N,zero" (error index 0) or "N,real" (the index of variable N + 1).
bool ParseTooBig(const std::string& text, SnmpFaults& faults) {
  // "5" and "5,zero" give error index 0; "5,real" gives the real index.
  auto fields = SplitFields(text);
  if (fields.empty() || fields.size() > 2 || !ParseSmallNumber(fields[0], faults.tooBigAbove)) return false;
  const std::string index = fields.size() == 2 ? fields[1] : "zero";
  faults.tooBigRealIndex = index == "real";
  return faults.tooBigRealIndex || index == "zero";
}

// "STATE,CONDITION,NAME[,PRINTER ID[,SECOND TEXT]]"
bool ParsePort(const std::string& text, SimPort& port) {
  // Three to five fields; the missing texts become empty.
  auto fields = SplitFields(text);
  if (fields.size() < 3 || fields.size() > 5) return false;
  if (!ParseByte(fields[0], port.state) || !ParseByte(fields[1], port.condition)) return false;
  port.name = fields[2];
  port.printerId = fields.size() > 3 ? fields[3] : "";
  port.secondText = fields.size() > 4 ? fields[4] : "";
  return true;
}

using Setter = std::function<bool(SimDevice&, const std::string&)>;

Setter Text(std::string SimDevice::*field) {
  return [field](SimDevice& d, const std::string& v) {
    d.*field = v;
    return true;
  };
}

// On bad text ParseAddress returns before assigning, so the field keeps its value.
Setter Address(uint32_t SimDevice::*field) {
  return [field](SimDevice& d, const std::string& v) { return ParseAddress(v, d.*field); };
}

const std::map<std::string, Setter>& Setters() {
  // Built once on first use; its keys are the config file's keys and, with the "snmp_" prefix,
  // those of the snmp control command.
  static const std::map<std::string, Setter> setters = {
      {"address", Address(&SimDevice::address)},
      {"mask", Address(&SimDevice::mask)},
      {"gateway", Address(&SimDevice::gateway)},
      {"hardware", [](SimDevice& d, const std::string& v) { return ParseHardwareAddress(v, d.hwAddress); }},
      {"layout", [](SimDevice& d, const std::string& v) { return ParseByte(v, d.layout); }},
      {"product_number", Text(&SimDevice::productNumber)},
      {"product_type", Text(&SimDevice::productType)},
      {"date_code", Text(&SimDevice::dateCode)},
      {"vendor", Text(&SimDevice::vendorTag)},
      {"serial", Text(&SimDevice::serialNumber)},
      {"system_name", Text(&SimDevice::systemName)},
      {"read_community", Text(&SimDevice::readCommunity)},
      {"write_community", Text(&SimDevice::writeCommunity)},
      {"status", Text(&SimDevice::status)},
      {"firmware", Text(&SimDevice::firmware)},
      {"location", Text(&SimDevice::location)},
      {"contact", Text(&SimDevice::contact)},
      {"snmp_silent", [](SimDevice& d, const std::string& v) { return ParseOnOff(v, d.snmpFaults.silent); }},
      {"snmp_delay", [](SimDevice& d, const std::string& v) { return ParseSmallNumber(v, d.snmpFaults.delayMs); }},
      {"snmp_toobig", [](SimDevice& d, const std::string& v) { return ParseTooBig(v, d.snmpFaults); }},
      {"snmp_error", [](SimDevice& d, const std::string& v) { return ParseSmallNumber(v, d.snmpFaults.errorStatus); }},
  };
  return setters;
}

// One section as read, applied once the section is complete so that its
// generated defaults can follow its address.
struct Section {
  std::string name;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> values;
  std::vector<SimPort> ports;
  bool portsGiven = false;
};

}  // namespace

// Anything but "on" or "off" returns false, with on left false.
bool ParseOnOff(const std::string& text, bool& on) {
  on = text == "on";
  return on || text == "off";
}

bool ApplyDeviceKey(SimDevice& device, const std::string& key, const std::string& value) {
  auto setter = Setters().find(key);
  return setter != Setters().end() && setter->second(device, value);
}

namespace {

std::string BuildDevice(const Section& section, std::size_t index, SimDevice& device) {
  uint32_t address = 0, mask = kDefaultMask;
  for (const auto& [key, value] : section.values) {
    if (key == "address" && !ParseAddress(value, address)) return "address: not an IPv4 address";
    if (key == "mask" && !ParseAddress(value, mask)) return "mask: not an IPv4 address";
  }
  if (address == 0) return "section [" + section.name + "] has no address";
  device = GenerateDevice(index, address, mask);
  device.name = section.name;
  for (const auto& [key, value] : section.values)
    if (!Setters().at(key)(device, value)) return key + ": bad value \"" + value + "\"";
  // "ports = none" with no port lines gives an empty list; a section with neither keeps the
  // generated ports.
  if (section.portsGiven) device.ports = section.ports;
  // The returned text, empty when the fields fit, becomes the section's error.
  return CheckReplyFields(device);
}

}  // namespace

ConfigResult ParseDeviceConfig(const std::string& text) {
  ConfigResult result;
  std::vector<Section> sections;
  std::stringstream stream(text);
  std::string raw;
  auto fail = [&result](int line, const std::string& why) {
    result.devices.clear();
    result.error = "line " + std::to_string(line) + ": " + why;
    return result;
  };
  for (int line = 1; std::getline(stream, raw); ++line) {
    std::string content = Trim(raw);
    // Only whole lines starting with '#' are comments; a '#' inside a value stays part of it.
    if (content.empty() || content[0] == '#') continue;
    if (content.front() == '[') {
      // "[]" is refused because the name between the brackets needs at least one character.
      if (content.back() != ']' || content.size() < 3) return fail(line, "bad section header");
      sections.push_back({Trim(content.substr(1, content.size() - 2)), line, {}, {}, false});
      continue;
    }
    // The split is at the first '=', so a value may itself contain '='.
    auto equals = content.find('=');
    if (equals == std::string::npos) return fail(line, "expected key = value");
    if (sections.empty()) return fail(line, "key outside a [device] section");
    std::string key = Trim(content.substr(0, equals));
    std::string value = Trim(content.substr(equals + 1));
    Section& section = sections.back();
    if (key == "port") {
      SimPort port;
      if (!ParsePort(value, port)) return fail(line, "port: expected STATE,CONDITION,NAME[,TEXT[,TEXT]]");
      section.ports.push_back(port);
      section.portsGiven = true;
    } else if (key == "ports" && value == "none") {
      section.portsGiven = true;  // an explicit device without serial ports
    } else if (Setters().count(key)) {
      section.values.emplace_back(key, value);
    } else {
      return fail(line, "unknown key \"" + key + "\"");
    }
  }
  // Devices are built in file order, and the section's index picks its generated defaults. Each
  // new device is compared with the earlier ones, so names and addresses stay unique.
  for (std::size_t i = 0; i < sections.size(); ++i) {
    SimDevice device;
    std::string why = BuildDevice(sections[i], i, device);
    if (!why.empty()) return fail(sections[i].line, why);
    for (const SimDevice& other : result.devices)
      if (other.name == device.name || other.address == device.address)
        return fail(sections[i].line, "device name or address used twice");
    result.devices.push_back(device);
  }
  return result;
}

// Example for index 0: serial 0x100000, hardware 02C0DE100000, name dev1, PS3100 with layout A2,
// system name BRK_100000, date code C61100, firmware V4.20, Floor 1, one port. Index 1 gets
// TS1200, layout B, firmware V5.21 and two ports.
SimDevice GenerateDevice(std::size_t index, uint32_t address, uint32_t mask) {
  static const char* const kProducts[][2] = {
      {"PS3100", "Print Server 3100"}, {"TS1200", "Terminal Server 1200"}, {"PS3300", "Print Server 3300"}};
  const auto& product = kProducts[index % 3];
  SimDevice device;
  device.name = "dev" + std::to_string(index + 1);
  uint32_t serial = 0x100000 + static_cast<uint32_t>(index);
  device.hwAddress = {kGeneratedOui[0], kGeneratedOui[1], kGeneratedOui[2], static_cast<uint8_t>(serial >> 16),
                      static_cast<uint8_t>(serial >> 8), static_cast<uint8_t>(serial)};
  device.layout = index % 3 == 1 ? kLayoutB : kLayoutA2;
  device.productNumber = product[0];
  device.productType = product[1];
  device.dateCode = "C6" + std::to_string(1100 + index % 28);
  device.vendorTag = kVendorTag;
  device.serialNumber = std::to_string(serial);
  device.address = address;
  device.mask = mask;
  device.gateway = (address & mask) | 1;
  device.systemName = "BRK_" + FormatHardwareAddress(device.hwAddress).substr(6);
  device.readCommunity = "public";
  device.writeCommunity = "private";
  device.status = "None";
  device.firmware = "V" + std::to_string(4 + index % 3) + ".2" + std::to_string(index % 10);
  device.location = "Floor " + std::to_string(1 + index % 5);
  device.contact = "admin";
  // Port counts cycle through 1, 2, 3 and 4.
  std::size_t portCount = 1 + index % 4;
  for (std::size_t p = 0; p < portCount; ++p)
    device.ports.push_back({kPortOnline, kConditionNone, "Port" + std::to_string(p + 1),
                            "Printer " + std::to_string(p + 1), "Text " + std::to_string(p + 1)});
  return device;
}

std::vector<SimDevice> GenerateDevices(std::size_t count, uint32_t first, uint32_t mask) {
  std::vector<SimDevice> devices;
  // Host parts that are all zeros or all ones are skipped; with a /24 starting at .0, the first
  // device gets .1 and .255 is never used. The index is devices.size(), so indexes stay
  // consecutive across skips.
  for (uint32_t address = first; devices.size() < count; ++address) {
    uint32_t host = address & ~mask;
    if (host == 0 || host == ~mask) continue;
    devices.push_back(GenerateDevice(devices.size(), address, mask));
  }
  return devices;
}

std::vector<SimDevice> DemoDevices() {
  constexpr uint32_t kDemoFirst = 0x7F4D0001;  // 127.77.0.1
  std::vector<SimDevice> devices = GenerateDevices(8, kDemoFirst, kDefaultMask);
  const char* names[] = {"Accounting", "Warehouse", "Reception", "Lab-East", "Lab-West", "Shipping", "Print-Room",
                         "Spare"};
  for (std::size_t i = 0; i < devices.size(); ++i) devices[i].systemName = names[i];
  // Every port condition once, off-line ports, and each special status text.
  devices[0].layout = kLayoutA1;
  // Device 1 gets six ports: even p on-line and odd p off-line, conditions 2 to 7, and a tab
  // inside each second text; for example, p = 1 is "LPT2", off-line, with condition 3.
  devices[1].ports.resize(6);
  for (uint8_t p = 0; p < 6; ++p)
    devices[1].ports[p] = {p % 2 ? kPortOffline : kPortOnline, static_cast<uint8_t>(p + 2),
                           "LPT" + std::to_string(p + 1), "Printer " + std::to_string(p + 1), "Tray\t" + std::to_string(p)};
  devices[2].status = "Download Mode";
  devices[3].status = "Self Test Detected an Error";
  devices[4].layout = kLayoutB;
  devices[4].serialNumber = "SN-4711";
  // Device 5 has no serial ports at all.
  devices[5].ports.clear();
  devices[6].readCommunity = "demo-read";
  devices[6].writeCommunity = "demo-write";
  devices[7].status = "CRC Error, Code Space Invalid";
  return devices;
}

}  // namespace devsim
