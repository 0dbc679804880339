#pragma once
// SNMPv1 messages: a context (community) and a PDU with its varbind list to BER
// and back. Decoding makes the PDU's varbind list in the session and rewrites an
// SNMPv1 Trap into the SNMPv2-Trap form before the caller sees it.

#include <cstddef>
#include <cstdint>

#include "snmp/objects.h"

namespace snmp {

// Encodes into `buffer` (written from its end). On success *message points at
// the first byte inside `buffer` and the result is SNMPAPI_SUCCESS; otherwise
// the result is the error number.
smiUINT32 EncodeMessage(const Context& context, const Pdu& pdu, uint8_t* buffer, size_t size,
                        const uint8_t** message, size_t* length);

// Decodes `message` into `context` and `pdu` (made by the caller), storing new
// varbind lists as objects of `session`. Returns SNMPAPI_SUCCESS or the error
// number; on failure every list it made is freed and the PDU's list is 0.
smiUINT32 DecodeMessage(HSNMP_SESSION session, const uint8_t* message, size_t length, Context& context,
                        Pdu& pdu);

}  // namespace snmp
