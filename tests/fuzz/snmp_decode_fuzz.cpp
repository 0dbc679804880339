// libFuzzer target: any bytes through SnmpDecodeMsg. Whatever the input, the
// decode must stay inside its buffers, end, and leave no object behind.
#include <cstdint>
#include <cstdlib>

#include "snmp/messages.h"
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
  {
    snmp::Decoded decoded;
    if (SnmpDecodeMsg(session, nullptr, nullptr, decoded.context.put(), decoded.pdu.put(), &message) != 0) {
      HSNMP_VBL vbl = 0;
      SnmpGetPduData(decoded.pdu.get(), nullptr, nullptr, nullptr, nullptr, &vbl);
      // Every decoded varbind can be copied out and freed again.
      for (smiUINT32 i = 1; i <= SnmpCountVbl(vbl); ++i) {
        if (!snmp::CopyVarBind(vbl, i)) abort();
      }
    } else if (decoded.context || decoded.pdu) {
      abort();  // a failed decode hands out nothing
    }
  }
  // A leak of handle slots would show as an object that cannot be made.
  const HSNMP_VBL probe = SnmpCreateVbl(session, nullptr, nullptr);
  if (probe == 0 || probe > 2) abort();
  SnmpFreeVbl(probe);
  return 0;
}
