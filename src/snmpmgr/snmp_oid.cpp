/*
 * Keeps an OID in a library descriptor. Every assignment first releases the held sub-identifiers,
 * then fills oid_ through SnmpStrToOid or SnmpOidCopy and keeps that call's result. On a failed
 * call oid_ is reset to empty, so Release never frees a half-filled descriptor. Append rebuilds
 * the OID from its dotted text.
 */
#include "snmpmgr/snmp_oid.h"

#include <algorithm>

namespace snmpmgr {
namespace {

// The library's limit for an OID's dotted text.
constexpr smiUINT32 kDottedBuffer = 1408;

}  // namespace

CSnmpOid& CSnmpOid::operator=(const CSnmpOid& other) {
  if (this != &other) Assign(other.oid_);
  return *this;
}

void CSnmpOid::Release() {
  if (oid_.ptr != nullptr) SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid_);
  oid_ = {};
}

void CSnmpOid::Assign(const std::string& dotted) {
  Release();
  result_ = SnmpStrToOid(dotted.c_str(), &oid_);
  if (result_ == 0) oid_ = {};
}

void CSnmpOid::Assign(const smiOID& oid) {
  if (&oid == &oid_) return;
  Release();
  // An empty source is not copied: after Release the target is already empty, and the result
  // counts as success.
  result_ = oid.len == 0 ? SNMPAPI_SUCCESS : SnmpOidCopy(&oid, &oid_);
  if (result_ == 0) oid_ = {};
}

void CSnmpOid::Append(const std::string& suffix) {
  // Suffixes of the string table start with the dot themselves.
  Assign(ToString() + (suffix.starts_with('.') ? "" : ".") + suffix);
}

// Appending arc 5 to 1.3.6 builds "1.3.6" + "." + "5", so the OID becomes 1.3.6.5.
void CSnmpOid::Append(uint32_t arc) { Append(std::to_string(arc)); }

std::string CSnmpOid::ToString() const {
  if (oid_.len == 0) return {};
  char text[kDottedBuffer];
  // A failed conversion returns empty text, the same as an empty OID.
  if (SnmpOidToStr(&oid_, sizeof text, text) == 0) return {};
  return text;
}

bool CSnmpOid::operator==(const CSnmpOid& other) const {
  // Lengths are compared first, so std::equal never reads past the shorter array; two empty OIDs
  // compare equal.
  return oid_.len == other.oid_.len && std::equal(oid_.ptr, oid_.ptr + oid_.len, other.oid_.ptr);
}

}  // namespace snmpmgr
