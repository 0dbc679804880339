#pragma once
// CMibGroup: a named set of device variables read and written together. A
// refresh reads every member (at most 18 per Get; a device that answers
// tooBig gets the request in smaller parts); a commit writes only the members
// changed since (their dirty flags). Groups save to and load from sections of
// configuration files, one key per member: the OID, and the value after a
// marker: "<2>" INTEGER, "<4>" OCTET STRING, "<0>" IpAddress.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "snmpmgr/snmp_session.h"
#include "snmpmgr/snmp_varbind.h"

namespace snmpmgr {

class CMibGroup {
 public:
  static constexpr size_t kMaxPerRequest = 18;
  static constexpr int kMaxSplitRounds = 9;
  static constexpr int32_t kStatusFailed = 255;
  static constexpr uint32_t kDefaultTimeout = 500;  // hundredths of a second

  virtual ~CMibGroup() = default;

  // `timeout`: the GetTimeout setting for a refresh, SetTimeout for a commit.
  int Refresh(CSnmpSession& session, uint32_t timeout = kDefaultTimeout);
  int Commit(CSnmpSession& session, uint32_t timeout = kDefaultTimeout);

  virtual int SaveToFile(const std::string& section, const std::string& file) const;
  virtual int SaveToFile(uint32_t section_id, const std::string& file) const;
  // All or nothing: a value that does not parse refuses the whole load and no
  // member changes.
  virtual int LoadFromFile(const std::string& section, const std::string& file);
  virtual int LoadFromFile(uint32_t section_id, const std::string& file);
  // Reads the group's status member once (while the status is unknown).
  virtual int ReadStatus(CSnmpSession& session, int member_index);

  size_t size() const { return members_.size(); }
  CSnmpVarBind& member(size_t i) { return members_[i]; }
  const CSnmpVarBind& member(size_t i) const { return members_[i]; }
  bool dirty(size_t i) const { return dirty_[i] != 0; }
  const ErrorPosition& last_error() const { return last_error_; }
  int32_t status() const { return status_; }

  // Typed access by member index; getters pass on the varbind's codes,
  // setters mark the member dirty only when the value changes.
  int GetDisplayText(size_t i, std::string& out) const;
  int GetInteger(size_t i, int32_t& out) const;
  int GetUnsigned(size_t i, uint32_t& out) const;
  int GetOidText(size_t i, std::string& out) const;
  int GetOctets(size_t i, std::span<uint8_t> buffer, size_t& length) const;
  int GetIpAddress(size_t i, std::span<uint8_t> buffer, size_t& length) const;
  int SetText(size_t i, const std::string& text);
  int SetInteger(size_t i, int32_t value);
  int SetOctets(size_t i, std::span<const uint8_t> bytes);
  int SetIpAddress(size_t i, std::span<const uint8_t> bytes);

 protected:
  // Members named by string-table ids (texts starting with "." hang below
  // `root`), with the member indexes left out of configuration files.
  CMibGroup(const std::string& root, std::span<const uint32_t> oid_ids, std::vector<size_t> left_out);
  // Appends a member named by `dotted` (used for per-port members).
  void AddMember(const std::string& dotted);
  // The member a status read uses; by default the caller's.
  virtual int StatusMember(int requested) const { return requested; }

 private:
  int Store(size_t i, const CSnmpVarBind& value);
  // Sends `indexes` in requests of `type`, splitting on tooBig.
  int Transfer(CSnmpSession& session, smiINT type, const std::vector<size_t>& indexes);
  int SendPart(CSnmpSession& session, smiINT type, std::span<const size_t> part);
  bool LeftOut(size_t i) const;

  std::vector<CSnmpVarBind> members_;
  std::vector<uint8_t> dirty_;
  std::vector<size_t> left_out_;
  ErrorPosition last_error_;
  int32_t status_ = kStatusFailed;
};

// Text helpers of the device pages.
int HexTextToBytes(const std::string& text, std::vector<uint8_t>& bytes);  // kBadHexText
std::string BytesToHexText(std::span<const uint8_t> bytes);                  // "%02X" each, at most 128
std::string BytesToColonText(std::span<const uint8_t> bytes);                // "00:40:8C", at most 85
std::string FourBytesToDotted(std::span<const uint8_t, 4> bytes);
// A dotted IPv4 text into four bytes, first part first: kBadAddressDots
// without exactly three dots, kBadAddressPart for a text longer than 15
// characters or a part that is not a decimal number from 0 to 255.
int DottedToFourBytes(const std::string& text, std::array<uint8_t, 4>& bytes);

}  // namespace snmpmgr
