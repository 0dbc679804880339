#pragma once
// Conveniences over the interface for what every caller releases the same way:
// the storage of a value copied out with SnmpGetVb, and the four objects a
// successful SnmpRecvMsg hands over.

#include "snmp/winsnmp.h"

namespace snmp {

// Frees the storage behind a value of any syntax (nothing for numbers).
inline void FreeValueDescriptor(smiVALUE& value) {
  void* descriptor = value.syntax == SNMP_SYNTAX_OID ? static_cast<void*>(&value.value.oid)
                                                     : static_cast<void*>(&value.value.string);
  SnmpFreeDescriptor(value.syntax, descriptor);
}

// Frees a received message: its PDU with the PDU's list, its context and its
// two entities. Zero handles are skipped.
inline void FreeReceived(HSNMP_ENTITY source, HSNMP_ENTITY destination, HSNMP_CONTEXT context, HSNMP_PDU pdu) {
  HSNMP_VBL vbl = 0;
  if (pdu != 0 && SnmpGetPduData(pdu, nullptr, nullptr, nullptr, nullptr, &vbl) != 0) {
    if (vbl != 0) SnmpFreeVbl(vbl);
    SnmpFreePdu(pdu);
  }
  if (context != 0) SnmpFreeContext(context);
  if (source != 0) SnmpFreeEntity(source);
  if (destination != 0) SnmpFreeEntity(destination);
}

}  // namespace snmp
