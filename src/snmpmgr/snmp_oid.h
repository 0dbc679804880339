#pragma once
// CSnmpOid: an OID that owns its sub-identifiers (a library descriptor) and
// keeps the library's result of the last operation on it.

#include <cstdint>
#include <string>

#include "snmp/winsnmp.h"

namespace snmpmgr {

class CSnmpOid {
 public:
  CSnmpOid() = default;
  explicit CSnmpOid(const std::string& dotted) { Assign(dotted); }
  explicit CSnmpOid(const smiOID& oid) { Assign(oid); }
  CSnmpOid(const CSnmpOid& other) { Assign(other.oid_); }
  CSnmpOid& operator=(const CSnmpOid& other);
  ~CSnmpOid() { Release(); }

  // The old sub-identifiers are released first; an empty or bad text leaves
  // the OID empty with result 0.
  void Assign(const std::string& dotted);
  void Assign(const smiOID& oid);
  // Append "." and the text, or "." and the number, through the dotted form.
  void Append(const std::string& suffix);
  void Append(uint32_t arc);
  // Dotted text without a leading dot; "" when empty.
  std::string ToString() const;

  const smiOID& oid() const { return oid_; }
  bool empty() const { return oid_.len == 0; }
  SNMPAPI_STATUS result() const { return result_; }
  bool operator==(const CSnmpOid& other) const;

 private:
  void Release();

  smiOID oid_{};
  SNMPAPI_STATUS result_ = SNMPAPI_SUCCESS;
};

}  // namespace snmpmgr
