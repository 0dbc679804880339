/*
 * Keeps a fixed list of SNMP variables (members), built from a vendor root, with a dirty flag
 * beside each. Refresh Gets every member and Commit Sets only the dirty ones; both go through
 * Transfer, which splits a request the device calls too big. The setters and LoadFromFile go
 * through Store, which marks a member dirty only when its value really changes. SaveToFile and
 * LoadFromFile keep values in a private profile section, keyed by the member's OID text, as
 * "<marker>text". Members listed in left_out_ are skipped by both. Free helpers convert between
 * bytes and hex, colon and dotted text.
 */
#include "snmpmgr/mib_group.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "platform/ini.h"
#include "res/string_table.h"
#include "snmpmgr/result_codes.h"
#include "snmpmgr/vendor_root.h"

namespace snmpmgr {
namespace {

// Returned for a key the file lacks. It parses as the absent marker, so missing members keep their
// current values.
constexpr char kAbsentValue[] = "<*>";
constexpr size_t kValueBuffer = 258;
// Octet values are cut to this many bytes when saved.
constexpr size_t kMaxSavedText = 255;
constexpr size_t kMaxHexBytes = 128;
constexpr size_t kMaxColonBytes = 85;
constexpr size_t kMaxDottedText = 15;
constexpr char kMarkerAbsent = '*';
constexpr char kMarkerInteger = '2';
constexpr char kMarkerText = '4';
constexpr char kMarkerAddress = '0';

// The whole string must be decimal and fit in 32 bits: "42" and "-5" pass, while "", "12x" and
// "3000000000" fail. strtoll also accepts leading spaces and a '+'.
bool ParseInteger(const std::string& text, int32_t& out) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || value < INT32_MIN || value > INT32_MAX) return false;
  out = static_cast<int32_t>(value);
  return true;
}

// The member's value as the file keeps it; nothing for other syntaxes.
std::optional<std::string> SavedValue(const CSnmpVarBind& vb, int& result) {
  switch (vb.syntax()) {
    case SNMP_SYNTAX_INT: {
      int32_t number = 0;
      // A failed read still yields "<2>0" and records the code in `result`, so the caller saves
      // the value and carries on.
      if (int code = vb.GetInteger(number); code != kSnmpOk) result = code;
      return "<2>" + std::to_string(number);
    }
    case SNMP_SYNTAX_OCTETS: {
      std::array<uint8_t, kMaxSavedText> bytes{};
      size_t length = 0;
      const int code = vb.GetOctets(bytes, length);
      // A value too long for the buffer is not an error here; its first bytes are saved.
      if (code != kSnmpOk && code != kBufferTooSmall) result = code;
      length = std::min(length, kMaxSavedText);
      return "<4>" + std::string(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
    }
    case SNMP_SYNTAX_IPADDR: {
      std::array<uint8_t, 4> bytes{};
      size_t length = 0;
      // An unreadable address writes no key at all.
      if (int code = vb.GetIpAddress(bytes, length); code != kSnmpOk) {
        result = code;
        return std::nullopt;
      }
      return "<0>" + FourBytesToDotted(bytes);
    }
    // Other syntaxes, such as the null a member holds after a failed Refresh, leave the file's key
    // untouched.
    default: return std::nullopt;
  }
}

// A file value as the member's new value: 0, or the code that refuses it.
int ParseSavedValue(const std::string& saved, CSnmpVarBind& out, bool& absent) {
  absent = false;
  // Examples: "<2>42" gives the integer 42, "<4>" gives empty text, "<*>" marks the value as
  // absent, and "42" is rejected.
  if (saved.size() < 3 || saved[0] != '<' || saved[2] != '>') return kFileBadEntry;
  const std::string text = saved.substr(3);
  switch (saved[1]) {
    case kMarkerAbsent: absent = true; return kSnmpOk;
    case kMarkerInteger: {
      int32_t number = 0;
      if (!ParseInteger(text, number)) return kFileBadEntry;
      out.SetInteger(number);
      return kSnmpOk;
    }
    case kMarkerText: out.SetText(text); return kSnmpOk;
    case kMarkerAddress: {
      std::array<uint8_t, 4> bytes{};
      if (int code = DottedToFourBytes(text, bytes); code != kSnmpOk) return code;
      out.SetIpAddress(bytes);
      return kSnmpOk;
    }
    default: return kFileBadEntry;
  }
}

}  // namespace

