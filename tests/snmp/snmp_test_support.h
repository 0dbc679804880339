#pragma once
// Shared helpers of the SNMP library tests: a started library with one
// session, OIDs and values built from literals, hex byte strings, and encode /
// decode wrappers that return plain vectors.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "snmp/handles.h"
#include "snmp/messages.h"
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
    library_.emplace();
    ASSERT_TRUE(library_->started());
    Reopen(nullptr);
    ASSERT_TRUE(session_);
  }
  void TearDown() override {
    session_.reset();
    library_.reset();
  }
  HSNMP_SESSION session() const { return session_.get(); }
  // Closes the session and opens one that posts its notices to `target`.
  void Reopen(HWND target) {
    session_.reset();
    session_ = snmp::OpenSession(target);
  }
  // For a test that closed the session itself, the close being what it
  // tests: `session` takes its place.
  void Adopt(HSNMP_SESSION session) {
    session_.release();
    session_.reset(session);
  }

  HSNMP_CONTEXT Community(const std::string& text) {
    smiOCTETS octets{static_cast<smiUINT32>(text.size()),
                     reinterpret_cast<smiBYTE*>(const_cast<char*>(text.data()))};
    return SnmpStrToContext(session(), &octets);
  }

  // Encodes a PDU of `type` with the given varbinds; empty on failure.
  Bytes Encode(smiINT type, smiINT32 request_id, std::vector<std::pair<Oid, smiVALUE>> varbinds,
               const std::string& community = "public") {
    const snmp::VblHandle vbl(SnmpCreateVbl(session(), nullptr, nullptr));
    for (auto& [name, value] : varbinds) {
      smiOID view = name.view();
      EXPECT_EQ(SnmpSetVb(vbl.get(), 0, &view, &value), 1u);
    }
    const snmp::PduHandle pdu(SnmpCreatePdu(session(), type, request_id, 0, 0, vbl.get()));
    return EncodePdu(pdu.get(), community);
  }

  Bytes EncodePdu(HSNMP_PDU pdu, const std::string& community = "public") {
    const snmp::EntityHandle agent(SnmpStrToEntity(session(), "127.0.0.1"));
    const snmp::ContextHandle context = snmp::MakeContext(session(), community);
    return snmp::Encode(session(), agent.get(), context.get(), pdu).value_or(Bytes());
  }

  struct Decoded {
    SNMPAPI_STATUS status = 0;
    HSNMP_CONTEXT context = 0;
    HSNMP_PDU pdu = 0;
  };
  Decoded Decode(const Bytes& bytes) {
    Decoded d;
    smiOCTETS in{static_cast<smiUINT32>(bytes.size()), const_cast<uint8_t*>(bytes.data())};
    d.status = SnmpDecodeMsg(session(), nullptr, nullptr, &d.context, &d.pdu, &in);
    return d;
  }

  // The varbinds of a PDU as (name, value) copies; the values' storage lives
  // as long as the fixture.
  struct VarBindCopy {
    std::vector<smiUINT32> name;
    smiVALUE value{};
  };
  std::vector<VarBindCopy> VarBinds(HSNMP_PDU pdu) {
    HSNMP_VBL vbl = 0;
    SnmpGetPduData(pdu, nullptr, nullptr, nullptr, nullptr, &vbl);
    std::vector<VarBindCopy> out;
    for (smiUINT32 i = 1; i <= SnmpCountVbl(vbl); ++i) {
      std::optional<snmp::VarBindCopy> copy = snmp::CopyVarBind(vbl, i);
      EXPECT_TRUE(copy.has_value());
      if (!copy) break;
      out.push_back({Arcs(copy->name()), copy->value()});
      kept_.push_back(std::move(*copy));
    }
    return out;
  }

 private:
  std::optional<snmp::Library> library_;
  snmp::SessionHandle session_;  // after the library: it goes first
  std::vector<snmp::VarBindCopy> kept_;
};

}  // namespace snmp_test
