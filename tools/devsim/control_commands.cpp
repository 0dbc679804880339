// The control commands: what a test or a person changes while the simulator
// runs (faults, power, status, address) and what it reports.

#include <sstream>

#include "device_config.h"
#include "simulator.h"
#include "snmp_agent.h"

namespace devsim {
namespace {

// The text every malformed or unknown command gets back in its error line.
constexpr const char* kUsage =
    "commands: list | ports DEV | power DEV on|off | status DEV TEXT | address DEV A.B.C.D | layout DEV N |"
    " port DEV I STATE CONDITION | refuse DEV on|off | reset-after DEV BYTES | line-defaults DEV on|off | drop PERCENT | delay MS |"
    " snmp DEV silent on|off | snmp DEV delay MS | snmp DEV toobig N[,zero|real] | snmp DEV error STATUS |"
    " snmp-log DEV | quit";

// Each answer ends with a single "ok" line or one "error: ..." line, so a reader knows where it
// ends; Ok puts the reported lines before "ok".
std::string Ok(std::string lines = {}) { return lines + "ok\n"; }
std::string Error(const std::string& why) { return "error: " + why + "\n"; }

// Succeeds only when the whole text is one decimal number no larger than max; for example, "100x"
// uses 3 of 4 characters and fails. stoul throws on no digits or overflow, and that also returns
// false.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& value) {
  try {
    std::size_t used = 0;
    value = std::stoul(text, &used, 10);
    return used == text.size() && value <= max;
  } catch (...) {
    return false;
  }
}

// The rest of the line after the first n words.
std::string Rest(const std::string& line, int words) {
  // Example: "status dev1  Paper Out" with two words skipped yields "Paper Out", keeping inner
  // spaces that word splitting would lose.
  std::istringstream in(line);
  std::string word;
  for (int i = 0; i < words; ++i) in >> word;
  std::string rest;
  std::getline(in, rest);
  auto first = rest.find_first_not_of(' ');
  return first == std::string::npos ? "" : rest.substr(first);
}

}  // namespace

std::string Simulator::CommandList() {
  std::string lines;
  for (auto& node : nodes_) {
    const SimDevice& d = node->Device();
    lines += d.name + " " + FormatAddress(d.address) + " " + FormatHardwareAddress(d.hwAddress) + " " +
             (node->Powered() ? "on" : "off") + " layout " + std::to_string(d.layout) + " ports " +
             std::to_string(d.ports.size()) + "\n";
  }
  return lines;
}

std::string Simulator::CommandPorts(DeviceNode& node) {
  std::string lines;
  for (std::size_t i = 0; i < node.PortCount(); ++i)
    lines += node.Device().name + " port " + std::to_string(i) + " " + node.Port(i).Report() + "\n";
  return lines;
}

// An empty line answers just "ok". The words list, quit, drop and delay need no device; every
// other command names a device in its second word. A command whose words do not fit its form falls
// through to the usage error.
std::string Simulator::Execute(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  if (words.empty()) return Ok();
  const std::string& command = words[0];
  unsigned long number = 0;
  if (command == "list") return Ok(CommandList());
  if (command == "quit") {
    quit_ = true;
    return Ok();
  }
  // drop takes 0 to 100 percent and delay up to 60000 ms.
  if (command == "drop" && words.size() == 2 && ParseNumber(words[1], 100, number)) {
    dropPercent_ = static_cast<int>(number);
    return Ok();
  }
  if (command == "delay" && words.size() == 2 && ParseNumber(words[1], 60000, number)) {
    delay_ = std::chrono::milliseconds(number);
    return Ok();
  }
  if (words.size() < 2) return Error(kUsage);
  DeviceNode* node = Find(words[1]);
  if (!node) return Error("no device " + words[1]);
  SimDevice& device = node->Device();
  bool on = false;
  if (command == "ports" && words.size() == 2) return Ok(CommandPorts(*node));
  if (command == "power" && words.size() == 3 && ParseOnOff(words[2], on)) {
    if (!on) {
      node->PowerOff();
      return Ok();
    }
    std::string error = node->PowerOn();
    return error.empty() ? Ok() : Error(error);
  }
  // With nothing after the device name the status becomes empty.
  if (command == "status" && words.size() >= 2) {
    device.status = Rest(line, 2);
    return Ok();
  }
  uint32_t address = 0;
  if (command == "address" && words.size() == 3 && ParseAddress(words[2], address)) {
    std::string error = MoveDevice(*node, address);
    return error.empty() ? Ok() : Error(error);
  }
  if (command == "layout" && words.size() == 3 && ParseNumber(words[2], 255, number)) {
    device.layout = static_cast<uint8_t>(number);
    return Ok();
  }
  unsigned long state = 0, condition = 0;
  // For a device without ports, ports.size() - 1 wraps to the largest size_t, so the parse alone
  // would accept any index; the empty check then refuses it. With 4 ports, indexes 0 to 3 are
  // accepted and "port dev1 4 1 1" gets the usage error.
  if (command == "port" && words.size() == 5 && ParseNumber(words[2], device.ports.size() - 1, number) &&
      !device.ports.empty() && ParseNumber(words[3], 255, state) && ParseNumber(words[4], 255, condition)) {
    device.ports[number].state = static_cast<uint8_t>(state);
    device.ports[number].condition = static_cast<uint8_t>(condition);
    return Ok();
  }
  if (command == "refuse" && words.size() == 3 && ParseOnOff(words[2], on)) {
    for (std::size_t i = 0; i < node->PortCount(); ++i) node->Port(i).SetRefuse(on);
    return Ok();
  }
  if (command == "line-defaults" && words.size() == 3 && ParseOnOff(words[2], on)) {
    for (std::size_t i = 0; i < node->PortCount(); ++i) node->Port(i).SetDefaultsOnConnect(on);
    return Ok();
  }
  if (command == "reset-after" && words.size() == 3 && ParseNumber(words[2], UINT32_MAX, number)) {
    for (std::size_t i = 0; i < node->PortCount(); ++i) node->Port(i).SetResetAfter(number);
    return Ok();
  }
  // Reuses the config setters by adding "snmp_" to the key, so "snmp dev1 delay 500" sets
  // snmp_delay and "snmp dev1 toobig 5,real" passes "5,real" as one word; an unknown key or a bad
  // value gives the usage error.
  if (command == "snmp" && words.size() == 4 && ApplyDeviceKey(device, "snmp_" + words[2], words[3])) return Ok();
  if (command == "snmp-log" && words.size() == 2) return Ok(snmp_->RequestLog(device.name));
  return Error(kUsage);
}

}  // namespace devsim
