/*
 * Keeps the process-wide handle table, the per-process records and the objects stored behind
 * handles. Each slot pairs an object pointer with its owner's process id, and a slot or record
 * whose process is no longer alive counts as free. CheckKind-based checkers turn a handle into a
 * typed object or record SNMPAPI_ENTITY_INVALID through RecordError. The copy and free helpers
 * deep-copy and release OID, octet and value descriptors with non-throwing allocation. One
 * recursive mutex serialises callers, and LibraryUnlocked opens it for a scope.
 */
#include "snmp/objects.h"

#include <cerrno>
#include <cstring>
#include <type_traits>

#include "snmp/serial_link_port.h"
#include "snmp/transport.h"

namespace snmp {
namespace {

// Indexed by handle & 0xFFFF; slot 0 is never given out, so a 0 handle always fails lookup.
std::array<Slot, kHandleSlots> g_slots;
std::array<ProcessRecord, kProcessRecords> g_records;

}  // namespace

namespace {

// The kind tag decides whether the static_cast is made; a report_session of 0 records the error on
// the process only.
template <class T>
T* CheckKind(smiUINT32 handle, smiUINT32 kind, HSNMP_SESSION report_session) {
  Object* object = LookupObject(handle);
  if (object != nullptr && object->kind == kind) return static_cast<T*>(object);
  RecordError(SNMPAPI_ENTITY_INVALID, report_session);
  return nullptr;
}

}  // namespace

// Destroying a session closes its transports, so DestroyObject on a session handle also closes
// them.
Session::~Session() { CloseSessionTransports(*this); }

// Only the trap fields are freed here; the varbind list behind vbl is left alone.
Pdu::~Pdu() {
  if (enterprise != nullptr) {
    FreeOid(*enterprise);
    delete enterprise;
  }
  if (agent_addr != nullptr) {
    delete[] agent_addr->ptr;
    delete agent_addr;
  }
}

// Only the first `count` slots are freed; FreeVarBind skips null entries.
Vbl::~Vbl() {
  for (smiUINT32 i = 0; i < count; ++i) FreeVarBind(slots[i]);
}

namespace {
// A function-local static is built on first use, whatever the order of static initialisation.
// Recursive, so one library function can call another while holding it.
std::recursive_mutex& LibraryMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}
}  // namespace

std::unique_lock<std::recursive_mutex> LockLibrary() { return std::unique_lock(LibraryMutex()); }

// A caller that holds the lock more than once (a function of the library
// calling another) keeps it: nothing is let in, which is safe, only slower.
LibraryUnlocked::LibraryUnlocked() { LibraryMutex().unlock(); }
// This relock pairs with the single unlock in the constructor, so the caller holds the lock as
// many times after the scope as before.
LibraryUnlocked::~LibraryUnlocked() { LibraryMutex().lock(); }

// Linear search of the five records by the current process id; null when this process has none.
ProcessRecord* CallerRecord() {
  const int32_t self = platform::CurrentProcessId();
  for (ProcessRecord& record : g_records) {
    if (record.pid == self) return &record;
  }
  return nullptr;
}

// The caller's own record comes first. Otherwise the first free or dead-process record is reset
// and given a fresh zeroed buffer of SNMP_MAX_MESSAGE bytes. Null when every record belongs to a
// live process or allocation fails.
ProcessRecord* ClaimRecord() {
  if (ProcessRecord* own = CallerRecord()) return own;
  for (ProcessRecord& record : g_records) {
    if (record.pid != 0 && platform::ProcessAlive(record.pid)) continue;
    delete[] record.receive_buffer.ptr;
    record = ProcessRecord{};
    record.receive_buffer.ptr = NewArray<smiBYTE>(SNMP_MAX_MESSAGE);
    // The record was already reset with pid 0, so it stays free after a failed allocation.
    if (record.receive_buffer.ptr == nullptr) return nullptr;
    std::memset(record.receive_buffer.ptr, 0, SNMP_MAX_MESSAGE);
    record.receive_buffer.len = SNMP_MAX_MESSAGE;
    record.pid = platform::CurrentProcessId();
    return &record;
  }
  return nullptr;
}

// A null `keep` clears every record.
void ReleaseOtherRecords(const ProcessRecord* keep) {
  for (ProcessRecord& record : g_records) {
    if (&record == keep) continue;
    delete[] record.receive_buffer.ptr;
    record = ProcessRecord{};
  }
}

std::array<Slot, kHandleSlots>& HandleTable() { return g_slots; }

// The first empty or dead slot from 1 is taken. A session owns itself: the first session in an
// empty table gets handle 1 with owner 1.
smiUINT32 StoreObject(std::unique_ptr<Object> object, smiUINT32 owner_session) {
  for (smiUINT32 handle = 1; handle < kHandleSlots; ++handle) {
    Slot& slot = g_slots[handle];
    if (slot.pid != 0 && platform::ProcessAlive(slot.pid)) continue;
    // A slot left by a process that died is reused; its object belonged to that
    // process and is not ours to free.
    object->owner = object->kind == kKindSession ? handle : owner_session;
    slot.object = object.release();
    slot.pid = platform::CurrentProcessId();
    return handle;
  }
  // Reached when all 63 slots belong to live processes.
  RecordError(SNMPAPI_ALLOC_ERROR);
  return 0;
}

Object* LookupObject(smiUINT32 handle) {
  const smiUINT32 index = handle & 0xFFFF;
  if (index == 0 || index >= kHandleSlots) return nullptr;
  Slot& slot = g_slots[index];
  if (slot.pid == 0) return nullptr;
  // A dead owner's slot is cleared without deleting its object. For example, handle 0x10005 maps
  // to slot 5.
  if (!platform::ProcessAlive(slot.pid)) {
    slot = Slot{};
    return nullptr;
  }
  return slot.object;
}

