/*
 * Holds one SNMP variable binding's value in fields chosen by syntax_: word1_ and word2_ for
 * numbers, bytes_ for octet syntaxes and oid_value_ for an OBJECT IDENTIFIER. Every setter calls
 * SetNull first, so fields a syntax does not use are always zero or empty, and SameValue can
 * compare every field at once. Getters check the syntax before reading, and LibraryValue and
 * TakeLibraryValue convert to and from the library's smiVALUE.
 */
#include "snmpmgr/snmp_varbind.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "snmpmgr/result_codes.h"

namespace snmpmgr {
namespace {

// LibraryValue and TakeLibraryValue both use this set to decide which values are carried as
// smiOCTETS in bytes_.
bool IsOctetSyntax(smiUINT32 syntax) {
  return syntax == SNMP_SYNTAX_OCTETS || syntax == SNMP_SYNTAX_BITS || syntax == SNMP_SYNTAX_OPAQUE ||
         syntax == SNMP_SYNTAX_NSAPADDR || syntax == SNMP_SYNTAX_IPADDR;
}

bool IsUnsignedSyntax(smiUINT32 syntax) {
  return syntax == SNMP_SYNTAX_CNTR32 || syntax == SNMP_SYNTAX_GAUGE32 || syntax == SNMP_SYNTAX_TIMETICKS ||
         syntax == SNMP_SYNTAX_UINT32;
}

// True for an empty value too, so an empty OCTET STRING displays as empty text.
bool Displayable(const std::vector<uint8_t>& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](uint8_t c) { return std::isprint(c) || std::isspace(c); });
}

}  // namespace

void CSnmpVarBind::SetNull() {
  syntax_ = SNMP_SYNTAX_NULL;
  word1_ = word2_ = 0;
  bytes_.clear();
  oid_value_.Assign(smiOID{});
}

void CSnmpVarBind::SetInteger(int32_t value) {
  SetNull();
  syntax_ = SNMP_SYNTAX_INT;
  // Stored as its bit pattern and cast back by GetInteger, so -1 is kept as 0xFFFFFFFF and read
  // back as -1.
  word1_ = static_cast<uint32_t>(value);
}

void CSnmpVarBind::SetUnsigned32(uint32_t value) {
  SetNull();
  syntax_ = SNMP_SYNTAX_UINT32;
  word1_ = value;
}

void CSnmpVarBind::SetCounter64(uint32_t high, uint32_t low) {
  SetNull();
  syntax_ = SNMP_SYNTAX_CNTR64;
  word1_ = high;
  word2_ = low;
}

void CSnmpVarBind::SetOid(const CSnmpOid& value) {
  SetNull();
  syntax_ = SNMP_SYNTAX_OID;
  oid_value_ = value;
}

void CSnmpVarBind::SetOctets(std::span<const uint8_t> bytes) {
  SetNull();
  syntax_ = SNMP_SYNTAX_OCTETS;
  bytes_.assign(bytes.begin(), bytes.end());
}

