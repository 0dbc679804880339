// Entities (transport addresses) and contexts (communities).
#include <cstring>

#include "snmp/objects.h"
#include "snmp/transport.h"
#include "snmp/winsnmp.h"

using namespace snmp;

namespace {

constexpr char kSerialPrefix[] = "COM";

// The text's form picks the transport: a dot means IPv4, a name not starting
// with "COM" means IPX, otherwise a serial port.
smiUINT32 TransportForText(const char* text) {
  if (std::strchr(text, '.') != nullptr) return kTransportUdp;
  if (std::strncmp(text, kSerialPrefix, std::strlen(kSerialPrefix)) != 0) return kTransportIpx;
  return kTransportSerial;
}

}  // namespace

HSNMP_ENTITY SnmpStrToEntity(HSNMP_SESSION session, const char* string) {
  auto lock = LockLibrary();
  // A caller with no process record is reported as an invalid session as well.
  if (CallerRecord() == nullptr || CheckSession(session) == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  if (string == nullptr) return Fail(SNMPAPI_ENTITY_UNKNOWN, session);
  // The transport is chosen from the text's form alone, before any parsing.
  const TransportOps* ops = ReadyTransport(TransportForText(string));
  Entity parsed;
  int result = 0;
  {
    // A host name may keep the resolver for seconds; other callers go on.
    LibraryUnlocked unlocked;
    result = ops->str_to_address(string, parsed);
  }
  // The lock was released for the parse, so the session may have been closed in the meantime; it
  // is checked again before anything is stored under it.
  if (CheckSession(session) == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  if (result != SNMPAPI_SUCCESS) return Fail(SNMPAPI_ENTITY_UNKNOWN, session);
  // The parsed entity is copied into a heap object that StoreObject then owns; a 0 handle from
  // StoreObject means storing failed.
  auto* entity = new (std::nothrow) Entity(parsed);
  if (entity == nullptr) return Fail(SNMPAPI_ALLOC_ERROR, session);
  const HSNMP_ENTITY handle = StoreObject(std::unique_ptr<Object>(entity), session);
  if (handle == 0) return Fail(SNMPAPI_ALLOC_ERROR, session);
  return handle;
}

SNMPAPI_STATUS SnmpEntityToStr(HSNMP_ENTITY entity, smiUINT32 size, char* string) {
  auto lock = LockLibrary();
  Entity* object = CheckEntity(entity);
  // An unknown handle returns 0 without going through Fail, unlike the other failures in this
  // function.
  if (object == nullptr) return 0;
  const TransportOps* ops = ReadyTransport(object->transport);
  if (ops == nullptr) return 1;
  // A null output buffer is reported as truncated output.
  if (string == nullptr) return Fail(SNMPAPI_OUTPUT_TRUNCATED, object->owner);
  const int result = ops->address_to_str(*object, size, string);
  if (result != SNMPAPI_SUCCESS) return Fail(static_cast<smiUINT32>(result), object->owner);
  return 1;
}

SNMPAPI_STATUS SnmpFreeEntity(HSNMP_ENTITY entity) {
  auto lock = LockLibrary();
  if (CheckEntity(entity) == nullptr) return 0;
  DestroyObject(entity);
  return 1;
}

HSNMP_CONTEXT SnmpStrToContext(HSNMP_SESSION session, const smiOCTETS* string) {
  auto lock = LockLibrary();
  if (CheckSession(session) == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  if (string == nullptr || string->len == 0 || string->ptr == nullptr) return Fail(SNMPAPI_CONTEXT_INVALID, session);
  // Lengths up to and including kMaxCommunity are accepted; a longer community is refused as
  // truncated rather than being cut.
  if (string->len > kMaxCommunity) return Fail(SNMPAPI_OUTPUT_TRUNCATED, session);
  auto* context = new (std::nothrow) Context;
  if (context == nullptr) return Fail(SNMPAPI_ALLOC_ERROR, session);
  // The community is kept as raw bytes with its length and no terminator, so embedded zero bytes
  // survive.
  std::memcpy(context->community.data(), string->ptr, string->len);
  context->length = string->len;
  return StoreObject(std::unique_ptr<Object>(context), session);
}

SNMPAPI_STATUS SnmpContextToStr(HSNMP_CONTEXT context, smiOCTETS* string) {
  auto lock = LockLibrary();
  Context* object = CheckContext(context);
  if (object == nullptr) return Fail(SNMPAPI_CONTEXT_INVALID);
  if (string == nullptr) return Fail(SNMPAPI_OTHER_ERROR, object->owner);
  const smiOCTETS stored{object->length, object->community.data()};
  // A CopyOctets failure is reported as an allocation error.
  if (!CopyOctets(stored, *string)) return Fail(SNMPAPI_ALLOC_ERROR, object->owner);
  return 1;
}

SNMPAPI_STATUS SnmpFreeContext(HSNMP_CONTEXT context) {
  auto lock = LockLibrary();
  if (CheckContext(context) == nullptr) return Fail(SNMPAPI_CONTEXT_INVALID);
  DestroyObject(context);
  return 1;
}
