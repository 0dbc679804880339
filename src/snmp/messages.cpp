/*
 * Wraps the library's message calls so that each result comes back as owning handles, optional
 * bytes or text. Receive and Decode fill handle holders through put(), so whatever the library
 * hands over is released with the holder. Encode and ContextText copy a library-allocated
 * descriptor into ordinary storage and free it at once. VarBindCopy keeps SnmpGetVb's descriptors
 * until it is destroyed.
 */
#include "snmp/messages.h"

namespace snmp {
namespace {

// An IPv4 address with its port, or the longest IPX or serial address text.
constexpr size_t kAddressTextMax = 64;

}  // namespace

Message Receive(HSNMP_SESSION session) {
  Message got;
  got.request_id = SnmpRecvMsg(session, got.source.put(), got.destination.put(), got.context.put(), got.pdu.put());
  return got;
}

Decoded Decode(HSNMP_SESSION session, std::span<const uint8_t> bytes) {
  Decoded decoded;
  // smiOCTETS holds a non-const pointer, so the span's data is cast to fit it.
  const smiOCTETS in{static_cast<smiUINT32>(bytes.size()), const_cast<smiBYTE*>(bytes.data())};
  // The result is not checked: a failed decode shows as empty handles in Decoded. Source and
  // destination are passed as null, so no entities are made.
  SnmpDecodeMsg(session, nullptr, nullptr, decoded.context.put(), decoded.pdu.put(), &in);
  return decoded;
}

std::optional<std::vector<uint8_t>> Encode(HSNMP_SESSION session, HSNMP_ENTITY destination, HSNMP_CONTEXT context,
                                           HSNMP_PDU pdu) {
  smiOCTETS out{};
  if (SnmpEncodeMsg(session, 0, destination, context, pdu, &out) == 0) return std::nullopt;
  // The bytes are copied out before the descriptor is freed, because out.ptr points into storage
  // the library allocated.
  std::vector<uint8_t> bytes(out.ptr, out.ptr + out.len);
  SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &out);
  return bytes;
}

ContextHandle MakeContext(HSNMP_SESSION session, std::string_view community) {
  const smiOCTETS text{static_cast<smiUINT32>(community.size()),
                       reinterpret_cast<smiBYTE*>(const_cast<char*>(community.data()))};
  return ContextHandle(SnmpStrToContext(session, &text));
}

std::optional<std::string> ContextText(HSNMP_CONTEXT context) {
  smiOCTETS text{};
  if (SnmpContextToStr(context, &text) == 0) return std::nullopt;
  std::string community(text.ptr, text.ptr + text.len);
  SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &text);
  return community;
}

std::string EntityText(HSNMP_ENTITY entity) {
  char text[kAddressTextMax] = {};
  // A zero result from SnmpEntityToStr gives an empty string, whatever the buffer holds.
  return SnmpEntityToStr(entity, sizeof text, text) != 0 ? text : "";
}

VarBindCopy::~VarBindCopy() { Free(); }

// The source is left with zeroed descriptors, so only this object frees the storage.
VarBindCopy::VarBindCopy(VarBindCopy&& other) noexcept
    : name_(std::exchange(other.name_, smiOID{})), value_(std::exchange(other.value_, smiVALUE{})) {}

VarBindCopy& VarBindCopy::operator=(VarBindCopy&& other) noexcept {
  if (this != &other) {
    Free();
    name_ = std::exchange(other.name_, smiOID{});
    value_ = std::exchange(other.value_, smiVALUE{});
  }
  return *this;
}

// Both members are reset after freeing, so a later Free or the destructor finds nothing left to
// release.
void VarBindCopy::Free() {
  if (name_.ptr != nullptr) SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name_);
  FreeValueDescriptor(value_);
  name_ = {};
  value_ = {};
}

std::optional<VarBindCopy> CopyVarBind(HSNMP_VBL vbl, smiUINT32 index) {
  VarBindCopy copy;
  // SnmpGetVb writes straight into the private members through friend access; on failure the local
  // copy's destructor frees whatever was set.
  if (SnmpGetVb(vbl, index, &copy.name_, &copy.value_) == 0) return std::nullopt;
  return copy;
}

}  // namespace snmp
