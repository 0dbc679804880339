#pragma once
// Corvane's SNMPv1 manager library: a WinSNMP-style interface (same function
// names, argument orders, handle kinds, data types and error numbers) limited
// to what the library implements: SNMPv1 messages, untranslated mode, no
// retransmission, at most 63 live objects of all kinds together.
//
// Every function returns an integer: a handle or status where 0 means failure,
// with the reason kept as the last error (SnmpGetLastError). Nothing throws.
// The library owns every object behind a handle; descriptors it hands out
// (SnmpContextToStr, SnmpGetVb, SnmpOidCopy, SnmpStrToOid, SnmpEncodeMsg) are the
// caller's and are released with SnmpFreeDescriptor.

#include <cstdint>
#include <cstring>

namespace platform {
class MessageTarget;
}

using smiBYTE = uint8_t;
using smiINT = int32_t;
using smiINT32 = int32_t;
using smiUINT32 = uint32_t;
using smiTIMETICKS = uint32_t;

struct smiOCTETS {
  smiUINT32 len = 0;  // bytes; for the BITS syntax, bits
  smiBYTE* ptr = nullptr;
};

struct smiOID {
  smiUINT32 len = 0;  // number of sub-identifiers
  smiUINT32* ptr = nullptr;
};

struct smiCNTR64 {
  smiUINT32 hipart;
  smiUINT32 lopart;
};

struct smiVALUE {
  // All bytes zero, whichever member is read later: a union's initialiser only
  // covers its first member.
  smiVALUE() : syntax(0), value{} { std::memset(static_cast<void*>(this), 0, sizeof *this); }
  smiUINT32 syntax;
  union {
    smiINT32 sNumber;
    smiUINT32 uNumber;
    smiCNTR64 hNumber;
    smiOCTETS string;
    smiOID oid;
    smiBYTE empty;
  } value;
};

using SNMPAPI_STATUS = smiUINT32;
using HSNMP_SESSION = smiUINT32;
using HSNMP_ENTITY = smiUINT32;
using HSNMP_CONTEXT = smiUINT32;
using HSNMP_PDU = smiUINT32;
using HSNMP_VBL = smiUINT32;
// The notification "window": the target the transports post the session's
// message to when something arrives.
using HWND = platform::MessageTarget*;

// Value syntaxes: the BER tags themselves.
inline constexpr smiUINT32 SNMP_SYNTAX_INT = 0x02;
inline constexpr smiUINT32 SNMP_SYNTAX_INT32 = SNMP_SYNTAX_INT;
inline constexpr smiUINT32 SNMP_SYNTAX_BITS = 0x03;
inline constexpr smiUINT32 SNMP_SYNTAX_OCTETS = 0x04;
inline constexpr smiUINT32 SNMP_SYNTAX_NULL = 0x05;
inline constexpr smiUINT32 SNMP_SYNTAX_OID = 0x06;
inline constexpr smiUINT32 SNMP_SYNTAX_IPADDR = 0x40;
inline constexpr smiUINT32 SNMP_SYNTAX_CNTR32 = 0x41;
inline constexpr smiUINT32 SNMP_SYNTAX_GAUGE32 = 0x42;
inline constexpr smiUINT32 SNMP_SYNTAX_TIMETICKS = 0x43;
inline constexpr smiUINT32 SNMP_SYNTAX_OPAQUE = 0x44;
inline constexpr smiUINT32 SNMP_SYNTAX_NSAPADDR = 0x45;
inline constexpr smiUINT32 SNMP_SYNTAX_CNTR64 = 0x46;
inline constexpr smiUINT32 SNMP_SYNTAX_UINT32 = 0x47;
inline constexpr smiUINT32 SNMP_SYNTAX_NOSUCHOBJECT = 0x80;
inline constexpr smiUINT32 SNMP_SYNTAX_NOSUCHINSTANCE = 0x81;
inline constexpr smiUINT32 SNMP_SYNTAX_ENDOFMIBVIEW = 0x82;

// PDU types: the BER tags of the PDU element.
inline constexpr smiINT SNMP_PDU_GET = 0xA0;
inline constexpr smiINT SNMP_PDU_GETNEXT = 0xA1;
inline constexpr smiINT SNMP_PDU_RESPONSE = 0xA2;
inline constexpr smiINT SNMP_PDU_SET = 0xA3;
inline constexpr smiINT SNMP_PDU_V1TRAP = 0xA4;
inline constexpr smiINT SNMP_PDU_GETBULK = 0xA5;
inline constexpr smiINT SNMP_PDU_INFORM = 0xA6;
inline constexpr smiINT SNMP_PDU_TRAP = 0xA7;

