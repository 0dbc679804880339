/*
 * Decodes the BER elements of a received SNMP message into library values. Enter reads a tag and a
 * length, pushes the enclosing element's end and length form onto the stack, and narrows end_ to
 * the new element. The typed readers then consume that content. Leave checks that the content was
 * used up or closed by 00 00, then restores the saved frame, so each Enter must be matched by
 * exactly one Leave. Failures go through Fail, which keeps the first code, so Enter, Leave,
 * MoreContent and OctetContent refuse any later work. ReadOid and ReadValue allocate storage and
 * free it again when a later step fails.
 */
#include "snmp/ber_decoder.h"

#include <cstring>

#include "snmp/objects.h"

namespace snmp {
namespace {
// A tag whose low five bits are all set announces a multi-byte tag number, which Enter rejects.
constexpr uint8_t kMultiByteTag = 0x1F;
constexpr uint8_t kIndefiniteLength = 0x80;
constexpr uint8_t kBase128More = 0x80;
constexpr size_t kEndOfContents = 2;       // the bytes 00 00
constexpr size_t kMaxInt32Bytes = 4;
constexpr size_t kMaxInt64Bytes = 8;
constexpr uint32_t kOidFirstFactor = 40;
}  // namespace

// Example: 05 gives length 5. 82 01 2C is the long form with two length bytes and gives 300. A
// lone 80 marks an indefinite length and leaves the length at 0.
bool BerDecoder::ReadLength(size_t* length, bool* indefinite) {
  if (pos_ >= end_) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
  const uint8_t first = *pos_++;
  *indefinite = first == kIndefiniteLength;
  *length = 0;
  if (*indefinite) return true;
  if ((first & 0x80) == 0) {
    *length = first;
    return true;
  }
  // Long form: the count of big-endian length bytes. Oversized values wrap and
  // are then caught by the bounds check of the element's end.
  uint32_t value = 0;
  for (uint8_t count = first & 0x7F; count != 0; --count) {
    if (pos_ >= end_) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
    value = (value << 8) | *pos_++;
  }
  *length = value;
  return true;
}

bool BerDecoder::Enter(uint8_t* tag) {
  if (error_ != 0) return false;
  if (pos_ >= end_) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
  *tag = *pos_++;
  if ((*tag & kMultiByteTag) == kMultiByteTag) return Fail(SNMPAPI_MESSAGE_INVALID);
  size_t length = 0;
  bool indefinite = false;
  if (!ReadLength(&length, &indefinite)) return false;
  // The depth check comes after the length has been read; a failure here sticks like any other.
  if (depth_ == kCodecStackDepth) return Fail(SNMPAPI_OTHER_ERROR);
  // A definite length must fit inside the current element. An indefinite one leaves end_
  // unchanged, so its content is bounded by the enclosing element.
  if (!indefinite && length > static_cast<size_t>(end_ - pos_)) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
  // The enclosing frame is pushed before end_ is narrowed, so that Leave can restore it.
  stack_[depth_++] = {end_, indefinite_};
  if (!indefinite) end_ = pos_ + length;
  indefinite_ = indefinite;
  return true;
}

bool BerDecoder::EnterExpecting(uint8_t tag) {
  uint8_t found = 0;
  if (!Enter(&found)) return false;
  return found == tag || Fail(SNMPAPI_MESSAGE_INVALID);
}

bool BerDecoder::Leave() {
  if (error_ != 0) return false;
  if (depth_ == 0) return Fail(SNMPAPI_OTHER_ERROR);
  if (indefinite_) {
    if (static_cast<size_t>(end_ - pos_) < kEndOfContents) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
    // An indefinite element must be followed by the two zero bytes of end-of-contents, which are
    // consumed here.
    if (pos_[0] != 0 || pos_[1] != 0) return Fail(SNMPAPI_MESSAGE_INVALID);
    pos_ += kEndOfContents;
  } else if (pos_ != end_) {
    return Fail(SNMPAPI_MESSAGE_INVALID);
  }
  const Frame outer = stack_[--depth_];
  end_ = outer.end;
  indefinite_ = outer.indefinite;
  return true;
}

bool BerDecoder::MoreContent() const {
  if (error_ != 0 || pos_ >= end_) return false;
  // In an indefinite element, a zero byte at pos_ is taken as the start of end-of-contents and
  // ends the loop.
  return !indefinite_ || *pos_ != 0;
}

bool BerDecoder::PrimitiveContent(const uint8_t** bytes, size_t* count) {
  // A primitive number or identifier has no end-of-contents form.
  if (indefinite_) return Fail(SNMPAPI_MESSAGE_INVALID);
  *bytes = pos_;
  *count = static_cast<size_t>(end_ - pos_);
  // All remaining content is consumed, so the following Leave finds pos_ at end_.
  pos_ = end_;
  return true;
}

bool BerDecoder::OctetContent(const uint8_t** bytes, size_t* count) {
  if (error_ != 0) return false;
  if (!indefinite_) return PrimitiveContent(bytes, count);
  // Indefinite: the content runs up to the first pair of zero bytes, which Leave() consumes.
  for (const uint8_t* p = pos_; p + 1 < end_; ++p) {
    if (p[0] == 0 && p[1] == 0) {
      *bytes = pos_;
      *count = static_cast<size_t>(p - pos_);
      pos_ = p;
      return true;
    }
  }
  return Fail(SNMPAPI_OUTPUT_TRUNCATED);
}

bool BerDecoder::ReadInteger(size_t max_bytes, bool is_signed, uint64_t* value) {
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  if (!PrimitiveContent(&bytes, &count)) return false;
  // One more byte is allowed when it is a leading zero.
  const size_t allowed = count > 0 && bytes[0] == 0 ? max_bytes + 1 : max_bytes;
  if (count == 0 || count > allowed) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
  // For signed reads a set top bit fills the result with ones first, so the single byte 80 reads
  // as -128.
  uint64_t result = is_signed && (bytes[0] & 0x80) ? ~uint64_t{0} : 0;
  for (size_t i = 0; i < count; ++i) result = (result << 8) | bytes[i];
  *value = result;
  return true;
}

bool BerDecoder::ReadSigned(uint8_t tag, int32_t* value) {
  uint64_t raw = 0;
  if (!EnterExpecting(tag) || !ReadInteger(kMaxInt32Bytes, true, &raw)) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(raw));
  return Leave();
}

