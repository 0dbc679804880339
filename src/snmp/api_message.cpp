// Messages: encoding and decoding, sending and receiving through the
// transports, trap listening, and the library's own additions.
#include <cstring>

#include "snmp/message_codec.h"
#include "snmp/objects.h"
#include "snmp/transport.h"
#include "snmp/winsnmp.h"

using namespace snmp;

namespace {

// Receiving tries each open transport in this order and stops at the first one that delivers a
// message.
const smiUINT32 kReceiveOrder[] = {kTransportUdp, kTransportIpx, kTransportSerial};

bool TransportOpen(const Session& session, smiUINT32 kind) {
  switch (kind) {
    case kTransportUdp: return session.udp_open;
    case kTransportIpx: return session.ipx_open;
    // Every kind other than UDP and IPX is taken to be the serial link.
    default: return session.serial->connected;
  }
}

// The transport trap listening uses: the source entity's, else the session's
// open network transport, else a ready table, else UDP.
smiUINT32 ListenTransport(const Session& session, const Entity* source) {
  // A given source entity decides the transport even when it is serial, which SnmpRegister then
  // refuses.
  if (source != nullptr) return source->transport;
  if (session.udp_open) return kTransportUdp;
  if (session.ipx_open) return kTransportIpx;
  if (TransportIsReady(kTransportUdp)) return kTransportUdp;
  if (TransportIsReady(kTransportIpx)) return kTransportIpx;
  return kTransportUdp;
}

// Entities made empty here are filled in by a transport's receive; 0 means allocation or storage
// failed.
HSNMP_ENTITY NewEntity(HSNMP_SESSION session) {
  auto* entity = new (std::nothrow) Entity;
  if (entity == nullptr) return 0;
  return StoreObject(std::unique_ptr<Object>(entity), session);
}

// The cast is not checked; it is used only on handles that NewEntity has just stored, while the
// lock is held.
Entity& EntityOf(HSNMP_ENTITY handle) { return *static_cast<Entity*>(LookupObject(handle)); }

}  // namespace

SNMPAPI_STATUS SnmpEncodeMsg(HSNMP_SESSION session, HSNMP_ENTITY, HSNMP_ENTITY dstEntity, HSNMP_CONTEXT context,
                             HSNMP_PDU pdu, smiOCTETS* msgBufDesc) {
  auto lock = LockLibrary();
  if (CallerRecord() == nullptr) return Fail(SNMPAPI_NOT_INITIALIZED);
  // The source entity is never used. An invalid session, destination, context or PDU returns 0
  // without calling Fail here.
  if (CheckSession(session) == nullptr || CheckEntity(dstEntity, session) == nullptr) return 0;
  const Context* ctx = CheckContext(context, session);
  const Pdu* object = ctx != nullptr ? CheckPdu(pdu, session) : nullptr;
  if (object == nullptr) return 0;
  if (msgBufDesc == nullptr) return Fail(SNMPAPI_OTHER_ERROR, session);
  // The message is encoded into this stack buffer. message and length mark the part that holds the
  // result, which is copied to the caller's descriptor, and that length is returned.
  uint8_t buffer[SNMP_MAX_MESSAGE];
  const uint8_t* message = nullptr;
  size_t length = 0;
  const smiUINT32 result = EncodeMessage(*ctx, *object, buffer, sizeof buffer, &message, &length);
  if (result != SNMPAPI_SUCCESS) return Fail(result, session);
  if (!CopyOctets(smiOCTETS{static_cast<smiUINT32>(length), const_cast<uint8_t*>(message)}, *msgBufDesc)) {
    return Fail(SNMPAPI_ALLOC_ERROR, session);
  }
  return msgBufDesc->len;
}

