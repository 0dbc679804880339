#pragma once
// CSnmpVarBind: one variable with its value, owning its bytes and OID value.
// A new or reset variable is NULL. Getters return 0 or a layer code
// (kWrongSyntax for another syntax, kBufferTooSmall for a short buffer or a
// missing value) and write through their output.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "snmp/winsnmp.h"
#include "snmpmgr/snmp_oid.h"

namespace snmpmgr {

class CSnmpVarBind {
 public:
  CSnmpVarBind() = default;
  explicit CSnmpVarBind(const std::string& dotted_name) : name_(dotted_name) {}

  CSnmpOid& name() { return name_; }
  const CSnmpOid& name() const { return name_; }
  smiUINT32 syntax() const { return syntax_; }

  void SetNull();
  void SetInteger(int32_t value);
  void SetUnsigned32(uint32_t value);  // UInteger32
  void SetCounter64(uint32_t high, uint32_t low);
  void SetOid(const CSnmpOid& value);
  void SetOctets(std::span<const uint8_t> bytes);
  void SetText(const std::string& text);  // an OCTET STRING without terminator
  void SetIpAddress(std::span<const uint8_t> bytes);

  int GetInteger(int32_t& out) const;
  int GetUnsigned(uint32_t& out) const;  // Counter32, Gauge32, TimeTicks, UInteger32
  int GetCounter64(uint64_t& out) const;
  int GetOidText(std::string& out) const;
  // Copies the value into `buffer`; `length` becomes the value's length.
  int GetOctets(std::span<uint8_t> buffer, size_t& length) const;
  int GetIpAddress(std::span<uint8_t> buffer, size_t& length) const;
  // An OCTET STRING as text when every byte is printable or white space,
  // else as "01 02 FF" (at most kMaxHexDisplayBytes bytes).
  int GetDisplayText(std::string& out) const;
  static constexpr size_t kMaxHexDisplayBytes = 341;

  // The value as the library takes it; points into this object.
  smiVALUE LibraryValue() const;
  // Takes a received value of any syntax; syntaxes it does not hold become NULL.
  void TakeLibraryValue(const smiVALUE& value);
  // Same syntax and same value.
  bool SameValue(const CSnmpVarBind& other) const;

 private:
  int GetBytes(smiUINT32 syntax, std::span<uint8_t> buffer, size_t& length) const;

  CSnmpOid name_;
  CSnmpOid oid_value_;  // syntax OBJECT IDENTIFIER only
  smiUINT32 syntax_ = SNMP_SYNTAX_NULL;
  uint32_t word1_ = 0;  // the number; a Counter64's high part
  uint32_t word2_ = 0;  // a Counter64's low part
  std::vector<uint8_t> bytes_;  // octet syntaxes
};

}  // namespace snmpmgr