bool BerDecoder::ReadUnsigned32(uint8_t tag, uint32_t* value) {
  uint64_t raw = 0;
  if (!EnterExpecting(tag) || !ReadInteger(kMaxInt32Bytes, false, &raw)) return false;
  *value = static_cast<uint32_t>(raw);
  return Leave();
}

bool BerDecoder::ReadOidContent(smiOID* oid) {
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  if (!PrimitiveContent(&bytes, &count)) return false;
  *oid = smiOID{};
  // Empty content yields an empty OID with no storage.
  if (count == 0) return true;
  // A last byte with the continuation bit set means the final sub-identifier is cut off.
  if (bytes[count - 1] & kBase128More) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
  // Each byte without the continuation bit ends a sub-identifier; the first
  // one holds two. Counting first gives an exactly-sized array.
  size_t subids = 1;
  // Example: 2B 06 01 has three ending bytes, so 4 slots are allocated. 0x2B is 43, which splits
  // into 1 and 3, giving 1.3.6.1.
  for (size_t i = 0; i < count; ++i) subids += (bytes[i] & kBase128More) == 0;
  oid->ptr = NewArray<smiUINT32>(subids);
  if (oid->ptr == nullptr) return Fail(SNMPAPI_ALLOC_ERROR);
  size_t used = 0;
  uint32_t subid = 0;
  for (size_t i = 0; i < count; ++i) {
    subid = (subid << 7) | (bytes[i] & 0x7F);
    if (bytes[i] & kBase128More) continue;
    if (used == 0) {
      // The first value holds two arcs as arc*40 + second, and every value of 80 or more belongs
      // to arc 2: 81 00 is 128, which gives 2.48.
      const uint32_t arc = subid < kOidFirstFactor ? 0 : subid < 2 * kOidFirstFactor ? 1 : 2;
      oid->ptr[used++] = arc;
      oid->ptr[used++] = subid - arc * kOidFirstFactor;
    } else {
      oid->ptr[used++] = subid;
    }
    subid = 0;
  }
  oid->len = static_cast<smiUINT32>(used);
  return true;
}

