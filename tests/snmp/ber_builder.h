#pragma once
// Builds BER test messages from parts with correct definite lengths, so table
// rows show only what each case is about.

#include <string>

#include "snmp_test_support.h"

namespace snmp_test {

inline Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

inline Bytes Tlv(uint8_t tag, const Bytes& content) {
  Bytes out{tag};
  const size_t n = content.size();
  // Byte by byte: GCC 12 at -O3 reports a false -Warray-bounds when a list
  // is inserted here.
  if (n >= 256) {
    out.push_back(0x82);
    out.push_back(static_cast<uint8_t>(n >> 8));
  } else if (n >= 128) {
    out.push_back(0x81);
  }
  out.push_back(static_cast<uint8_t>(n));
  out.insert(out.end(), content.begin(), content.end());
  return out;
}

inline Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }
inline Bytes IntTlv(uint8_t value) { return Tlv(0x02, {value}); }
// sysName.0 = 1.3.6.1.2.1.1.5.0
inline Bytes SysName0() { return Hex("06 08 2B 06 01 02 01 01 05 00"); }
inline Bytes VarBind(const Bytes& name, const Bytes& value) { return Tlv(0x30, Cat({name, value})); }
inline Bytes Response(const Bytes& varbinds, uint8_t request_id = 5) {
  return Tlv(0xA2, Cat({IntTlv(request_id), IntTlv(0), IntTlv(0), Tlv(0x30, varbinds)}));
}
inline Bytes Message(const Bytes& pdu, const Bytes& version = IntTlv(0), const std::string& community = "public") {
  return Tlv(0x30, Cat({version, Tlv(0x04, Text(community)), pdu}));
}
// A GetResponse carrying one varbind sysName.0 with the given encoded value.
inline Bytes ResponseWith(const Bytes& value) { return Message(Response(VarBind(SysName0(), value))); }

}  // namespace snmp_test