// Neither the kind nor the owner is checked. The slot is emptied before delete, so a lookup made
// while the destructor runs finds nothing.
void DestroyObject(smiUINT32 handle) {
  const smiUINT32 index = handle & 0xFFFF;
  if (index == 0 || index >= kHandleSlots) return;
  Object* object = g_slots[index].object;
  g_slots[index] = Slot{};
  delete object;
}

Session* CheckSession(HSNMP_SESSION session) {
  return CheckKind<Session>(session, kKindSession, session);
}
Entity* CheckEntity(HSNMP_ENTITY entity, HSNMP_SESSION report_session) {
  return CheckKind<Entity>(entity, kKindEntity, report_session);
}
Context* CheckContext(HSNMP_CONTEXT context, HSNMP_SESSION report_session) {
  return CheckKind<Context>(context, kKindContext, report_session);
}
Pdu* CheckPdu(HSNMP_PDU pdu, HSNMP_SESSION report_session) {
  return CheckKind<Pdu>(pdu, kKindPdu, report_session);
}
Vbl* CheckVbl(HSNMP_VBL vbl, HSNMP_SESSION report_session) {
  return CheckKind<Vbl>(vbl, kKindVbl, report_session);
}

// A caller without a record only sets the session's error.
void RecordError(smiUINT32 code, smiUINT32 handle) {
  if (code == SNMPAPI_SUCCESS) return;
  if (ProcessRecord* record = CallerRecord()) record->last_error = code;
  Object* object = handle != 0 ? LookupObject(handle) : nullptr;
  if (object != nullptr && object->kind == kKindSession) static_cast<Session*>(object)->last_error = code;
}

bool IsOctetSyntax(smiUINT32 syntax) {
  switch (syntax) {
    case SNMP_SYNTAX_BITS:
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
      return true;
    default:
      return false;
  }
}

void FreeOid(smiOID& oid) {
  delete[] oid.ptr;
  oid = smiOID{};
}

// Numbers and the null-like syntaxes have no storage, so nothing is freed for them.
void FreeValue(smiVALUE& value) {
  if (IsOctetSyntax(value.syntax)) {
    delete[] value.value.string.ptr;
    value.value.string = smiOCTETS{};
  } else if (value.syntax == SNMP_SYNTAX_OID) {
    FreeOid(value.value.oid);
  }
}

// A descriptor ({len, ptr}) with a copy of the source's elements.
template <class Descriptor>
static bool CopyDescriptor(const Descriptor& from, Descriptor& to) {
  using Element = std::remove_pointer_t<decltype(from.ptr)>;
  // The target is emptied first, so it is empty on a false return. An empty or null source gives
  // an empty target and true.
  to = Descriptor{};
  if (from.len == 0 || from.ptr == nullptr) return true;
  to.ptr = NewArray<Element>(from.len);
  if (to.ptr == nullptr) return false;
  std::memcpy(to.ptr, from.ptr, from.len * sizeof(Element));
  to.len = from.len;
  return true;
}

bool CopyOid(const smiOID& from, smiOID& to) { return CopyDescriptor(from, to); }
bool CopyOctets(const smiOCTETS& from, smiOCTETS& to) { return CopyDescriptor(from, to); }

// The bytes behind an octet value: its length counts bits for BITS.
static smiOCTETS OctetStorage(const smiVALUE& value) {
  smiOCTETS storage = value.value.string;
  // BITS rounds up to whole bytes: 10 bits gives 2 bytes.
  if (value.syntax == SNMP_SYNTAX_BITS) storage.len = (storage.len + 7) / 8;
  return storage;
}

smiUINT32 CopyValue(const smiVALUE& from, smiVALUE& to) {
  to = smiVALUE{};
  to.syntax = from.syntax;
  switch (from.syntax) {
    case SNMP_SYNTAX_INT:
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
      to.value.uNumber = from.value.uNumber;
      return SNMPAPI_SUCCESS;
    case SNMP_SYNTAX_CNTR64:
      to.value.hNumber = from.value.hNumber;
      return SNMPAPI_SUCCESS;
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
      to.value.empty = from.value.empty;
      return SNMPAPI_SUCCESS;
    case SNMP_SYNTAX_OID:
      if (from.value.oid.len != 0 && from.value.oid.ptr == nullptr) return SNMPAPI_OTHER_ERROR;
      return CopyOid(from.value.oid, to.value.oid) ? SNMPAPI_SUCCESS : SNMPAPI_ALLOC_ERROR;
    default:
      break;
  }
  if (!IsOctetSyntax(from.syntax)) return SNMPAPI_SYNTAX_INVALID;
  // A non-zero length with a null pointer is rejected before any allocation.
  if (from.value.string.len != 0 && from.value.string.ptr == nullptr) return SNMPAPI_OTHER_ERROR;
  if (!CopyOctets(OctetStorage(from), to.value.string)) return SNMPAPI_ALLOC_ERROR;
  // The source's length is restored, so BITS keeps its bit count: 10 bits are copied as 2 bytes,
  // and len becomes 10 again.
  to.value.string.len = from.value.string.len;
  return SNMPAPI_SUCCESS;
}

void FreeVarBind(VarBind* vb) {
  if (vb == nullptr) return;
  FreeOid(vb->name);
  FreeValue(vb->value);
  delete vb;
}

}  // namespace snmp
