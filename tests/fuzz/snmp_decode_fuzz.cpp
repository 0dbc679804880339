// libFuzzer target: any bytes through SnmpDecodeMsg. Whatever the input, the
// decode must stay inside its buffers, end, and leave no object behind.
#include <cstdint>
#include <cstdlib>

#include "snmp/release.h"
#include "snmp/winsnmp.h"

namespace {

HSNMP_SESSION Session() {
  static const HSNMP_SESSION session = [] {
    SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr);
    return SnmpOpen(nullptr, 0);
  }();
  return session;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const HSNMP_SESSION session = Session();
  smiOCTETS message{static_cast<smiUINT32>(size), const_cast<uint8_t*>(data)};
  HSNMP_CONTEXT context = 0;
  HSNMP_PDU pdu = 0;
  if (SnmpDecodeMsg(session, nullptr, nullptr, &context, &pdu, &message) != 0) {
    HSNMP_VBL vbl = 0;
    SnmpGetPduData(pdu, nullptr, nullptr, nullptr, nullptr, &vbl);
    // Every decoded varbind can be copied out and freed again.
    for (smiUINT32 i = 1; i <= SnmpCountVbl(vbl); ++i) {
      smiOID name{};
      smiVALUE value{};
      if (SnmpGetVb(vbl, i, &name, &value) == 0) abort();
      SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
      snmp::FreeValueDescriptor(value);
    }
    snmp::FreeReceived(0, 0, context, pdu);
  } else if (context != 0 || pdu != 0) {
    abort();  // a failed decode hands out nothing
  }
  // A leak of handle slots would show as an object that cannot be made.
  const HSNMP_VBL probe = SnmpCreateVbl(session, nullptr, nullptr);
  if (probe == 0 || probe > 2) abort();
  SnmpFreeVbl(probe);
  return 0;
}