bool BerDecoder::ReadOid(smiOID* oid) {
  if (!EnterExpecting(SNMP_SYNTAX_OID) || !ReadOidContent(oid)) return false;
  if (Leave()) return true;
  // A failed Leave frees the array, so the caller never keeps storage from a failed read.
  FreeOid(*oid);
  return false;
}

// Zero-length content leaves ptr null and len 0. An allocation failure is recorded on the decoder,
// so it sticks.
static bool CopyContent(BerDecoder& in, const uint8_t* bytes, size_t count, smiOCTETS* out) {
  *out = smiOCTETS{};
  if (count == 0) return true;
  out->ptr = NewArray<smiBYTE>(count);
  if (out->ptr == nullptr) return in.Fail(SNMPAPI_ALLOC_ERROR);
  std::memcpy(out->ptr, bytes, count);
  out->len = static_cast<smiUINT32>(count);
  return true;
}

bool BerDecoder::ReadValue(smiVALUE* value) {
  *value = smiVALUE{};
  uint8_t tag = 0;
  if (!Enter(&tag)) return false;
  // The syntax is set before reading, so the value passed to FreeValue on failure carries its
  // syntax.
  value->syntax = tag;
  const uint8_t* bytes = nullptr;
  size_t count = 0;
  uint64_t number = 0;
  bool ok = false;
  switch (tag) {
    case SNMP_SYNTAX_INT:
      ok = ReadInteger(kMaxInt32Bytes, true, &number);
      // The sign-extended integer is stored as its low 32 bits in the unsigned member.
      value->value.uNumber = static_cast<uint32_t>(number);
      break;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
      ok = ReadInteger(kMaxInt32Bytes, false, &number);
      value->value.uNumber = static_cast<uint32_t>(number);
      break;
    case SNMP_SYNTAX_CNTR64:
      ok = ReadInteger(kMaxInt64Bytes, false, &number);
      // The 64-bit counter is split into its high and low 32-bit halves.
      value->value.hNumber = {static_cast<uint32_t>(number >> 32), static_cast<uint32_t>(number)};
      break;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
      ok = OctetContent(&bytes, &count) && CopyContent(*this, bytes, count, &value->value.string);
      break;
    case SNMP_SYNTAX_BITS:
      ok = OctetContent(&bytes, &count);
      if (ok && count > 0) {
        // First byte: unused bits in the last byte; the length then counts bits.
        const size_t unused = bytes[0];
        // Example: content 04 A0 has one data byte with 4 unused bits, so len becomes 4 and counts
        // bits. More unused bits than there are data bits is invalid.
        if (unused > (count - 1) * 8) return Fail(SNMPAPI_MESSAGE_INVALID);
        ok = CopyContent(*this, bytes + 1, count - 1, &value->value.string);
        value->value.string.len = static_cast<smiUINT32>((count - 1) * 8 - unused);
      }
      break;
    case SNMP_SYNTAX_OID:
      ok = ReadOidContent(&value->value.oid);
      break;
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
      // These syntaxes must have empty content.
      ok = PrimitiveContent(&bytes, &count) && (count == 0 || Fail(SNMPAPI_MESSAGE_INVALID));
      break;
    default:
      // Unknown tags fail before anything is allocated.
      return Fail(SNMPAPI_MESSAGE_INVALID);
  }
  // Any failure, including a failed Leave, frees whatever this value already owns.
  if (ok && Leave()) return true;
  FreeValue(*value);
  return false;
}

}  // namespace snmp