// SNMP error-status values carried in a response.
inline constexpr smiINT SNMP_ERROR_NOERROR = 0;
inline constexpr smiINT SNMP_ERROR_TOOBIG = 1;
inline constexpr smiINT SNMP_ERROR_NOSUCHNAME = 2;
inline constexpr smiINT SNMP_ERROR_BADVALUE = 3;
inline constexpr smiINT SNMP_ERROR_READONLY = 4;
inline constexpr smiINT SNMP_ERROR_GENERR = 5;

inline constexpr smiUINT32 SNMPAPI_UNTRANSLATED_V1 = 1;
inline constexpr smiUINT32 SNMPAPI_OFF = 0;
inline constexpr smiUINT32 SNMPAPI_ON = 1;

// Error numbers (last errors).
inline constexpr smiUINT32 SNMPAPI_FAILURE = 0;
inline constexpr smiUINT32 SNMPAPI_SUCCESS = 1;
inline constexpr smiUINT32 SNMPAPI_ALLOC_ERROR = 2;
inline constexpr smiUINT32 SNMPAPI_CONTEXT_INVALID = 3;
inline constexpr smiUINT32 SNMPAPI_ENTITY_INVALID = 5;
inline constexpr smiUINT32 SNMPAPI_ENTITY_UNKNOWN = 6;
inline constexpr smiUINT32 SNMPAPI_INDEX_INVALID = 7;
inline constexpr smiUINT32 SNMPAPI_NOOP = 8;
inline constexpr smiUINT32 SNMPAPI_OID_INVALID = 9;
inline constexpr smiUINT32 SNMPAPI_OUTPUT_TRUNCATED = 11;
inline constexpr smiUINT32 SNMPAPI_PDU_INVALID = 12;
inline constexpr smiUINT32 SNMPAPI_SESSION_INVALID = 13;
inline constexpr smiUINT32 SNMPAPI_SYNTAX_INVALID = 14;
inline constexpr smiUINT32 SNMPAPI_VBL_INVALID = 15;
inline constexpr smiUINT32 SNMPAPI_MODE_INVALID = 16;
inline constexpr smiUINT32 SNMPAPI_NOT_INITIALIZED = 18;
inline constexpr smiUINT32 SNMPAPI_MESSAGE_INVALID = 19;
inline constexpr smiUINT32 SNMPAPI_OTHER_ERROR = 99;
inline constexpr smiUINT32 SNMPAPI_TL_NOT_INITIALIZED = 100;
inline constexpr smiUINT32 SNMPAPI_TL_NOT_SUPPORTED = 101;
inline constexpr smiUINT32 SNMPAPI_TL_NOT_AVAILABLE = 102;
inline constexpr smiUINT32 SNMPAPI_TL_UNDELIVERABLE = 104;
inline constexpr smiUINT32 SNMPAPI_TL_TIMEOUT = 108;
inline constexpr smiUINT32 SNMPAPI_TL_PDU_TOO_BIG = 109;
inline constexpr smiUINT32 SNMPAPI_TL_OTHER = 199;

// Size of the encoder's buffer and of the receive buffer.
inline constexpr smiUINT32 SNMP_MAX_MESSAGE = 1408;

// Library start and end.
SNMPAPI_STATUS SnmpStartup(smiUINT32* nMajorVersion, smiUINT32* nMinorVersion, smiUINT32* nLevel,
                           smiUINT32* nTranslateMode, smiUINT32* nRetransmitMode);
SNMPAPI_STATUS SnmpCleanup();

// Sessions.
HSNMP_SESSION SnmpOpen(HWND hWnd, smiUINT32 wMsg);
SNMPAPI_STATUS SnmpClose(HSNMP_SESSION session);
smiINT32 SnmpSendMsg(HSNMP_SESSION session, HSNMP_ENTITY srcEntity, HSNMP_ENTITY dstEntity,
                     HSNMP_CONTEXT context, HSNMP_PDU pdu);
smiINT32 SnmpRecvMsg(HSNMP_SESSION session, HSNMP_ENTITY* srcEntity, HSNMP_ENTITY* dstEntity,
                     HSNMP_CONTEXT* context, HSNMP_PDU* pdu);
SNMPAPI_STATUS SnmpRegister(HSNMP_SESSION session, HSNMP_ENTITY srcEntity, HSNMP_ENTITY dstEntity,
                            HSNMP_CONTEXT context, const smiOID* notification, smiUINT32 state);

// Entities and contexts.
HSNMP_ENTITY SnmpStrToEntity(HSNMP_SESSION session, const char* string);
SNMPAPI_STATUS SnmpEntityToStr(HSNMP_ENTITY entity, smiUINT32 size, char* string);
SNMPAPI_STATUS SnmpFreeEntity(HSNMP_ENTITY entity);
HSNMP_CONTEXT SnmpStrToContext(HSNMP_SESSION session, const smiOCTETS* string);
SNMPAPI_STATUS SnmpContextToStr(HSNMP_CONTEXT context, smiOCTETS* string);
SNMPAPI_STATUS SnmpFreeContext(HSNMP_CONTEXT context);