SNMPAPI_STATUS SnmpDecodeMsg(HSNMP_SESSION session, HSNMP_ENTITY*, HSNMP_ENTITY*, HSNMP_CONTEXT* context,
                             HSNMP_PDU* pdu, const smiOCTETS* msgBufDesc) {
  auto lock = LockLibrary();
  if (CheckSession(session) == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  if (context == nullptr) return Fail(SNMPAPI_CONTEXT_INVALID, session);
  if (pdu == nullptr) return Fail(SNMPAPI_PDU_INVALID, session);
  *context = 0;
  *pdu = 0;
  // Both outputs are zeroed first, so a failing call leaves no stale handles. A zero-length
  // message with a null pointer passes this check and is left to DecodeMessage.
  if (msgBufDesc == nullptr || (msgBufDesc->len != 0 && msgBufDesc->ptr == nullptr)) {
    return Fail(SNMPAPI_MESSAGE_INVALID, session);
  }
  // Both objects are stored before decoding so that DecodeMessage can write straight into them; if
  // the PDU cannot be made, the context is destroyed again.
  const HSNMP_CONTEXT context_handle = StoreObject(std::unique_ptr<Object>(new (std::nothrow) Context), session);
  if (context_handle == 0) return Fail(SNMPAPI_ALLOC_ERROR, session);
  const HSNMP_PDU pdu_handle = SnmpCreatePdu(session, SNMP_PDU_RESPONSE, 1, 0, 0, 0);
  if (pdu_handle == 0) {
    DestroyObject(context_handle);
    return Fail(SNMPAPI_ALLOC_ERROR, session);
  }
  const smiUINT32 result = DecodeMessage(session, msgBufDesc->ptr, msgBufDesc->len,
                                         *static_cast<Context*>(LookupObject(context_handle)),
                                         *static_cast<Pdu*>(LookupObject(pdu_handle)));
  // On a decode failure both objects are destroyed, so the caller has nothing to free.
  if (result != SNMPAPI_SUCCESS) {
    DestroyObject(pdu_handle);
    DestroyObject(context_handle);
    return Fail(result, session);
  }
  *context = context_handle;
  *pdu = pdu_handle;
  return msgBufDesc->len;
}

smiINT32 SnmpSendMsg(HSNMP_SESSION session, HSNMP_ENTITY srcEntity, HSNMP_ENTITY dstEntity, HSNMP_CONTEXT context,
                     HSNMP_PDU pdu) {
  auto lock = LockLibrary();
  Session* object = CheckSession(session);
  if (object == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_SESSION_INVALID, session));
  if (srcEntity != 0 && CheckEntity(srcEntity, session) == nullptr) {
    return static_cast<smiINT32>(Fail(SNMPAPI_ENTITY_INVALID, session));
  }
  const Entity* destination = CheckEntity(dstEntity, session);
  if (destination == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_ENTITY_INVALID, session));
  if (CheckContext(context, session) == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_CONTEXT_INVALID, session));
  const Pdu* request = CheckPdu(pdu, session);
  if (request == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_PDU_INVALID, session));
  // The serial link sends without the library lock: nothing behind a handle
  // is used once the transport has it.
  const smiINT32 request_id = request->request_id;
  smiOCTETS message{};
  // SnmpEncodeMsg repeats the handle checks itself; a 0 from it ends the send with 0.
  if (SnmpEncodeMsg(session, srcEntity, dstEntity, context, pdu, &message) == 0) return 0;
  const TransportOps* ops = ReadyTransport(destination->transport);
  const int result = ops != nullptr ? ops->send(*object, *destination, message) : SNMPAPI_TL_NOT_SUPPORTED;
  // The encoded copy is freed whether or not the send succeeded.
  SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &message);
  if (result != SNMPAPI_SUCCESS) return static_cast<smiINT32>(Fail(static_cast<smiUINT32>(result), session));
  // Success returns the PDU's request id, not a status.
  return request_id;
}