// The members follow the order of `oid_ids`, so a member's index is its position there. `left_out`
// affects only saving and loading.
CMibGroup::CMibGroup(const std::string& root, std::span<const uint32_t> oid_ids, std::vector<size_t> left_out)
    : left_out_(std::move(left_out)) {
  for (uint32_t id : oid_ids) AddMember(MemberOid(id, root));
}

void CMibGroup::AddMember(const std::string& dotted) {
  members_.emplace_back(dotted);
  // dirty_ runs parallel to members_, one flag per member.
  dirty_.push_back(0);
}

bool CMibGroup::LeftOut(size_t i) const { return std::find(left_out_.begin(), left_out_.end(), i) != left_out_.end(); }

// Each member is nulled and marked clean before the Get, which throws away pending edits. On a
// failure, members the Get did not fill stay null, and status_ is re-armed so that ReadStatus asks
// the device again.
int CMibGroup::Refresh(CSnmpSession& session, uint32_t timeout) {
  session.SetTimeout(timeout);
  std::vector<size_t> all(members_.size());
  for (size_t i = 0; i < all.size(); ++i) {
    all[i] = i;
    members_[i].SetNull();
    dirty_[i] = 0;
  }
  const int result = Transfer(session, SNMP_PDU_GET, all);
  if (result != kSnmpOk) status_ = kStatusFailed;
  return result;
}

int CMibGroup::Commit(CSnmpSession& session, uint32_t timeout) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < members_.size(); ++i) {
    if (dirty_[i] != 0) changed.push_back(i);
  }
  // With nothing dirty, the device is not contacted and the timeout is left unchanged.
  if (changed.empty()) return kSnmpOk;
  session.SetTimeout(timeout);
  const int result = Transfer(session, SNMP_PDU_SET, changed);
  if (result == kSnmpOk) {
    // Flags are cleared only when the whole transfer succeeded. After a split where some parts did
    // get through, every changed member stays flagged and is sent again on the next Commit.
    for (size_t i : changed) dirty_[i] = 0;
  }
  return result;
}

int CMibGroup::SendPart(CSnmpSession& session, smiINT type, std::span<const size_t> part) {
  if (part.size() > kMaxPerRequest) {
    // Never sent whole: as if the device had said the 19th is one too many.
    last_error_ = {SNMP_ERROR_TOOBIG, static_cast<int>(kMaxPerRequest + 1)};
    // Transfer reads this index as kMaxPerRequest + 1 and so cuts the request down to exactly
    // kMaxPerRequest members.
    return kTooBig;
  }
  std::vector<CSnmpVarBind> request;
  request.reserve(part.size());
  for (size_t i : part) request.push_back(members_[i]);
  // Cleared so that Transfer never reads an error index left over from an earlier request.
  last_error_ = {};
  const int result = type == SNMP_PDU_SET ? session.Set(request, last_error_) : session.Get(request, last_error_);
  if (result == kSnmpOk) {
    // Replies are copied back only on success; after a failure the members keep their previous
    // values.
    for (size_t k = 0; k < part.size(); ++k) members_[part[k]] = request[k];
  }
  return result;
}

