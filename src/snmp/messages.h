#pragma once
// Messages and their parts through the library's handles: what a session
// receives, a message decoded or encoded without a transport, communities and
// addresses as text, and varbinds copied out of a list. Each call frees on
// every path what it does not hand over.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "snmp/handles.h"

namespace snmp {

// What one SnmpRecvMsg handed over.
struct Message {
  smiINT32 request_id = 0;  // 0: nothing was taken (SnmpGetLastError says why)
  EntityHandle source;
  EntityHandle destination;
  ContextHandle context;
  ReceivedPduHandle pdu;
};
Message Receive(HSNMP_SESSION session);

// What SnmpDecodeMsg made of a message: both empty when it does not decode.
struct Decoded {
  ContextHandle context;
  ReceivedPduHandle pdu;
};
Decoded Decode(HSNMP_SESSION session, std::span<const uint8_t> bytes);

// The message's bytes, or nothing when SnmpEncodeMsg refuses.
std::optional<std::vector<uint8_t>> Encode(HSNMP_SESSION session, HSNMP_ENTITY destination, HSNMP_CONTEXT context,
                                           HSNMP_PDU pdu);

ContextHandle MakeContext(HSNMP_SESSION session, std::string_view community);
// The community's bytes, or nothing when the context cannot be read.
std::optional<std::string> ContextText(HSNMP_CONTEXT context);
// The entity's address text; empty when it cannot be read.
std::string EntityText(HSNMP_ENTITY entity);

// Frees the storage behind a value of any syntax (nothing for numbers).
inline void FreeValueDescriptor(smiVALUE& value) {
  void* descriptor = value.syntax == SNMP_SYNTAX_OID ? static_cast<void*>(&value.value.oid)
                                                     : static_cast<void*>(&value.value.string);
  SnmpFreeDescriptor(value.syntax, descriptor);
}

// A varbind copied out of a list (SnmpGetVb); the copies' storage goes with it.
class VarBindCopy {
 public:
  VarBindCopy() = default;
  ~VarBindCopy();
  VarBindCopy(VarBindCopy&& other) noexcept;
  VarBindCopy& operator=(VarBindCopy&& other) noexcept;
  VarBindCopy(const VarBindCopy&) = delete;
  VarBindCopy& operator=(const VarBindCopy&) = delete;

  const smiOID& name() const { return name_; }
  const smiVALUE& value() const { return value_; }

 private:
  friend std::optional<VarBindCopy> CopyVarBind(HSNMP_VBL vbl, smiUINT32 index);
  void Free();

  smiOID name_{};
  smiVALUE value_;
};
// Varbind `index` (from 1) of `vbl`, or nothing when it cannot be read.
std::optional<VarBindCopy> CopyVarBind(HSNMP_VBL vbl, smiUINT32 index);

}  // namespace snmp