// Modes, time-outs and retries (reported, never acted on).
SNMPAPI_STATUS SnmpGetTranslateMode(smiUINT32* nTranslateMode);
SNMPAPI_STATUS SnmpSetTranslateMode(smiUINT32 nTranslateMode);
SNMPAPI_STATUS SnmpGetRetransmitMode(smiUINT32* nRetransmitMode);
SNMPAPI_STATUS SnmpSetRetransmitMode(smiUINT32 nRetransmitMode);
SNMPAPI_STATUS SnmpGetTimeout(HSNMP_ENTITY entity, smiTIMETICKS* nPolicyTimeout,
                              smiTIMETICKS* nActualTimeout);
SNMPAPI_STATUS SnmpSetTimeout(HSNMP_ENTITY entity, smiTIMETICKS nPolicyTimeout);
SNMPAPI_STATUS SnmpGetRetry(HSNMP_ENTITY entity, smiUINT32* nPolicyRetry, smiUINT32* nActualRetry);
SNMPAPI_STATUS SnmpSetRetry(HSNMP_ENTITY entity, smiUINT32 nPolicyRetry);

// PDUs.
HSNMP_PDU SnmpCreatePdu(HSNMP_SESSION session, smiINT PDU_type, smiINT32 request_id,
                        smiINT error_status, smiINT error_index, HSNMP_VBL varbindlist);
SNMPAPI_STATUS SnmpGetPduData(HSNMP_PDU pdu, smiINT* PDU_type, smiINT32* request_id,
                              smiINT* error_status, smiINT* error_index, HSNMP_VBL* varbindlist);
SNMPAPI_STATUS SnmpSetPduData(HSNMP_PDU pdu, const smiINT* PDU_type, const smiINT32* request_id,
                              const smiINT* non_repeaters, const smiINT* max_repetitions,
                              const HSNMP_VBL* varbindlist);
HSNMP_PDU SnmpDuplicatePdu(HSNMP_SESSION session, HSNMP_PDU pdu);
SNMPAPI_STATUS SnmpFreePdu(HSNMP_PDU pdu);

// Variable-binding lists.
HSNMP_VBL SnmpCreateVbl(HSNMP_SESSION session, const smiOID* name, const smiVALUE* value);
HSNMP_VBL SnmpDuplicateVbl(HSNMP_SESSION session, HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpFreeVbl(HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpCountVbl(HSNMP_VBL vbl);
SNMPAPI_STATUS SnmpGetVb(HSNMP_VBL vbl, smiUINT32 index, smiOID* name, smiVALUE* value);
SNMPAPI_STATUS SnmpSetVb(HSNMP_VBL vbl, smiUINT32 index, const smiOID* name, const smiVALUE* value);
SNMPAPI_STATUS SnmpDeleteVb(HSNMP_VBL vbl, smiUINT32 index);

// Errors.
SNMPAPI_STATUS SnmpGetLastError(HSNMP_SESSION session);

// Object identifiers and descriptors.
SNMPAPI_STATUS SnmpStrToOid(const char* string, smiOID* dstOID);
SNMPAPI_STATUS SnmpOidToStr(const smiOID* srcOID, smiUINT32 size, char* string);
SNMPAPI_STATUS SnmpOidCopy(const smiOID* srcOID, smiOID* dstOID);
SNMPAPI_STATUS SnmpOidCompare(const smiOID* xOID, const smiOID* yOID, smiUINT32 maxlen, smiINT* result);
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, void* descriptor);

// Messages without a transport.
SNMPAPI_STATUS SnmpEncodeMsg(HSNMP_SESSION session, HSNMP_ENTITY srcEntity, HSNMP_ENTITY dstEntity,
                             HSNMP_CONTEXT context, HSNMP_PDU pdu, smiOCTETS* msgBufDesc);
SNMPAPI_STATUS SnmpDecodeMsg(HSNMP_SESSION session, HSNMP_ENTITY* srcEntity, HSNMP_ENTITY* dstEntity,
                             HSNMP_CONTEXT* context, HSNMP_PDU* pdu, const smiOCTETS* msgBufDesc);

// The library's own additions: the last raw message received (the buffer must
// hold SNMP_MAX_MESSAGE bytes), and the serial link's query frame.
SNMPAPI_STATUS SnmpCopyLastMessage(smiBYTE* buffer, smiUINT32* length);
smiINT32 SnmpSerialQuery(HSNMP_SESSION session, HSNMP_ENTITY entity, smiUINT32 size, smiBYTE* buffer);