int CMibGroup::Transfer(CSnmpSession& session, smiINT type, const std::vector<size_t>& indexes) {
  std::span<const size_t> rest(indexes);
  std::span<const size_t> sent = rest;
  int result = SendPart(session, type, sent);
  // For example, 10 indexes answered with tooBig at index 7 give a head of 6: the first 6 are
  // sent, then the other 4. If the 4 are too big too, the next round splits them. If the head
  // itself fails with tooBig, `rest` stays put and the head is split again. The result is that of
  // the last send.
  for (int round = 0; result == kTooBig && round < kMaxSplitRounds; ++round) {
    // The error index names the first variable that did not fit, counted in
    // the request that was sent; one outside it (0, as RFC 1157 agents send)
    // halves the request instead.
    const int index = last_error_.index;
    size_t head = 0;
    if (index >= 2 && static_cast<size_t>(index) <= sent.size()) {
      head = static_cast<size_t>(index) - 1;
    } else if (index == 0 || static_cast<size_t>(index) > sent.size()) {
      head = sent.size() / 2;
    }
    if (head == 0) break;  // a single variable too big for a message
    sent = rest.first(head);
    result = SendPart(session, type, sent);
    if (result != kSnmpOk) continue;
    rest = rest.subspan(head);
    sent = rest;
    result = SendPart(session, type, sent);
  }
  return result;
}

// StatusMember gives -1 when there is no status member; status_ is then simply set to 1. The Get
// uses a nulled copy, so the member's value and dirty flag are left alone.
int CMibGroup::ReadStatus(CSnmpSession& session, int member_index) {
  const int index = StatusMember(member_index);
  // Once status_ holds any value other than kStatusFailed, later calls return without contacting
  // the device until a failed Refresh re-arms it.
  if (status_ != kStatusFailed) return kSnmpOk;
  if (index == -1) {
    status_ = 1;
    return kSnmpOk;
  }
  if (index < -1 || static_cast<size_t>(index) >= members_.size()) return kBadMemberIndex;
  CSnmpVarBind request = members_[static_cast<size_t>(index)];
  request.SetNull();
  ErrorPosition error;
  const int result = session.Get(std::span(&request, 1), error);
  if (result != kSnmpOk) {
    status_ = kStatusFailed;
    return result;
  }
  int32_t value = 0;
  // A non-integer reply returns kWrongSyntax and leaves status_ at kStatusFailed.
  if (request.GetInteger(value) != kSnmpOk) return kWrongSyntax;
  status_ = value;
  return kSnmpOk;
}

int CMibGroup::SaveToFile(const std::string& section, const std::string& file) const {
  int result = kSnmpOk;
  // Saving goes on past failures and returns the last error code met. Only a failed read of an
  // address makes SavedValue skip a key.
  for (size_t i = 0; i < members_.size(); ++i) {
    if (LeftOut(i)) continue;
    const std::optional<std::string> value = SavedValue(members_[i], result);
    if (value && !platform::WritePrivateProfileString(section, members_[i].name().ToString(), *value, file))
      result = kFileWriteFailed;
  }
  return result;
}

int CMibGroup::SaveToFile(uint32_t section_id, const std::string& file) const {
  return SaveToFile(res::LoadText(section_id), file);
}

int CMibGroup::LoadFromFile(const std::string& section, const std::string& file) {
  std::vector<std::pair<size_t, CSnmpVarBind>> loaded;
  // Every present value is parsed before any is stored, so one bad entry changes no member.
  for (size_t i = 0; i < members_.size(); ++i) {
    if (LeftOut(i)) continue;
    const std::string saved =
        platform::GetPrivateProfileString(section, members_[i].name().ToString(), kAbsentValue, kValueBuffer, file);
    CSnmpVarBind value;
    bool absent = false;
    if (int code = ParseSavedValue(saved, value, absent); code != kSnmpOk) return code;
    if (!absent) loaded.emplace_back(i, value);
  }
  int result = kSnmpOk;
  // Store marks each value that differs as dirty, ready for the next Commit.
  for (const auto& [i, value] : loaded) {
    if (int code = Store(i, value); code != kSnmpOk) result = code;
  }
  return result;
}

int CMibGroup::LoadFromFile(uint32_t section_id, const std::string& file) {
  return LoadFromFile(res::LoadText(section_id), file);
}

int CMibGroup::Store(size_t i, const CSnmpVarBind& value) {
  if (i >= members_.size()) return kBadMemberIndex;
  // An equal value changes nothing, and an existing dirty flag is kept rather than cleared.
  if (!members_[i].SameValue(value)) {
    CSnmpOid name = members_[i].name();
    members_[i] = value;
    // Values built by the setters and the loader carry no name, so the member's OID is put back.
    members_[i].name() = name;
    dirty_[i] = 1;
  }
  return kSnmpOk;
}

