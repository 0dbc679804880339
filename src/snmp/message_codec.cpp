/*
 * Turns an SNMPv1 message into bytes and back. Encoding goes through a BerEncoder that writes from
 * the buffer's end, so every sequence is fed in reverse: the PDU before the community and version,
 * a PDU's varbind list before its header, varbinds last to first, and a varbind's value before its
 * name. Decoding reads the same elements forward with a BerDecoder, fills the caller's Context and
 * Pdu, and puts the varbinds in a new list object stored for the session. A decoded SNMPv1 Trap is
 * then rewritten into SNMPv2-Trap form, and any failure destroys the list the decode made.
 */
#include "snmp/message_codec.h"

#include <cstring>
#include <iterator>

#include "snmp/ber_decoder.h"
#include "snmp/ber_encoder.h"

namespace snmp {
namespace {

constexpr uint8_t kTagSequence = 0x30;
constexpr int32_t kSnmpVersion1 = 0;
constexpr smiINT kGenericEnterpriseSpecific = 6;
constexpr smiINT kGenericTrapCount = 6;  // coldStart .. enterpriseSpecific
constexpr smiINT32 kTrapRequestId = 1;

// The varbinds the SNMPv2-Trap form adds around the SNMPv1 trap's own ones.
constexpr smiUINT32 kSysUpTime0[] = {1, 3, 6, 1, 2, 1, 1, 3, 0};
constexpr smiUINT32 kSnmpTrapOid0[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 1, 0};
constexpr smiUINT32 kSnmpTrapEnterprise0[] = {1, 3, 6, 1, 6, 3, 1, 1, 4, 3, 0};
// The last arc is overwritten for each trap: generic 0 gives .1 and generic 5 gives .6.
constexpr smiUINT32 kStandardTraps[] = {1, 3, 6, 1, 6, 3, 1, 1, 5, 0};  // last arc: generic + 1

// Relies on the PDU tag constants lying between GET and TRAP; a tag outside that range is not a
// PDU.
bool IsPduType(smiINT type) { return type >= SNMP_PDU_GET && type <= SNMP_PDU_TRAP; }

void EncodeVarBinds(BerEncoder& out, const Vbl& vbl) {
  out.Open();
  // Last to first, since each varbind is put in front of the ones already written.
  for (smiUINT32 i = vbl.count; i-- > 0;) {
    const VarBind& vb = *vbl.slots[i];
    out.Open();
    out.Value(vb.value);
    out.Oid(vb.name);
    out.Close(kTagSequence);
  }
  out.Close(kTagSequence);
}

void EncodePdu(BerEncoder& out, const Pdu& pdu) {
  out.Open();
  const Object* list = LookupObject(pdu.vbl);
  // The PDU's list must be a live list object; the element opened above stays open, but the sticky
  // error ends the encoding.
  if (list == nullptr || list->kind != kKindVbl) return out.Fail(SNMPAPI_ALLOC_ERROR);
  EncodeVarBinds(out, *static_cast<const Vbl*>(list));
  // The header fields are put in reverse, so the wire reads enterprise, agent address, generic,
  // specific, time stamp for a trap, and request id, error status, error index otherwise.
  if (pdu.type == SNMP_PDU_V1TRAP) {
    static const smiOID kNoEnterprise{};
    out.Unsigned(SNMP_SYNTAX_TIMETICKS, pdu.time_stamp);
    out.Integer(SNMP_SYNTAX_INT, pdu.specific_trap);
    out.Integer(SNMP_SYNTAX_INT, pdu.generic_trap);
    const smiOCTETS* agent = pdu.agent_addr;
    // A missing address, or one with no bytes, is written as an empty IpAddress.
    out.Octets(SNMP_SYNTAX_IPADDR, agent != nullptr ? agent->ptr : nullptr, agent != nullptr && agent->ptr ? agent->len : 0);
    out.Oid(pdu.enterprise != nullptr ? *pdu.enterprise : kNoEnterprise);
  } else if (IsPduType(pdu.type)) {
    out.Integer(SNMP_SYNTAX_INT, pdu.error_index);
    out.Integer(SNMP_SYNTAX_INT, pdu.error_status);
    out.Integer(SNMP_SYNTAX_INT, pdu.request_id);
  } else {
    return out.Fail(SNMPAPI_MESSAGE_INVALID);
  }
  out.Close(static_cast<uint8_t>(pdu.type));
}

// A new list object of the session; 0 when no slot or memory is left.
HSNMP_VBL NewList(HSNMP_SESSION session) {
  auto* vbl = new (std::nothrow) Vbl;
  if (vbl == nullptr) return 0;
  return StoreObject(std::unique_ptr<Object>(vbl), session);
}

Vbl& ListOf(HSNMP_VBL handle) { return *static_cast<Vbl*>(LookupObject(handle)); }

// No bound check here: callers keep count below kMaxVarBinds before appending. Taking an
// allocator's result directly turns a failed allocation into false.
bool Append(Vbl& vbl, VarBind* vb) {
  if (vb == nullptr) return false;
  vbl.slots[vbl.count++] = vb;
  return true;
}

VarBind* DecodeVarBind(BerDecoder& in) {
  auto* vb = new (std::nothrow) VarBind{};
  if (vb == nullptr) {
    in.Fail(SNMPAPI_ALLOC_ERROR);
    return nullptr;
  }
  // A varbind is a SEQUENCE of name then value; if any part fails, the partly filled varbind is
  // handed to FreeVarBind.
  if (in.EnterExpecting(kTagSequence) && in.ReadOid(&vb->name) && in.ReadValue(&vb->value) && in.Leave()) return vb;
  FreeVarBind(vb);
  return nullptr;
}

bool DecodeVarBinds(BerDecoder& in, Vbl& vbl) {
  if (!in.EnterExpecting(kTagSequence)) return false;
  while (in.MoreContent()) {
    // A list with more than kMaxVarBinds varbinds stops the decode with SNMPAPI_OUTPUT_TRUNCATED.
    if (vbl.count == kMaxVarBinds) return in.Fail(SNMPAPI_OUTPUT_TRUNCATED);
    if (!Append(vbl, DecodeVarBind(in))) return false;
  }
  return in.Leave();
}

bool DecodeTrapHeader(BerDecoder& in, Pdu& pdu) {
  // Both are allocated before anything is read, so a trap PDU has them even when a later read
  // fails.
  pdu.enterprise = new (std::nothrow) smiOID{};
  pdu.agent_addr = new (std::nothrow) smiOCTETS{};
  if (pdu.enterprise == nullptr || pdu.agent_addr == nullptr) return in.Fail(SNMPAPI_ALLOC_ERROR);
  if (!in.ReadOid(pdu.enterprise)) return false;
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  if (!in.EnterExpecting(SNMP_SYNTAX_IPADDR) || !in.OctetContent(&bytes, &count)) return false;
  // An empty address keeps a null pointer and length 0.
  if (count > 0) {
    pdu.agent_addr->ptr = NewArray<smiBYTE>(count);
    if (pdu.agent_addr->ptr == nullptr) return in.Fail(SNMPAPI_ALLOC_ERROR);
    std::memcpy(pdu.agent_addr->ptr, bytes, count);
    pdu.agent_addr->len = static_cast<smiUINT32>(count);
  }
  return in.Leave() && in.ReadSigned(SNMP_SYNTAX_INT, &pdu.generic_trap) &&
         in.ReadSigned(SNMP_SYNTAX_INT, &pdu.specific_trap) &&
         in.ReadUnsigned32(SNMP_SYNTAX_TIMETICKS, &pdu.time_stamp);
}

bool DecodeCommunity(BerDecoder& in, Context& context) {
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  if (!in.EnterExpecting(SNMP_SYNTAX_OCTETS) || !in.OctetContent(&bytes, &count)) return false;
  // A community longer than the context's fixed array is refused rather than cut.
  if (count > kMaxCommunity) return in.Fail(SNMPAPI_OUTPUT_TRUNCATED);
  std::memcpy(context.community.data(), bytes, count);
  context.length = static_cast<smiUINT32>(count);
  return in.Leave();
}

bool DecodePdu(BerDecoder& in, HSNMP_SESSION session, Pdu& pdu) {
  uint8_t tag = 0;
  if (!in.Enter(&tag)) return false;
  if (!IsPduType(tag)) return in.Fail(SNMPAPI_MESSAGE_INVALID);
  pdu.type = tag;
  const bool header_ok = tag == SNMP_PDU_V1TRAP
                             ? DecodeTrapHeader(in, pdu)
                             : in.ReadSigned(SNMP_SYNTAX_INT, &pdu.request_id) &&
                                   in.ReadSigned(SNMP_SYNTAX_INT, &pdu.error_status) &&
                                   in.ReadSigned(SNMP_SYNTAX_INT, &pdu.error_index);
  if (!header_ok) return false;
  // The list is made only after the header decodes, and its handle is stored in the PDU before the
  // varbinds are read, so the caller can destroy it when they fail.
  pdu.vbl = NewList(session);
  if (pdu.vbl == 0) return in.Fail(SNMPAPI_ALLOC_ERROR);
  return DecodeVarBinds(in, ListOf(pdu.vbl)) && in.Leave();
}

VarBind* NewVarBind(const smiUINT32* name, size_t name_len, smiUINT32 syntax) {
  auto* vb = new (std::nothrow) VarBind{};
  if (vb == nullptr) return nullptr;
  // A view of the constant name for CopyOid to copy from.
  const smiOID view{static_cast<smiUINT32>(name_len), const_cast<smiUINT32*>(name)};
  if (!CopyOid(view, vb->name)) {
    delete vb;
    return nullptr;
  }
  vb->value.syntax = syntax;
  return vb;
}

// snmpTrapOID.0 of an SNMPv1 trap: the enterprise followed by 0 and the specific
// number for an enterpriseSpecific trap, else one of the standard trap OIDs.
VarBind* TrapOidVarBind(const Pdu& trap) {
  VarBind* vb = NewVarBind(kSnmpTrapOid0, std::size(kSnmpTrapOid0), SNMP_SYNTAX_OID);
  if (vb == nullptr) return nullptr;
  smiOID& oid = vb->value.value.oid;
  // enterpriseSpecific: enterprise 1.3.6.1.4.1.9 with specific 5 gives 1.3.6.1.4.1.9.0.5.
  if (trap.generic_trap == kGenericEnterpriseSpecific) {
    const smiUINT32 base = trap.enterprise->len;
    oid.ptr = NewArray<smiUINT32>(base + 2);
    if (oid.ptr != nullptr) {
      if (base > 0) std::memcpy(oid.ptr, trap.enterprise->ptr, base * sizeof(smiUINT32));
      oid.ptr[base] = 0;
      oid.ptr[base + 1] = static_cast<smiUINT32>(trap.specific_trap);
      oid.len = base + 2;
    }
  } else {
    const smiOID standard{static_cast<smiUINT32>(std::size(kStandardTraps)), const_cast<smiUINT32*>(kStandardTraps)};
    if (CopyOid(standard, oid)) {
      // Generic 2 gives 1.3.6.1.6.3.1.1.5.3; a generic outside 0..5 gives last arc 0.
      const bool known = trap.generic_trap >= 0 && trap.generic_trap < kGenericTrapCount;
      oid.ptr[oid.len - 1] = known ? static_cast<smiUINT32>(trap.generic_trap + 1) : 0;
    }
  }
  // A failed array allocation or copy leaves ptr null, and the varbind is freed.
  if (oid.ptr == nullptr) {
    FreeVarBind(vb);
    return nullptr;
  }
  return vb;
}

VarBind* EnterpriseVarBind(const Pdu& trap) {
  VarBind* vb = NewVarBind(kSnmpTrapEnterprise0, std::size(kSnmpTrapEnterprise0), SNMP_SYNTAX_OID);
  if (vb != nullptr && !CopyOid(*trap.enterprise, vb->value.value.oid)) {
    FreeVarBind(vb);
    return nullptr;
  }
  return vb;
}

// Rewrites a decoded SNMPv1 Trap into an SNMPv2-Trap: sysUpTime.0,
// snmpTrapOID.0, the trap's own varbinds in order, snmpTrapEnterprise.0.
smiUINT32 RewriteTrap(HSNMP_SESSION session, Pdu& pdu) {
  const HSNMP_VBL rewritten = NewList(session);
  if (rewritten == 0) return SNMPAPI_ALLOC_ERROR;
  Vbl& out = ListOf(rewritten);
  Vbl& received = ListOf(pdu.vbl);
  // The received varbinds (at most 32) plus three added ones must fit a list.
  if (received.count + 3 > kMaxVarBinds) {
    DestroyObject(rewritten);
    return SNMPAPI_OUTPUT_TRUNCATED;
  }
  VarBind* up_time = NewVarBind(kSysUpTime0, std::size(kSysUpTime0), SNMP_SYNTAX_TIMETICKS);
  if (up_time != nullptr) up_time->value.value.uNumber = pdu.time_stamp;
  if (!Append(out, up_time) || !Append(out, TrapOidVarBind(pdu))) {
    DestroyObject(rewritten);
    return SNMPAPI_ALLOC_ERROR;
  }
  // The received varbinds move by pointer, keeping their order; the old list's count is zeroed
  // before it is destroyed so it no longer counts them.
  for (smiUINT32 i = 0; i < received.count; ++i) out.slots[out.count++] = received.slots[i];
  received.count = 0;
  DestroyObject(pdu.vbl);
  // From here the new list is the PDU's, so if the enterprise varbind fails, DecodeMessage
  // destroys it along with the moved varbinds.
  pdu.vbl = rewritten;
  if (!Append(out, EnterpriseVarBind(pdu))) return SNMPAPI_ALLOC_ERROR;
  // The enterprise is freed only after EnterpriseVarBind has copied it; the agent address has no
  // place in an SNMPv2-Trap.
  FreeOid(*pdu.enterprise);
  delete pdu.enterprise;
  pdu.enterprise = nullptr;
  delete[] pdu.agent_addr->ptr;
  delete pdu.agent_addr;
  pdu.agent_addr = nullptr;
  pdu.type = SNMP_PDU_TRAP;
  pdu.request_id = kTrapRequestId;
  pdu.error_status = 0;
  pdu.error_index = 0;
  return SNMPAPI_SUCCESS;
}

}  // namespace

// On success, message points into buffer at the first byte written and length runs to the buffer's
// end, so the result lasts only as long as buffer. The wire reads version, community, PDU.
smiUINT32 EncodeMessage(const Context& context, const Pdu& pdu, uint8_t* buffer, size_t size,
                        const uint8_t** message, size_t* length) {
  BerEncoder out(buffer, size);
  const uint8_t* end = buffer + size;
  out.Open();
  EncodePdu(out, pdu);
  out.Octets(SNMP_SYNTAX_OCTETS, context.community.data(), context.length);
  out.Integer(SNMP_SYNTAX_INT, kSnmpVersion1);
  out.Close(kTagSequence);
  // On error, message and length are left as they were.
  if (out.error() != 0) return out.error();
  *message = out.data();
  *length = out.size(end);
  return SNMPAPI_SUCCESS;
}

smiUINT32 DecodeMessage(HSNMP_SESSION session, const uint8_t* message, size_t length, Context& context,
                        Pdu& pdu) {
  // Only version 0 passes; any other version becomes SNMPAPI_MESSAGE_INVALID through the decoder's
  // error.
  BerDecoder in(message, length);
  int32_t version = -1;
  // Bytes after the Message element are ignored.
  const bool ok = in.EnterExpecting(kTagSequence) && in.ReadSigned(SNMP_SYNTAX_INT, &version) &&
                  (version == kSnmpVersion1 || in.Fail(SNMPAPI_MESSAGE_INVALID)) && DecodeCommunity(in, context) &&
                  DecodePdu(in, session, pdu) && in.Leave();
  smiUINT32 result = ok ? SNMPAPI_SUCCESS : in.error();
  // The rewrite runs only after a full decode succeeds.
  if (result == SNMPAPI_SUCCESS && pdu.type == SNMP_PDU_V1TRAP) result = RewriteTrap(session, pdu);
  // Any failure, in decoding or rewriting, destroys the list so that no object slot is left taken,
  // and pdu.vbl reads 0 afterwards.
  if (result != SNMPAPI_SUCCESS && pdu.vbl != 0) {
    DestroyObject(pdu.vbl);
    pdu.vbl = 0;
  }
  return result;
}

}  // namespace snmp
