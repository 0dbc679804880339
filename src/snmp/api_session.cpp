// Library start and end, sessions, last errors, modes, time-outs and retries.
#include "snmp/objects.h"
#include "snmp/transport.h"
#include "snmp/winsnmp.h"

using namespace snmp;

namespace {

// These values are reported by SnmpStartup through its output pointers.
constexpr smiUINT32 kVersionMajor = 1;
constexpr smiUINT32 kVersionMinor = 1;
constexpr smiUINT32 kSupportLevel = 1;

// Writes only when the caller supplied a destination, so every getter here accepts null outputs.
void SetIf(smiUINT32* out, smiUINT32 value) {
  if (out != nullptr) *out = value;
}

// Closes every transport the session has open, in the order UDP, IPX, serial;
// the first failure is the result.
smiUINT32 CloseTransports(Session& session) {
  smiUINT32 first_failure = SNMPAPI_SUCCESS;
  const std::pair<bool, smiUINT32> open[] = {
      {session.udp_open, kTransportUdp},
      {session.ipx_open, kTransportIpx},
      {session.serial->connected || TransportIsReady(kTransportSerial), kTransportSerial}};
  for (const auto& [is_open, kind] : open) {
    if (!is_open) continue;
    const int result = ReadyTransport(kind)->close(session);
    // Every open transport is still closed after a failure; only the first failure code is kept.
    if (result != SNMPAPI_SUCCESS && first_failure == SNMPAPI_SUCCESS) first_failure = static_cast<smiUINT32>(result);
  }
  return first_failure;
}

}  // namespace

SNMPAPI_STATUS SnmpStartup(smiUINT32* nMajorVersion, smiUINT32* nMinorVersion, smiUINT32* nLevel,
                           smiUINT32* nTranslateMode, smiUINT32* nRetransmitMode) {
  auto lock = LockLibrary();
  // Without a process record the call returns 0 and writes no outputs.
  ProcessRecord* record = ClaimRecord();
  if (record == nullptr) return 0;
  SetIf(nMajorVersion, kVersionMajor);
  SetIf(nMinorVersion, kVersionMinor);
  SetIf(nLevel, kSupportLevel);
  SetIf(nTranslateMode, record->translate_mode);
  SetIf(nRetransmitMode, record->retransmit_mode);
  // Reset: one client process is assumed. Objects left from an earlier run of
  // this process are freed rather than leaked.
  ClearReadyTransports();
  ReleaseOtherRecords(record);
  // Handle 0 is skipped because 0 means no handle. Objects of the calling process are destroyed,
  // and then every slot is emptied, including those of other processes.
  for (smiUINT32 handle = 1; handle < kHandleSlots; ++handle) {
    Slot& slot = HandleTable()[handle];
    if (slot.pid == platform::CurrentProcessId()) DestroyObject(handle);
    slot = Slot{};
  }
  return 1;
}

SNMPAPI_STATUS SnmpCleanup() {
  auto lock = LockLibrary();
  ProcessRecord* record = CallerRecord();
  if (record == nullptr) return 0;
  auto& table = HandleTable();
  for (smiUINT32 handle = 1; handle < kHandleSlots; ++handle) {
    // Sessions are closed first, so their transports close and their owned objects are freed
    // before the sweep below. SnmpClose takes the library lock again inside the one already held.
    if (table[handle].pid == record->pid && table[handle].object->kind == kKindSession) SnmpClose(handle);
  }
  for (smiUINT32 handle = 1; handle < kHandleSlots; ++handle) {
    Slot& slot = table[handle];
    if (slot.pid == record->pid) {
      DestroyObject(handle);
    } else if (slot.pid != 0 && !platform::ProcessAlive(slot.pid)) {
      slot = Slot{};
    }
  }
  delete[] record->receive_buffer.ptr;
  *record = ProcessRecord{};
  for (smiUINT32 kind : {kTransportUdp, kTransportIpx, kTransportSerial}) {
    // Transport cleanup runs last, after every session of this process has closed its transports.
    if (TransportIsReady(kind)) ReadyTransport(kind)->cleanup();
  }
  return 1;
}

HSNMP_SESSION SnmpOpen(HWND hWnd, smiUINT32 wMsg) {
  auto lock = LockLibrary();
  auto* session = new (std::nothrow) Session;
  if (session == nullptr) return Fail(SNMPAPI_ALLOC_ERROR);
  session->window = hWnd;
  session->message = wMsg;
  session->pid = platform::CurrentProcessId();
  // Sessions are stored with owner 0; objects created later name the session as their owner.
  const HSNMP_SESSION handle = StoreObject(std::unique_ptr<Object>(session), 0);
  if (handle == 0) return 0;
  // Last errors are cleared only after the session is stored, so a failed store keeps the earlier
  // error.
  session->last_error = SNMPAPI_SUCCESS;
  if (ProcessRecord* record = CallerRecord()) record->last_error = SNMPAPI_SUCCESS;
  return handle;
}

