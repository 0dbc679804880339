// Object identifiers as text and as descriptors, and freeing descriptors.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

#include "snmp/objects.h"
#include "snmp/winsnmp.h"

using namespace snmp;

namespace {
constexpr char kSeparator = '.';
constexpr size_t kMaxSubidDigits = 10;  // 4294967295
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

// Parses dotted decimal text into a newly allocated array that the caller owns, and returns the
// component count. *dstOID is zeroed before the string is checked, so on failure it holds no
// storage.
SNMPAPI_STATUS SnmpStrToOid(const char* string, smiOID* dstOID) {
  auto lock = LockLibrary();
  if (dstOID == nullptr) return Fail(SNMPAPI_OTHER_ERROR);
  *dstOID = smiOID{};
  if (string == nullptr) return Fail(SNMPAPI_OID_INVALID);
  // Counting separators first sizes the array: n dots allow at most n+1 components.
  const size_t dots = static_cast<size_t>(std::count(string, string + std::strlen(string), kSeparator));
  // Text with no dot must start with a digit, so the empty string is rejected. A leading dot is
  // accepted: ".1.3" has room 3 but parses to 1.3 with length 2.
  if (dots == 0 && !IsDigit(string[0])) return Fail(SNMPAPI_OID_INVALID);
  const size_t room = dots + 1;
  smiUINT32* subids = NewArray<smiUINT32>(room);
  if (subids == nullptr) return Fail(SNMPAPI_ALLOC_ERROR);
  const char* p = string;
  size_t parsed = 0;
  while (*p != '\0' && parsed < room) {
    // One separator is skipped per component, so "1..3" yields 1.0.3 and a trailing dot adds a
    // final 0.
    if (*p == kSeparator) ++p;
    smiUINT32 value = 0;  // an empty component is 0; oversized values wrap
    for (; IsDigit(*p); ++p) value = value * 10 + static_cast<smiUINT32>(*p - '0');
    // Any character other than a digit or a dot rejects the whole string and frees the array.
    if (*p != kSeparator && *p != '\0') {
      delete[] subids;
      return Fail(SNMPAPI_OID_INVALID);
    }
    subids[parsed++] = value;
  }
  dstOID->ptr = subids;
  dstOID->len = static_cast<smiUINT32>(parsed);
  return dstOID->len;
}

SNMPAPI_STATUS SnmpOidToStr(const smiOID* srcOID, smiUINT32 size, char* string) {
  auto lock = LockLibrary();
  if (srcOID == nullptr || srcOID->len == 0 || srcOID->ptr == nullptr) return Fail(SNMPAPI_OID_INVALID);
  if (string == nullptr) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
  size_t used = 0;
  for (smiUINT32 i = 0; i < srcOID->len; ++i) {
    char digits[kMaxSubidDigits];
    // kMaxSubidDigits holds the ten digits of the largest 32-bit value, so to_chars always fits.
    const auto end = std::to_chars(digits, digits + sizeof digits, srcOID->ptr[i]).ptr;
    const size_t count = static_cast<size_t>(end - digits);
    const size_t separator = i > 0 ? 1 : 0;
    // There must be room left for the separator, the digits and the terminating zero. Example: 1.3
    // needs 4 bytes, so with size 3 the second component fails.
    if (used + separator + count + 1 > size) return Fail(SNMPAPI_OUTPUT_TRUNCATED);
    if (separator) string[used++] = kSeparator;
    std::memcpy(string + used, digits, count);
    used += count;
  }
  string[used] = '\0';
  // The result counts the terminator, so "1.3" returns 4.
  return static_cast<SNMPAPI_STATUS>(used + 1);
}

SNMPAPI_STATUS SnmpOidCopy(const smiOID* srcOID, smiOID* dstOID) {
  auto lock = LockLibrary();
  if (srcOID == nullptr || srcOID->len == 0 || srcOID->ptr == nullptr) return Fail(SNMPAPI_OID_INVALID);
  if (dstOID == nullptr) return Fail(SNMPAPI_OTHER_ERROR);
  if (!CopyOid(*srcOID, *dstOID)) return Fail(SNMPAPI_ALLOC_ERROR);
  return dstOID->len;
}

SNMPAPI_STATUS SnmpOidCompare(const smiOID* xOID, const smiOID* yOID, smiUINT32 maxlen, smiINT* result) {
  auto lock = LockLibrary();
  if (xOID == nullptr || yOID == nullptr || xOID->len == 0 || yOID->len == 0 || xOID->ptr == nullptr ||
      yOID->ptr == nullptr) {
    return Fail(SNMPAPI_OID_INVALID);
  }
  if (result == nullptr) return Fail(SNMPAPI_OTHER_ERROR);
  smiUINT32 limit = std::min(xOID->len, yOID->len);
  // A maxlen of 0 compares the whole common prefix; any other value caps the number of components
  // compared.
  if (maxlen != 0) limit = std::min(limit, maxlen);
  for (smiUINT32 i = 0; i < limit; ++i) {
    if (xOID->ptr[i] != yOID->ptr[i]) {
      *result = xOID->ptr[i] > yOID->ptr[i] ? 1 : -1;
      return 1;
    }
  }
  if (maxlen != 0 && limit == maxlen) {
    *result = 0;
  } else {
    *result = xOID->len > yOID->len ? 1 : xOID->len < yOID->len ? -1 : 0;
  }
  return 1;
}

// Frees only the array inside an octet-string or OID descriptor and nulls its pointer; len and the
// descriptor itself are left alone. A null descriptor, or any other syntax, returns 1 with nothing
// freed.
SNMPAPI_STATUS SnmpFreeDescriptor(smiUINT32 syntax, void* descriptor) {
  if (descriptor == nullptr) return 1;
  if (IsOctetSyntax(syntax)) {
    auto* octets = static_cast<smiOCTETS*>(descriptor);
    delete[] octets->ptr;
    octets->ptr = nullptr;
  } else if (syntax == SNMP_SYNTAX_OID) {
    auto* oid = static_cast<smiOID*>(descriptor);
    delete[] oid->ptr;
    oid->ptr = nullptr;
  }
  return 1;
}
