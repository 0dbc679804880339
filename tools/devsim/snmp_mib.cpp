/*
 * Builds, on each request, one device's table from OID to current value and optional setter. Each
 * setter captures a reference into the SimDevice or MibState passed to BuildMib, so the map is
 * only usable while those live, and a Set writes straight into them. Integer words with no place
 * in the device description live in MibState.integers, created at their initial value the first
 * time they are built and kept across rebuilds. ParseOid turns dotted text into the arcs of the
 * vendor root.
 */
#include "snmp_mib.h"

#include <sstream>

namespace devsim {
namespace {

const Oid kSystemGroup = {1, 3, 6, 1, 2, 1, 1};
constexpr int32_t kSysServices = 72;  // application and end-to-end layers
constexpr int32_t kStatusGood = 1;
constexpr int32_t kNoCommand = 1;

// Returns a copy of base with the arcs appended; for example, base 1.3 with suffix 5.0 gives
// 1.3.5.0.
Oid Under(const Oid& base, std::initializer_list<uint32_t> suffix) {
  Oid oid = base;
  oid.insert(oid.end(), suffix);
  return oid;
}

MibValue Integer(int32_t n) { return {SNMP_SYNTAX_INT, n, {}, {}}; }
MibValue Octets(const std::string& text) { return {SNMP_SYNTAX_OCTETS, 0, text, {}}; }

// Packs four bytes, most significant first: 0xC0A80001 becomes the bytes 192, 168, 0, 1.
MibValue IpAddress(uint32_t address) {
  std::string bytes;
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>(address >> shift);
  return {SNMP_SYNTAX_IPADDR, 0, bytes, {}};
}

// Setters check the syntax and store; the value's meaning is the device's.
std::function<int(const MibValue&)> TextSetter(std::string& field, std::size_t max) {
  // The field is captured by reference, so it must outlive the setter. A non-string syntax, or
  // text longer than max, is badValue and leaves the field unchanged.
  return [&field, max](const MibValue& v) {
    if (v.syntax != SNMP_SYNTAX_OCTETS || v.octets.size() > max) return SNMP_ERROR_BADVALUE;
    field = v.octets;
    return SNMP_ERROR_NOERROR;
  };
}

std::function<int(const MibValue&)> AddressSetter(std::function<void(uint32_t)> store) {
  // Accepts exactly four bytes of IpAddress syntax and rebuilds the address most significant byte
  // first, the reverse of IpAddress.
  return [store](const MibValue& v) {
    if (v.syntax != SNMP_SYNTAX_IPADDR || v.octets.size() != 4) return SNMP_ERROR_BADVALUE;
    uint32_t address = 0;
    for (char c : v.octets) address = (address << 8) | static_cast<uint8_t>(c);
    store(address);
    return SNMP_ERROR_NOERROR;
  };
}

constexpr std::size_t kSystemNameMax = 128;
constexpr std::size_t kLocationMax = 64;
constexpr std::size_t kPortNameMax = 16;

}  // namespace

// Each part between dots must be non-empty and all digits, so "1..3" and ".1.3" are rejected. A
// single trailing dot yields no extra part. At least two arcs are required.
std::optional<Oid> ParseOid(const std::string& dotted) {
  Oid oid;
  std::stringstream stream(dotted);
  std::string part;
  while (std::getline(stream, part, '.')) {
    if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    oid.push_back(static_cast<uint32_t>(std::stoul(part)));
  }
  if (oid.size() < 2) return std::nullopt;
  return oid;
}

// stored makes an integer variable whose value lives in state.integers. try_emplace keeps an
// existing value, so a word written by an earlier Set survives the rebuild. The setter writes
// through a reference into the map node, which stays valid as other keys are added.
std::map<Oid, MibVariable> BuildMib(const Oid& root, SimDevice& d, MibState& state, std::chrono::milliseconds uptime) {
  std::map<Oid, MibVariable> mib;
  auto stored = [&](const Oid& oid, int32_t initial) {
    auto [it, added] = state.integers.try_emplace(oid, initial);
    int32_t& value = it->second;
    mib[oid] = {Integer(value), [&value](const MibValue& v) {
                  if (v.syntax != SNMP_SYNTAX_INT) return SNMP_ERROR_BADVALUE;
                  value = v.integer;
                  return SNMP_ERROR_NOERROR;
                }};
  };

  const Oid& sys = kSystemGroup;
  mib[Under(sys, {1, 0})] = {Octets(d.productType + " " + d.firmware), nullptr};
  // sysObjectID reports the vendor root itself.
  mib[Under(sys, {2, 0})] = {{SNMP_SYNTAX_OID, 0, {}, root}, nullptr};
  // sysUpTime is in hundredths of a second: 12345 ms gives 1234 ticks.
  mib[Under(sys, {3, 0})] = {{SNMP_SYNTAX_TIMETICKS, static_cast<int32_t>(uptime.count() / 10), {}, {}}, nullptr};
  // The contact text is held to the same length limit as the system name.
  mib[Under(sys, {4, 0})] = {Octets(d.contact), TextSetter(d.contact, kSystemNameMax)};
  mib[Under(sys, {5, 0})] = {Octets(d.systemName), TextSetter(d.systemName, kSystemNameMax)};
  mib[Under(sys, {6, 0})] = {Octets(d.location), TextSetter(d.location, kLocationMax)};
  mib[Under(sys, {7, 0})] = {Integer(kSysServices), nullptr};

  // Identity: status, firmware, port count, and the system name as the
  // device's own configurable identity text.
  mib[Under(root, {1, 1, 0})] = {Integer(kStatusGood), nullptr};
  mib[Under(root, {1, 9, 0})] = {Octets(d.firmware), nullptr};
  mib[Under(root, {1, 15, 1, 0})] = {Integer(static_cast<int32_t>(d.ports.size())), nullptr};
  // This is a second name for the same systemName field, so writing either one shows in both on
  // the next build; within one Set, the last of the two written wins.
  mib[Under(root, {6, 1, 2, 0})] = {Octets(d.systemName), TextSetter(d.systemName, kSystemNameMax)};
  // Ports are numbered from 1 in the OIDs, so the first SimPort is index 1.
  for (uint32_t p = 1; p <= d.ports.size(); ++p) {
    SimPort& port = d.ports[p - 1];
    mib[Under(root, {1, 15, 2, 1, 2, p})] = {Octets(port.name), TextSetter(port.name, kPortNameMax)};
    // The port state takes only 0 to 255 because it is stored in a byte.
    mib[Under(root, {1, 15, 2, 1, 3, p})] = {Integer(port.state), [&port](const MibValue& v) {
                                               if (v.syntax != SNMP_SYNTAX_INT || v.integer < 0 || v.integer > 255)
                                                 return SNMP_ERROR_BADVALUE;
                                               port.state = static_cast<uint8_t>(v.integer);
                                               return SNMP_ERROR_NOERROR;
                                             }};
    mib[Under(root, {6, 2, 3, 2, 1, 15, p})] = {Octets(port.printerId), nullptr};
    mib[Under(root, {6, 2, 3, 2, 1, 16, p})] = {Octets(port.secondText), nullptr};
  }

  // Commands: a status word and three command words; 2 in the second is the
  // reset.
  mib[Under(root, {2, 1, 0})] = {Integer(kStatusGood), nullptr};
  // Any INTEGER is accepted, but only kResetCommand raises the reset flag. Nothing is stored, so
  // this word always reads back as kNoCommand.
  mib[Under(root, {2, 2, 0})] = {Integer(kNoCommand), [&state](const MibValue& v) {
                                   if (v.syntax != SNMP_SYNTAX_INT) return SNMP_ERROR_BADVALUE;
                                   if (v.integer == kResetCommand) state.resetRequested = true;
                                   return SNMP_ERROR_NOERROR;
                                 }};
  stored(Under(root, {2, 3, 0}), kNoCommand);
  stored(Under(root, {2, 4, 0}), kNoCommand);

  // Network: a new address is taken at the next reset, as devices do; mask
  // and gateway at once.
  mib[Under(root, {3, 1, 0})] = {Integer(kStatusGood), nullptr};
  // Reads the pending address while one waits, else the current address. Writing it only records
  // it in state until the reset.
  mib[Under(root, {3, 3, 0})] = {IpAddress(state.pendingAddress.value_or(d.address)),
                                 AddressSetter([&state](uint32_t a) { state.pendingAddress = a; })};
  // Mask and gateway are written straight into the device, unlike the address.
  mib[Under(root, {3, 4, 0})] = {IpAddress(d.mask), AddressSetter([&d](uint32_t a) { d.mask = a; })};
  mib[Under(root, {3, 5, 0})] = {IpAddress(d.gateway), AddressSetter([&d](uint32_t a) { d.gateway = a; })};

  // Protocols: the output ports word and one word per protocol.
  for (auto suffix : {Under(root, {6, 2, 2, 1, 0}), Under(root, {6, 3, 1, 3, 1, 0}), Under(root, {6, 3, 2, 3, 1, 0}),
                      Under(root, {6, 3, 3, 3, 1, 0}), Under(root, {8, 3, 19, 0}), Under(root, {6, 3, 5, 3, 1, 0})})
    stored(suffix, kStatusGood);

  // Address mode: the mode word and its status.
  stored(Under(root, {6, 3, 1, 4, 1, 0}), 1);
  mib[Under(root, {6, 3, 1, 1, 0})] = {Integer(kStatusGood), nullptr};
  return mib;
}

}  // namespace devsim