void CSnmpVarBind::SetText(const std::string& text) {
  SetOctets(std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

void CSnmpVarBind::SetIpAddress(std::span<const uint8_t> bytes) {
  SetOctets(bytes);
  // SetOctets sets OCTETS, so the syntax is changed afterwards; GetOctets then refuses this value
  // and GetIpAddress accepts it.
  syntax_ = SNMP_SYNTAX_IPADDR;
}

int CSnmpVarBind::GetInteger(int32_t& out) const {
  if (syntax_ != SNMP_SYNTAX_INT) return kWrongSyntax;
  out = static_cast<int32_t>(word1_);
  return kSnmpOk;
}

int CSnmpVarBind::GetUnsigned(uint32_t& out) const {
  if (!IsUnsignedSyntax(syntax_)) return kWrongSyntax;
  out = word1_;
  return kSnmpOk;
}

int CSnmpVarBind::GetCounter64(uint64_t& out) const {
  if (syntax_ != SNMP_SYNTAX_CNTR64) return kWrongSyntax;
  // The high word fills the upper 32 bits: high 1 and low 2 give 4294967298.
  out = (uint64_t{word1_} << 32) | word2_;
  return kSnmpOk;
}

int CSnmpVarBind::GetOidText(std::string& out) const {
  if (syntax_ != SNMP_SYNTAX_OID) return kWrongSyntax;
  if (oid_value_.empty()) return kBufferTooSmall;
  out = oid_value_.ToString();
  return kSnmpOk;
}

int CSnmpVarBind::GetBytes(smiUINT32 syntax, std::span<uint8_t> buffer, size_t& length) const {
  if (syntax_ != syntax) return kWrongSyntax;
  // length is set before the size check, so a caller that gets kBufferTooSmall still learns how
  // large a buffer it needs.
  length = bytes_.size();
  if (buffer.size() < bytes_.size()) return kBufferTooSmall;
  std::copy(bytes_.begin(), bytes_.end(), buffer.begin());
  return kSnmpOk;
}

int CSnmpVarBind::GetOctets(std::span<uint8_t> buffer, size_t& length) const {
  return GetBytes(SNMP_SYNTAX_OCTETS, buffer, length);
}

int CSnmpVarBind::GetIpAddress(std::span<uint8_t> buffer, size_t& length) const {
  return GetBytes(SNMP_SYNTAX_IPADDR, buffer, length);
}

int CSnmpVarBind::GetDisplayText(std::string& out) const {
  if (syntax_ != SNMP_SYNTAX_OCTETS) return kWrongSyntax;
  if (Displayable(bytes_)) {
    out.assign(bytes_.begin(), bytes_.end());
    return kSnmpOk;
  }
  out.clear();
  // Only the first kMaxHexDisplayBytes bytes are shown; at three characters per byte the text is
  // at most 1022 characters once the trailing space is removed.
  const size_t count = std::min(bytes_.size(), kMaxHexDisplayBytes);
  for (size_t i = 0; i < count; ++i) {
    char pair[4];
    // Two hex digits, a space and the terminator fill the four-byte pair; bytes 0x01 0x02 0xFF
    // give "01 02 FF " before the last space is removed.
    std::snprintf(pair, sizeof pair, "%02X ", bytes_[i]);
    out += pair;
  }
  if (!out.empty()) out.pop_back();
  return kSnmpOk;
}

smiVALUE CSnmpVarBind::LibraryValue() const {
  smiVALUE value;
  value.syntax = syntax_;
  if (syntax_ == SNMP_SYNTAX_CNTR64) {
    value.value.hNumber = {word1_, word2_};
  } else if (syntax_ == SNMP_SYNTAX_OID) {
    value.value.oid = oid_value_.oid();
  } else if (IsOctetSyntax(syntax_)) {
    // The pointer aims into bytes_, so the returned value stays usable only while this object
    // lives and is not set again.
    value.value.string = {static_cast<smiUINT32>(bytes_.size()), const_cast<smiBYTE*>(bytes_.data())};
  } else {
    value.value.uNumber = word1_;
  }
  return value;
}

void CSnmpVarBind::TakeLibraryValue(const smiVALUE& value) {
  const smiOCTETS& octets = value.value.string;
  if (value.syntax == SNMP_SYNTAX_INT) {
    SetInteger(value.value.sNumber);
  } else if (IsOctetSyntax(value.syntax)) {
    SetOctets(std::span<const uint8_t>(octets.ptr, octets.len));
  } else if (value.syntax == SNMP_SYNTAX_OID) {
    SetOid(CSnmpOid(value.value.oid));
  } else if (IsUnsignedSyntax(value.syntax)) {
    SetUnsigned32(value.value.uNumber);
  } else if (value.syntax == SNMP_SYNTAX_CNTR64) {
    SetCounter64(value.value.hNumber.hipart, value.value.hNumber.lopart);
  } else {
    SetNull();  // NULL and the exceptions noSuchObject, noSuchInstance, endOfMibView
  }
  // Restored after the setter so that a received Counter32, Gauge32, BITS or exception syntax
  // keeps its own syntax; exceptions keep empty storage.
  syntax_ = value.syntax;
}

// name_ is not compared, so bindings of different variables with equal values match.
bool CSnmpVarBind::SameValue(const CSnmpVarBind& other) const {
  return syntax_ == other.syntax_ && word1_ == other.word1_ && word2_ == other.word2_ && bytes_ == other.bytes_ &&
         oid_value_ == other.oid_value_;
}

}  // namespace snmpmgr
