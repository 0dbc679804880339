#pragma once
// Strict BER reader over one received message. Elements are entered with
// Enter() and left with Leave(); a stack of 32 entries remembers the enclosing
// element's end and length form. Definite and indefinite lengths are read; every
// read is checked against the current element's end, so nothing reads outside
// the input. The first failure sticks and every later call fails at once.

#include <cstddef>
#include <cstdint>

#include "snmp/ber_encoder.h"
#include "snmp/winsnmp.h"

namespace snmp {

class BerDecoder {
 public:
  BerDecoder(const uint8_t* data, size_t size) : pos_(data), end_(data + size) {}

  // Reads a tag and a length and enters the element. False on failure.
  bool Enter(uint8_t* tag);
  // Enters an element that must carry `tag`.
  bool EnterExpecting(uint8_t tag);
  // Leaves the current element, which must be used up (definite) or followed by
  // the end-of-contents marker (indefinite).
  bool Leave();
  // True while the current element has content left.
  bool MoreContent() const;

  bool ReadSigned(uint8_t tag, int32_t* value);
  bool ReadUnsigned32(uint8_t tag, uint32_t* value);
  // The content of an octet-syntax element already entered, as a view.
  bool OctetContent(const uint8_t** bytes, size_t* count);
  // Reads a whole OID element into exactly-sized storage owned by the caller.
  bool ReadOid(smiOID* oid);
  // Reads a whole value element of any syntax into freshly allocated storage.
  bool ReadValue(smiVALUE* value);

  bool Fail(smiUINT32 code) {
    if (error_ == 0) error_ = code;
    return false;
  }
  smiUINT32 error() const { return error_; }

 private:
  bool ReadLength(size_t* length, bool* indefinite);
  // The content of a primitive element already entered (definite only).
  bool PrimitiveContent(const uint8_t** bytes, size_t* count);
  bool ReadInteger(size_t max_bytes, bool is_signed, uint64_t* value);
  bool ReadOidContent(smiOID* oid);

  struct Frame {
    const uint8_t* end;
    bool indefinite;
  };
  const uint8_t* pos_;
  const uint8_t* end_;        // end of the current element (or of its enclosing one)
  bool indefinite_ = false;   // the current element's length form
  Frame stack_[kCodecStackDepth];  // entries below depth_ are set
  size_t depth_ = 0;
  smiUINT32 error_ = 0;
};

}  // namespace snmp