SNMPAPI_STATUS SnmpClose(HSNMP_SESSION session) {
  auto lock = LockLibrary();
  Session* object = CheckSession(session);
  if (object == nullptr) return Fail(SNMPAPI_SESSION_INVALID, session);
  // Transports close first. Their result is held back and reported only after the session's
  // objects have been freed.
  const smiUINT32 result = CloseTransports(*object);
  // The serial link's goodbye ran without the library lock: if another call
  // closed the session meanwhile, nothing is left to free.
  if (LookupObject(session) != object) return result == SNMPAPI_SUCCESS ? 1 : Fail(result);
  for (smiUINT32 handle = 1; handle < kHandleSlots; ++handle) {
    Object* owned = LookupObject(handle);
    // Only objects owned by this session are freed, and sessions among them are skipped.
    if (owned == nullptr || owned == object || owned->owner != session) continue;
    if (owned->kind == kKindVbl) {
      SnmpFreeVbl(handle);
    } else if (owned->kind != kKindSession) {
      DestroyObject(handle);
    }
  }
  DestroyObject(session);
  // A transport failure still destroys the session and then reports the first failure code.
  if (result != SNMPAPI_SUCCESS) return Fail(result);
  return 1;
}

SNMPAPI_STATUS SnmpGetLastError(HSNMP_SESSION session) {
  auto lock = LockLibrary();
  // Session 0 asks for the process-wide last error; without a process record the answer is
  // SNMPAPI_NOT_INITIALIZED.
  if (session == 0) {
    const ProcessRecord* record = CallerRecord();
    return record != nullptr ? record->last_error : SNMPAPI_NOT_INITIALIZED;
  }
  Session* object = CheckSession(session);
  // An invalid session returns the error code itself instead of going through Fail.
  if (object == nullptr) return SNMPAPI_SESSION_INVALID;
  return object->last_error;
}

SNMPAPI_STATUS SnmpGetTranslateMode(smiUINT32* nTranslateMode) {
  // Reports SNMPAPI_UNTRANSLATED_V1, the only mode SnmpSetTranslateMode accepts.
  SetIf(nTranslateMode, SNMPAPI_UNTRANSLATED_V1);
  return 1;
}

SNMPAPI_STATUS SnmpSetTranslateMode(smiUINT32 nTranslateMode) {
  auto lock = LockLibrary();
  if (nTranslateMode != SNMPAPI_UNTRANSLATED_V1) return Fail(SNMPAPI_MODE_INVALID);
  return 1;
}

SNMPAPI_STATUS SnmpGetRetransmitMode(smiUINT32* nRetransmitMode) {
  auto lock = LockLibrary();
  const ProcessRecord* record = CallerRecord();
  SetIf(nRetransmitMode, record != nullptr ? record->retransmit_mode : SNMPAPI_OFF);
  return 1;
}

SNMPAPI_STATUS SnmpSetRetransmitMode(smiUINT32 nRetransmitMode) {
  auto lock = LockLibrary();
  // SNMPAPI_OFF is the only retransmit mode accepted.
  if (nRetransmitMode != SNMPAPI_OFF) return Fail(SNMPAPI_MODE_INVALID);
  return 1;
}

SNMPAPI_STATUS SnmpGetTimeout(HSNMP_ENTITY entity, smiTIMETICKS* nPolicyTimeout, smiTIMETICKS* nActualTimeout) {
  auto lock = LockLibrary();
  if (CheckEntity(entity) == nullptr) return 0;
  const ProcessRecord* record = CallerRecord();
  // The policy timeout is the stored value divided by kTimeoutScale, or 0 without a record; the
  // actual timeout is reported as 0.
  SetIf(nPolicyTimeout, record != nullptr ? record->timeout / kTimeoutScale : 0);
  SetIf(nActualTimeout, 0);
  return 1;
}

SNMPAPI_STATUS SnmpSetTimeout(HSNMP_ENTITY entity, smiTIMETICKS) {
  auto lock = LockLibrary();
  // The result depends only on whether the entity handle is valid.
  return CheckEntity(entity) != nullptr ? 1 : 0;
}

SNMPAPI_STATUS SnmpGetRetry(HSNMP_ENTITY, smiUINT32* nPolicyRetry, smiUINT32* nActualRetry) {
  auto lock = LockLibrary();
  const ProcessRecord* record = CallerRecord();
  if (record == nullptr) return Fail(SNMPAPI_NOT_INITIALIZED);
  SetIf(nPolicyRetry, record->retry / kRetryScale);
  // Policy and actual retries are both the same stored value, scaled down by kRetryScale; the
  // entity argument is not consulted.
  SetIf(nActualRetry, record->retry / kRetryScale);
  return 1;
}

SNMPAPI_STATUS SnmpSetRetry(HSNMP_ENTITY, smiUINT32 nPolicyRetry) {
  auto lock = LockLibrary();
  ProcessRecord* record = CallerRecord();
  if (record == nullptr) return Fail(SNMPAPI_NOT_INITIALIZED);
  // The value is stored scaled by kRetryScale, and SnmpGetRetry divides it back, so setting 3
  // reads back as 3.
  record->retry = nPolicyRetry * kRetryScale;
  return 1;
}
