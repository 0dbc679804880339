#pragma once
// Shared helpers of the SNMP library tests: a started library with one
// session, OIDs and values built from literals, hex byte strings, and encode /
// decode wrappers that return plain vectors.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "snmp/release.h"
#include "snmp/winsnmp.h"

namespace snmp_test {

using Bytes = std::vector<uint8_t>;

// "30 0c 02 01" -> bytes; spaces are ignored.
inline Bytes Hex(const std::string& text) {
  Bytes out;
  std::string digits;
  for (char c : text) {
    if (c == ' ') continue;
    digits += c;
    if (digits.size() == 2) {
      out.push_back(static_cast<uint8_t>(std::stoul(digits, nullptr, 16)));
      digits.clear();
    }
  }
  return out;
}

inline std::string ToHex(const Bytes& bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    if (!out.empty()) out += ' ';
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// An OID that owns its sub-identifiers.
struct Oid {
  Oid(std::initializer_list<smiUINT32> arcs) : arcs(arcs) {}
  explicit Oid(std::vector<smiUINT32> a) : arcs(std::move(a)) {}
  std::vector<smiUINT32> arcs;
  smiOID view() { return smiOID{static_cast<smiUINT32>(arcs.size()), arcs.data()}; }
};

inline std::vector<smiUINT32> Arcs(const smiOID& oid) { return {oid.ptr, oid.ptr + oid.len}; }

inline smiVALUE Int(smiINT32 v) {
  smiVALUE value;
  value.syntax = SNMP_SYNTAX_INT;
  value.value.sNumber = v;
  return value;
}
inline smiVALUE Unsigned(smiUINT32 syntax, smiUINT32 v) {
  smiVALUE value;
  value.syntax = syntax;
  value.value.uNumber = v;
  return value;
}
inline smiVALUE Null(smiUINT32 syntax = SNMP_SYNTAX_NULL) {
  smiVALUE value;
  value.syntax = syntax;
  return value;
}
// Octet values point into `storage`, which must outlive the value.
inline smiVALUE Octets(smiUINT32 syntax, Bytes& storage) {
  smiVALUE value;
  value.syntax = syntax;
  value.value.string = {static_cast<smiUINT32>(storage.size()), storage.data()};
  return value;
}

// A started library with one session; cleaned up after each test.
class SnmpFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr), 1u);
    session_ = SnmpOpen(nullptr, 0);
    ASSERT_NE(session_, 0u);
  }
  void TearDown() override { SnmpCleanup(); }

  HSNMP_CONTEXT Community(const std::string& text) {
    smiOCTETS octets{static_cast<smiUINT32>(text.size()),
                     reinterpret_cast<smiBYTE*>(const_cast<char*>(text.data()))};
    return SnmpStrToContext(session_, &octets);
  }

  // Encodes a PDU of `type` with the given varbinds; empty on failure.
  Bytes Encode(smiINT type, smiINT32 request_id, std::vector<std::pair<Oid, smiVALUE>> varbinds,
               const std::string& community = "public") {
    const HSNMP_VBL vbl = SnmpCreateVbl(session_, nullptr, nullptr);
    for (auto& [name, value] : varbinds) {
      smiOID view = name.view();
      EXPECT_EQ(SnmpSetVb(vbl, 0, &view, &value), 1u);
    }
    return EncodePdu(SnmpCreatePdu(session_, type, request_id, 0, 0, vbl), community);
  }

  Bytes EncodePdu(HSNMP_PDU pdu, const std::string& community = "public") {
    const HSNMP_ENTITY agent = SnmpStrToEntity(session_, "127.0.0.1");
    const HSNMP_CONTEXT context = Community(community);
    smiOCTETS out{};
    if (SnmpEncodeMsg(session_, 0, agent, context, pdu, &out) == 0) return {};
    Bytes bytes(out.ptr, out.ptr + out.len);
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &out);
    return bytes;
  }

  struct Decoded {
    SNMPAPI_STATUS status = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
  };
  Decoded Decode(const Bytes& bytes) {
    Decoded d;
    smiOCTETS in{static_cast<smiUINT32>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
    d.status = SnmpDecodeMsg(session_, nullptr, nullptr, &d.context, &d.pdu, &in);
    return d;
  }

  // The varbinds of a PDU as (name, value) copies that free themselves.
  struct VarBindCopy {
    std::vector<smiUINT32> name;
    smiVALUE value{};
  };
  std::vector<VarBindCopy> VarBinds(HSNMP_PDU pdu) {
    HSNMP_VBL vbl = 0;
    SnmpGetPduData(pdu, nullptr, nullptr, nullptr, nullptr, &vbl);
    std::vector<VarBindCopy> out;
    for (smiUINT32 i = 1; i <= SnmpCountVbl(vbl); ++i) {
      smiOID name{};
      VarBindCopy copy;
      EXPECT_EQ(SnmpGetVb(vbl, i, &name, &copy.value), 1u);
      copy.name = Arcs(name);
      SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
      out.push_back(copy);
      kept_.push_back(copy.value);
    }
    return out;
  }

  ~SnmpFixture() override {
    for (smiVALUE& value : kept_) {
      snmp::FreeValueDescriptor(value);
    }
  }

  HSNMP_SESSION session_ = 0;

 private:
  std::vector<smiVALUE> kept_;
};

}  // namespace snmp_test
