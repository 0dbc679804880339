#pragma once
// The objects behind the library's handles, the one handle table they share,
// the per-process records and the recording of last errors.


#include <array>
#include <cstddef>
#include <memory>
#include <atomic>
#include <mutex>
#include <new>

#include "platform/process.h"
#include "platform/socket.h"
#include "snmp/serial_link_port.h"
#include "snmp/winsnmp.h"

namespace snmp {



enum ObjectKind : smiUINT32 {
  kKindSession = 1,
  kKindEntity = 2,
  kKindContext = 3,
  kKindPdu = 4,
  kKindVbl = 5,
};

enum TransportKind : smiUINT32 {
  kTransportUdp = 0,
  kTransportIpx = 1,
  kTransportSerial = 2,
};

inline constexpr size_t kHandleSlots = 64;       // slot 0 unused: handles 1-63
inline constexpr size_t kProcessRecords = 5;
inline constexpr size_t kMaxVarBinds = 32;
inline constexpr size_t kMaxCommunity = 256;
inline constexpr size_t kIpxAddressSize = 12;    // network 4, node 6, socket 2
inline constexpr size_t kSerialNameSize = 6;     // "COM1" with room for a terminator

struct Object {
  Object(smiUINT32 k) : kind(k) {}
  virtual ~Object() = default;
  smiUINT32 kind;
  smiUINT32 owner = 0;  // the session the object was made in
};

// A session's serial link. A conversation with the device may take seconds,
// so it runs without the library lock: the call holds the link by a share of
// its own and takes the link's own lock for the conversation.
struct SerialLink {
  std::mutex io;
  std::unique_ptr<SerialLinkPort> port;  // none when null
  char name[kSerialNameSize] = {};       // of the connected port
  std::atomic<bool> connected{false};
};

struct Session final : Object {
  Session() : Object(kKindSession) {}
  ~Session() override;
  HWND window = nullptr;
  smiUINT32 message = 0;
  smiUINT32 last_error = SNMPAPI_SUCCESS;
  int32_t pid = 0;
  bool udp_open = false;
  bool ipx_open = false;
  std::shared_ptr<SerialLink> serial = std::make_shared<SerialLink>();
  platform::Socket socket;       // the datagram socket of the open network transport
  platform::Socket trap_socket;  // not open when there is none
};

struct Entity final : Object {
  Entity() : Object(kKindEntity) {}
  smiUINT32 transport = kTransportUdp;
  std::array<smiBYTE, 4> ipv4{};  // network order
  std::array<smiBYTE, kIpxAddressSize> ipx{};
  char serial_name[5] = {};
};

struct Context final : Object {
  Context() : Object(kKindContext) {}
  smiUINT32 length = 0;
  std::array<smiBYTE, kMaxCommunity> community{};
};

struct Pdu final : Object {
  Pdu() : Object(kKindPdu) {}
  ~Pdu() override;
  smiINT type = 0;
  smiINT32 request_id = 0;
  smiINT error_status = 0;
  smiINT error_index = 0;
  // SNMPv1 trap fields, owned by the PDU.
  smiOID* enterprise = nullptr;
  smiOCTETS* agent_addr = nullptr;
  smiINT generic_trap = 0;
  smiINT specific_trap = 0;
  smiTIMETICKS time_stamp = 0;
  HSNMP_VBL vbl = 0;  // stored, not owned
};

struct VarBind {
  smiOID name;
  smiVALUE value;
};

struct Vbl final : Object {
  Vbl() : Object(kKindVbl) {}
  ~Vbl() override;
  smiUINT32 count = 0;
  std::array<VarBind*, kMaxVarBinds> slots{};
};

struct ProcessRecord {
  int32_t pid = 0;  // 0 = free
  smiUINT32 last_error = SNMPAPI_SUCCESS;
  smiUINT32 translate_mode = SNMPAPI_UNTRANSLATED_V1;
  smiUINT32 retransmit_mode = SNMPAPI_OFF;
  smiUINT32 timeout = 0;
  smiUINT32 retry = 0;  // stored multiplied by kRetryScale
  smiINT32 next_request_id = 2;
  smiOCTETS receive_buffer;
};

inline constexpr smiUINT32 kRetryScale = 10000;
inline constexpr smiUINT32 kTimeoutScale = 10000;

// One lock for the whole library: the program calls it from the user-interface
// thread and from discovery workers, and the tables are process-wide.
std::unique_lock<std::recursive_mutex> LockLibrary();

// Lets other callers into the library while this one waits on a device or a
// name server; the lock is taken again at the end of the scope. Nothing
// behind a handle may be used across it: objects may be freed meanwhile.
class LibraryUnlocked {
 public:
  LibraryUnlocked();
  ~LibraryUnlocked();
  LibraryUnlocked(const LibraryUnlocked&) = delete;
  LibraryUnlocked& operator=(const LibraryUnlocked&) = delete;
};

// Process records.
ProcessRecord* CallerRecord();
ProcessRecord* ClaimRecord();
void ReleaseOtherRecords(const ProcessRecord* keep);

// Handle table. A new object is stored and its handle returned; 0 when no slot is
// free (the process's last error then holds SNMPAPI_ALLOC_ERROR).
smiUINT32 StoreObject(std::unique_ptr<Object> object, smiUINT32 owner_session);
Object* LookupObject(smiUINT32 handle);
// Frees the object behind the handle and empties its slot.
void DestroyObject(smiUINT32 handle);
struct Slot {
  Object* object = nullptr;
  int32_t pid = 0;  // owning process; 0 = empty
};
// The raw table, for the functions that walk every slot (start-up, clean-up,
// closing a session).
std::array<Slot, kHandleSlots>& HandleTable();

// Kind check: the typed object, or null with SNMPAPI_ENTITY_INVALID recorded on
// the process and on report_session.
Session* CheckSession(HSNMP_SESSION session);
Entity* CheckEntity(HSNMP_ENTITY entity, HSNMP_SESSION report_session = 0);
Context* CheckContext(HSNMP_CONTEXT context, HSNMP_SESSION report_session = 0);
Pdu* CheckPdu(HSNMP_PDU pdu, HSNMP_SESSION report_session = 0);
Vbl* CheckVbl(HSNMP_VBL vbl, HSNMP_SESSION report_session = 0);

// Records a last error on the caller's record and, when `handle` names a live
// session, on that session. SNMPAPI_SUCCESS records nothing.
void RecordError(smiUINT32 code, smiUINT32 handle = 0);
// Records the error and returns 0, for the common failure path.
inline smiUINT32 Fail(smiUINT32 code, smiUINT32 handle = 0) {
  RecordError(code, handle);
  return 0;
}

// Allocation that never throws: null when memory is short. The elements are
// not initialised: every caller fills them at once.
template <class T>
T* NewArray(size_t count) {
  return new (std::nothrow) T[count];
}

// Descriptor storage shared by the codec and the varbind copies.
void FreeOid(smiOID& oid);
void FreeValue(smiVALUE& value);
bool IsOctetSyntax(smiUINT32 syntax);
// Deep copies; false when memory is short (the target is then empty).
bool CopyOid(const smiOID& from, smiOID& to);
bool CopyOctets(const smiOCTETS& from, smiOCTETS& to);
// SNMPAPI_SUCCESS, SNMPAPI_SYNTAX_INVALID or SNMPAPI_ALLOC_ERROR.
smiUINT32 CopyValue(const smiVALUE& from, smiVALUE& to);
void FreeVarBind(VarBind* vb);

}  // namespace snmp