int CMibGroup::GetDisplayText(size_t i, std::string& out) const {
  return i < size() ? members_[i].GetDisplayText(out) : kBadMemberIndex;
}
int CMibGroup::GetInteger(size_t i, int32_t& out) const {
  return i < size() ? members_[i].GetInteger(out) : kBadMemberIndex;
}
int CMibGroup::GetUnsigned(size_t i, uint32_t& out) const {
  return i < size() ? members_[i].GetUnsigned(out) : kBadMemberIndex;
}
int CMibGroup::GetOidText(size_t i, std::string& out) const {
  return i < size() ? members_[i].GetOidText(out) : kBadMemberIndex;
}
int CMibGroup::GetOctets(size_t i, std::span<uint8_t> buffer, size_t& length) const {
  return i < size() ? members_[i].GetOctets(buffer, length) : kBadMemberIndex;
}
int CMibGroup::GetIpAddress(size_t i, std::span<uint8_t> buffer, size_t& length) const {
  return i < size() ? members_[i].GetIpAddress(buffer, length) : kBadMemberIndex;
}

int CMibGroup::SetText(size_t i, const std::string& text) {
  CSnmpVarBind value;
  value.SetText(text);
  return Store(i, value);
}
int CMibGroup::SetInteger(size_t i, int32_t number) {
  CSnmpVarBind value;
  value.SetInteger(number);
  return Store(i, value);
}
int CMibGroup::SetOctets(size_t i, std::span<const uint8_t> bytes) {
  CSnmpVarBind value;
  value.SetOctets(bytes);
  return Store(i, value);
}
int CMibGroup::SetIpAddress(size_t i, std::span<const uint8_t> bytes) {
  CSnmpVarBind value;
  value.SetIpAddress(bytes);
  return Store(i, value);
}

int HexTextToBytes(const std::string& text, std::vector<uint8_t>& bytes) {
  bytes.clear();
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  // Digits are read in pairs, high digit first. An odd last digit becomes a high digit: "ABC"
  // gives AB C0. On a non-hex character the parsed prefix stays in `bytes`, and empty text
  // succeeds with no bytes.
  for (size_t i = 0; i < text.size(); i += 2) {
    const int high = digit(text[i]);
    const int low = i + 1 < text.size() ? digit(text[i + 1]) : 0;
    if (high < 0 || low < 0) return kBadHexText;
    bytes.push_back(static_cast<uint8_t>(high << 4 | low));
  }
  return kSnmpOk;
}

std::string BytesToHexText(std::span<const uint8_t> bytes) {
  std::string out;
  // At most 128 bytes, which is 256 characters of text.
  for (uint8_t b : bytes.first(std::min(bytes.size(), kMaxHexBytes))) {
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", b);
    out += pair;
  }
  return out;
}

std::string BytesToColonText(std::span<const uint8_t> bytes) {
  std::string out;
  // At most 85 bytes: "0A:1B" style, 85 * 3 - 1 = 254 characters.
  for (uint8_t b : bytes.first(std::min(bytes.size(), kMaxColonBytes))) {
    char pair[4];
    std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : ":%02X", b);
    out += pair;
  }
  return out;
}

std::string FourBytesToDotted(std::span<const uint8_t, 4> bytes) {
  char text[16];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
  return text;
}

int DottedToFourBytes(const std::string& text, std::array<uint8_t, 4>& bytes) {
  if (std::count(text.begin(), text.end(), '.') != 3) return kBadAddressDots;
  if (text.size() > kMaxDottedText) return kBadAddressPart;
  size_t start = 0;
  for (size_t part = 0; part < 4; ++part) {
    const size_t dot = text.find('.', start);
    const std::string digits = text.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    if (digits.empty() || digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos)
      return kBadAddressPart;
    const int value = std::stoi(digits);
    if (value > 255) return kBadAddressPart;
    bytes[part] = static_cast<uint8_t>(value);
    start = dot + 1;
  }
  return kSnmpOk;
}

}  // namespace snmpmgr