smiINT32 SnmpRecvMsg(HSNMP_SESSION session, HSNMP_ENTITY* srcEntity, HSNMP_ENTITY* dstEntity, HSNMP_CONTEXT* context,
                     HSNMP_PDU* pdu) {
  auto lock = LockLibrary();
  Session* object = CheckSession(session);
  if (object == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_SESSION_INVALID, session));
  // The source and context outputs are required; the destination and PDU outputs are optional.
  if (srcEntity == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_ENTITY_INVALID, session));
  if (context == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_CONTEXT_INVALID, session));
  ProcessRecord* record = CallerRecord();
  if (record == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_NOT_INITIALIZED, session));
  *srcEntity = 0;
  if (dstEntity != nullptr) *dstEntity = 0;
  // Received into a buffer of this call's own: the serial link reads without
  // the library lock. The last message is kept in the record afterwards.
  smiBYTE received_bytes[SNMP_MAX_MESSAGE];
  smiOCTETS buffer{SNMP_MAX_MESSAGE, received_bytes};
  // Both entities are made before receiving so the transport can fill them in; if the second
  // cannot be made, the first is destroyed.
  const HSNMP_ENTITY source = NewEntity(session);
  const HSNMP_ENTITY destination = source != 0 ? NewEntity(session) : 0;
  if (destination == 0) {
    if (source != 0) DestroyObject(source);
    return static_cast<smiINT32>(Fail(SNMPAPI_ALLOC_ERROR, session));
  }
  int result = SNMPAPI_FAILURE;
  for (smiUINT32 kind : kReceiveOrder) {
    if (!TransportOpen(*object, kind)) continue;
    // buffer.len is reset on each try, because a receive sets it to the number of bytes it got.
    buffer.len = SNMP_MAX_MESSAGE;
    result = ReadyTransport(kind)->receive(*object, EntityOf(source), EntityOf(destination), buffer);
    if (result == SNMPAPI_SUCCESS) break;
  }
  // Closed meanwhile by another caller: its entities went with it.
  if (LookupObject(session) != object) return static_cast<smiINT32>(Fail(SNMPAPI_SESSION_INVALID));
  // The record is fetched again after receiving instead of reusing the pointer from before the
  // receive.
  record = CallerRecord();
  if (record == nullptr) return static_cast<smiINT32>(Fail(SNMPAPI_NOT_INITIALIZED));
  if (result == SNMPAPI_SUCCESS) {
    // Only a successful receive replaces the last message that SnmpCopyLastMessage returns.
    std::memcpy(record->receive_buffer.ptr, received_bytes, buffer.len);
    record->receive_buffer.len = buffer.len;
  }
  if (result != SNMPAPI_SUCCESS) {
    DestroyObject(source);
    DestroyObject(destination);
    return static_cast<smiINT32>(Fail(static_cast<smiUINT32>(result), session));
  }
  HSNMP_PDU received = 0;
  // The decode must report exactly the received length. A shorter decode or an empty message fails
  // as truncated, and both entities are destroyed.
  if (SnmpDecodeMsg(session, nullptr, nullptr, context, &received, &buffer) != buffer.len || buffer.len == 0) {
    DestroyObject(source);
    DestroyObject(destination);
    return static_cast<smiINT32>(Fail(SNMPAPI_OUTPUT_TRUNCATED, session));
  }
  const smiINT32 request_id = static_cast<Pdu*>(LookupObject(received))->request_id;
  if (request_id == 0) {
    // A result of 0 means failure to the caller, who would then never free
    // what was received. No request of ours carries id 0, so the message is
    // no answer to anything: drop it.
    SnmpFreeVbl(static_cast<Pdu*>(LookupObject(received))->vbl);
    DestroyObject(received);
    SnmpFreeContext(*context);
    *context = 0;
    DestroyObject(source);
    DestroyObject(destination);
    return static_cast<smiINT32>(Fail(SNMPAPI_NOOP, session));
  }
  *srcEntity = source;
  // Any output the caller did not ask for is destroyed here, the PDU's variable bindings first, so
  // nothing is left unowned.
  if (dstEntity != nullptr) {
    *dstEntity = destination;
  } else {
    DestroyObject(destination);
  }
  if (pdu != nullptr) {
    *pdu = received;
  } else {
    SnmpFreeVbl(static_cast<Pdu*>(LookupObject(received))->vbl);
    DestroyObject(received);
  }
  return request_id;
}

SNMPAPI_STATUS SnmpRegister(HSNMP_SESSION session, HSNMP_ENTITY srcEntity, HSNMP_ENTITY, HSNMP_CONTEXT,
                            const smiOID*, smiUINT32 state) {
  auto lock = LockLibrary();
  Session* object = CheckSession(session);
  if (object == nullptr) return Fail(SNMPAPI_FAILURE, session);
  const Entity* source = srcEntity != 0 ? CheckEntity(srcEntity, session) : nullptr;
  if (srcEntity != 0 && source == nullptr) return Fail(SNMPAPI_ENTITY_INVALID, session);
  const smiUINT32 kind = ListenTransport(*object, source);
  // Listening is supported only on UDP and IPX, so a serial source entity fails here.
  if (kind != kTransportUdp && kind != kTransportIpx) return Fail(SNMPAPI_TL_NOT_SUPPORTED, session);
  // state is passed to the transport unchanged; the destination, context and OID arguments are not
  // used.
  const int result = ReadyTransport(kind)->listen(*object, state);
  if (result != SNMPAPI_SUCCESS) return Fail(static_cast<smiUINT32>(result), session);
  return 1;
}

SNMPAPI_STATUS SnmpCopyLastMessage(smiBYTE* buffer, smiUINT32* length) {
  auto lock = LockLibrary();
  const ProcessRecord* record = CallerRecord();
  if (record == nullptr) return Fail(SNMPAPI_NOT_INITIALIZED);
  if (buffer == nullptr || length == nullptr) return Fail(SNMPAPI_OTHER_ERROR);
  const smiUINT32 count = record->receive_buffer.len;
  // Copies whatever the last successful SnmpRecvMsg stored; the caller's buffer must have room for
  // that many bytes.
  std::memcpy(buffer, record->receive_buffer.ptr, count);
  *length = count;
  return 1;
}

smiINT32 SnmpSerialQuery(HSNMP_SESSION session, HSNMP_ENTITY entity, smiUINT32 size, smiBYTE* buffer) {
  auto lock = LockLibrary();
  Session* object = CheckSession(session);
  const Entity* target = object != nullptr ? CheckEntity(entity, session) : nullptr;
  if (target == nullptr || buffer == nullptr) return 0;
  // The serial transport is always used, whatever the entity's own transport, and the query's
  // result is returned as is.
  return ReadyTransport(kTransportSerial)->query(*object, *target, size, buffer);
}
