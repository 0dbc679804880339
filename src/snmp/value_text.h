#pragma once
// Values as text, the way net-snmp's tools show and take them.

#include <cstdint>
#include <string>
#include <vector>

#include "snmp/winsnmp.h"

namespace snmp {

// ".1.3.6.1.2.1.1.5.0"
std::string OidText(const smiOID& oid);
// "TYPE: VALUE" (or the exception's sentence), as snmpget prints after " = ".
std::string ValueText(const smiVALUE& value);
// "OID = TYPE: VALUE"
std::string VarBindText(const smiOID& name, const smiVALUE& value);

// An OID typed by a user: dotted decimal, an optional leading dot. False when
// it does not parse; the sub-identifiers go to `arcs`.
bool ParseOid(const std::string& text, std::vector<smiUINT32>& arcs);

// A value for a set, from snmpset's type letter and text. `storage` and
// `arcs` hold the bytes or sub-identifiers the value points at. An empty
// result means success; otherwise it says what is wrong.
std::string ParseSetValue(char type, const std::string& text, std::vector<uint8_t>& storage,
                          std::vector<smiUINT32>& arcs, smiVALUE& value);

}  // namespace snmp
