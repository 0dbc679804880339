#pragma once
// BER writer that fills a fixed buffer from its end towards its start, so the
// length of every element is known when its header is written. Elements are
// opened before their content and closed after it; the first failure sticks
// and every later call does nothing.

#include <cstddef>
#include <cstdint>

#include "snmp/winsnmp.h"

namespace snmp {

inline constexpr size_t kCodecStackDepth = 32;

class BerEncoder {
 public:
  BerEncoder(uint8_t* buffer, size_t size) : start_(buffer), pos_(buffer + size) {}

  void Open();
  void Close(uint8_t tag);

  void PutByte(uint8_t byte);
  void PutBytes(const uint8_t* bytes, size_t count);
  void PutSigned(int32_t value);
  void PutUnsigned(uint64_t value);
  void PutOid(const smiOID& oid);
  // A whole element: open, content, close with `tag`.
  void Integer(uint8_t tag, int32_t value);
  void Unsigned(uint8_t tag, uint64_t value);
  void Octets(uint8_t tag, const uint8_t* bytes, size_t count);
  void Oid(const smiOID& oid);
  void Value(const smiVALUE& value);

  void Fail(smiUINT32 code) {
    if (error_ == 0) error_ = code;
  }
  smiUINT32 error() const { return error_; }
  const uint8_t* data() const { return pos_; }
  size_t size(const uint8_t* end) const { return static_cast<size_t>(end - pos_); }

 private:
  void PutLength(size_t length);

  uint8_t* start_;
  uint8_t* pos_;
  const uint8_t* ends_[kCodecStackDepth];  // entries below depth_ are set
  size_t depth_ = 0;
  smiUINT32 error_ = 0;
};

}  // namespace snmp
