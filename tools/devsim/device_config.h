#pragma once
// Where simulated devices come from: a configuration file with one section per
// device, generated devices (--devices N), or the demo set.

#include <string>
#include <vector>

#include "device.h"

namespace devsim {

struct ConfigResult {
  std::vector<SimDevice> devices;
  std::string error;  // "line N: reason"; empty on success
};

// Sections are "[name]" followed by "key = value" lines; "#" starts a comment
// line. Every key not given takes the generated value of that device, so a
// section needs only its "address".
ConfigResult ParseDeviceConfig(const std::string& text);

// Sets one configuration key of a device ("firmware", "snmp_delay", ...);
// false for an unknown key or a bad value.
bool ApplyDeviceKey(SimDevice& device, const std::string& key, const std::string& value);
// "on" or "off".
bool ParseOnOff(const std::string& text, bool& on);

// A plausible device: the index varies the hardware address, product, names,
// port count and communities.
SimDevice GenerateDevice(std::size_t index, uint32_t address, uint32_t mask);

// count devices at consecutive host addresses from first (skipping the
// subnet's network and broadcast addresses).
std::vector<SimDevice> GenerateDevices(std::size_t count, uint32_t first, uint32_t mask);

// Eight varied devices on 127.77.0.1-8: both layouts, 0-6 ports, every port
// condition, the status texts a client treats specially.
std::vector<SimDevice> DemoDevices();

}  // namespace devsim
