/*
 * Encodes BER into a caller's buffer from its end backwards. Open records where an element's
 * content ends; after the content is put, Close measures back to the current position and puts the
 * length and then the tag, which so come before the content on the wire. Everything inside an
 * element must therefore be put last field first.
 */
#include "snmp/ber_encoder.h"

#include <cstring>

namespace snmp {
namespace {
constexpr uint8_t kLongLengthFlag = 0x80;
constexpr uint8_t kBase128More = 0x80;
constexpr uint32_t kOidFirstFactor = 40;
}  // namespace

void BerEncoder::Open() {
  if (error_ != 0) return;
  // Nesting deeper than kCodecStackDepth open elements fails the whole encoding.
  if (depth_ == kCodecStackDepth) return Fail(SNMPAPI_OTHER_ERROR);
  ends_[depth_++] = pos_;
}

void BerEncoder::Close(uint8_t tag) {
  if (error_ != 0) return;
  if (depth_ == 0) return Fail(SNMPAPI_OTHER_ERROR);
  // The content length is the distance from the end Open recorded down to pos_.
  PutLength(static_cast<size_t>(ends_[depth_ - 1] - pos_));
  PutByte(tag);
  --depth_;
}

void BerEncoder::PutByte(uint8_t byte) {
  if (error_ != 0) return;
  if (pos_ == start_) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
  *--pos_ = byte;
}

void BerEncoder::PutBytes(const uint8_t* bytes, size_t count) {
  if (error_ != 0 || count == 0) return;
  if (static_cast<size_t>(pos_ - start_) < count) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
  pos_ -= count;
  std::memcpy(pos_, bytes, count);
}

void BerEncoder::PutLength(size_t length) {
  // The long form puts the low byte first, so the wire reads 0x80|count and then the bytes high to
  // low: 300 becomes 82 01 2C.
  if (length < kLongLengthFlag) return PutByte(static_cast<uint8_t>(length));
  uint8_t count = 0;
  for (; length != 0; length >>= 8, ++count) PutByte(static_cast<uint8_t>(length));
  PutByte(kLongLengthFlag | count);
}

void BerEncoder::PutSigned(int32_t value) {
  // Minimal two's complement: stop once the rest is only sign extension.
  int64_t rest = value;
  uint8_t byte = 0;
  do {
    byte = static_cast<uint8_t>(rest);
    PutByte(byte);
    rest >>= 8;
  } while (!((rest == 0 && (byte & 0x80) == 0) || (rest == -1 && (byte & 0x80) != 0)));
}

void BerEncoder::PutUnsigned(uint64_t value) {
  uint8_t byte = 0;
  do {
    byte = static_cast<uint8_t>(value);
    PutByte(byte);
    value >>= 8;
  } while (value != 0);
  // 255 becomes 00 FF.
  if (byte & 0x80) PutByte(0);  // keep the number positive
}

// Only the last byte on the wire lacks the continuation bit: 200 becomes 81 48.
static void PutBase128(BerEncoder& out, uint32_t value) {
  out.PutByte(static_cast<uint8_t>(value & 0x7F));
  for (value >>= 7; value != 0; value >>= 7) out.PutByte(static_cast<uint8_t>(kBase128More | (value & 0x7F)));
}

void BerEncoder::PutOid(const smiOID& oid) {
  if (oid.len < 2 || oid.ptr == nullptr) return Fail(SNMPAPI_OID_INVALID);
  // The arcs go from the last down to the third, then the first two merged as first*40+second:
  // 1.3.6 becomes 2B 06.
  for (smiUINT32 i = oid.len - 1; i >= 2; --i) PutBase128(*this, oid.ptr[i]);
  PutBase128(*this, oid.ptr[0] * kOidFirstFactor + oid.ptr[1]);
}

void BerEncoder::Integer(uint8_t tag, int32_t value) {
  Open();
  PutSigned(value);
  Close(tag);
}

void BerEncoder::Unsigned(uint8_t tag, uint64_t value) {
  Open();
  PutUnsigned(value);
  Close(tag);
}

void BerEncoder::Octets(uint8_t tag, const uint8_t* bytes, size_t count) {
  Open();
  PutBytes(bytes, count);
  Close(tag);
}

void BerEncoder::Oid(const smiOID& oid) {
  Open();
  PutOid(oid);
  Close(SNMP_SYNTAX_OID);
}

void BerEncoder::Value(const smiVALUE& value) {
  const uint8_t tag = static_cast<uint8_t>(value.syntax);
  const smiOCTETS& octets = value.value.string;
  switch (value.syntax) {
    case SNMP_SYNTAX_INT:
      return Integer(tag, value.value.sNumber);
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32:
      return Unsigned(tag, value.value.uNumber);
    case SNMP_SYNTAX_CNTR64:
      return Unsigned(tag, (uint64_t{value.value.hNumber.hipart} << 32) | value.value.hNumber.lopart);
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
    case SNMP_SYNTAX_OPAQUE:
    case SNMP_SYNTAX_NSAPADDR:
      return Octets(tag, octets.ptr, octets.ptr != nullptr ? octets.len : 0);
    case SNMP_SYNTAX_BITS: {
      // The length counts bits: whole bytes, then the unused bits of the last.
      const size_t bytes = octets.ptr != nullptr ? (size_t{octets.len} + 7) / 8 : 0;
      Open();
      PutBytes(octets.ptr, bytes);
      // Put after the data, the unused-bit count comes before it on the wire: 10 bits give 06 b0
      // b1.
      PutByte(static_cast<uint8_t>(bytes * 8 - (octets.ptr != nullptr ? octets.len : 0)));
      return Close(tag);
    }
    case SNMP_SYNTAX_OID:
      return Oid(value.value.oid);
    case SNMP_SYNTAX_NULL:
    case SNMP_SYNTAX_NOSUCHOBJECT:
    case SNMP_SYNTAX_NOSUCHINSTANCE:
    case SNMP_SYNTAX_ENDOFMIBVIEW:
      return Octets(tag, nullptr, 0);
    default:
      return Fail(SNMPAPI_MESSAGE_INVALID);
  }
}

}  // namespace snmp
