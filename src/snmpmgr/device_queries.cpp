/*
 * Checks and reads through these two queries. CheckCommunities keeps prompting until the held Get
 * and then Set communities equal the ones the device reported, and writes only the accepted values
 * back into the entry. ReadDeviceDetails runs the batch reader on a one-job span with the
 * session's default retries and hands back that job's outcome.
 */
#include "snmpmgr/device_queries.h"

#include <algorithm>

#include "res/string_ids.h"
#include "res/string_table.h"
#include "snmpmgr/result_codes.h"
#include "snmpmgr/detail_reader.h"
#include "snmpmgr/snmp_session.h"

namespace snmpmgr {
namespace {

constexpr char kDialogTitle[] = "Invalid Community Name";
constexpr char kDialogNote[] = "Note:  This value can be entered permanently as a utility option (Tools/Options/Device Access).";
// The dialog offers Ignore except for the Get community's question.
constexpr char kGetWord[] = "GET";

// Asks while `held` differs from `reported`; the prompt's final answer.
platform::Answer AskUntilSame(uint32_t message_id, const std::string& reported, std::string& held,
                              platform::Prompt& prompt) {
  platform::TextRequest request;
  request.text = res::LoadText(message_id);
  request.title = kDialogTitle;
  request.note = kDialogNote;
  request.max_length = kMaxCommunity;
  request.offer_ignore = request.text.find(kGetWord) == std::string::npos;
  // When the held value already equals the reported one, the loop never asks and Ok is returned.
  // Otherwise the user must type exactly the reported value (cut to kMaxCommunity characters) or
  // leave with another answer.
  while (held != reported) {
    request.value = held;
    platform::TextAnswer answer = prompt.AskText(request);
    if (answer.answer != platform::Answer::Ok) return answer.answer;
    held = answer.value.substr(0, kMaxCommunity);
  }
  return platform::Answer::Ok;
}

}  // namespace

int CheckCommunities(const ReportedCommunities& device, AccessEntry& entry, platform::Prompt& prompt) {
  std::string get = entry.get_community;
  if (AskUntilSame(res::kIdsGetCommunityNamePasswordIs, device.get, get, prompt) != platform::Answer::Ok)
    return kCommunitiesCancelled;
  entry.get_community = get;
  // An entry with no Set community skips the Set question entirely and gets read-only access.
  if (entry.set_community.empty()) return kReadOnlyAccess;
  std::string set = entry.set_community;
  // Ignore keeps the entry's old Set community and grants read-only access. Any answer other than
  // Ok or Ignore cancels, though the corrected Get community is already stored.
  switch (AskUntilSame(res::kIdsSetCommunityNamePasswordIs, device.set, set, prompt)) {
    case platform::Answer::Ok: entry.set_community = set; return kCommunitiesAccepted;
    case platform::Answer::Ignore: return kReadOnlyAccess;
    default: return kCommunitiesCancelled;
  }
}

int ReadDeviceDetails(const DeviceQueryTarget& device, platform::MessageWait& wait, uint32_t get_timeout,
                      const VendorRootLookup& vendors, DeviceDetails& details) {
  DetailJob job{device, {}, kSnmpOk};
  DetailOptions options;
  options.timeout = get_timeout;
  options.retries = CSnmpSession::kDefaultRetries;
  // A failure of the batch itself (no session, or a cancelled wait) is returned before the job is
  // looked at, and `details` is left untouched.
  if (int result = ReadDetails(std::span(&job, 1), wait, options, vendors); result != kSnmpOk) return result;
  // A failed text request after a successful firmware read still copies the partial details
  // (firmware set, ports empty) while returning the failing code.
  if (job.result == kSnmpOk || !job.details.firmware.empty()) details = job.details;
  return job.result;
}

}  // namespace snmpmgr
