#include "snmpmgr/device_queries.h"

#include <algorithm>

#include "res/string_ids.h"
#include "res/string_table.h"
#include "snmpmgr/result_codes.h"
#include "snmpmgr/snmp_session.h"

namespace snmpmgr {
namespace {

constexpr char kDialogTitle[] = "Invalid Community Name";
constexpr char kDialogNote[] = "Note:  This value can be entered permanently as a utility option (Tools/Options/Device Access).";
// The dialog offers Ignore except for the Get community's question.
constexpr char kGetWord[] = "GET";
constexpr size_t kTabScanLength = 256;

// Asks while `held` differs from `reported`; the prompt's final answer.
platform::Answer AskUntilSame(uint32_t message_id, const std::string& reported, std::string& held,
                              platform::Prompt& prompt) {
  platform::TextRequest request;
  request.text = res::LoadText(message_id);
  request.title = kDialogTitle;
  request.note = kDialogNote;
  request.max_length = kMaxCommunity;
  request.offer_ignore = request.text.find(kGetWord) == std::string::npos;
  while (held != reported) {
    request.value = held;
    platform::TextAnswer answer = prompt.AskText(request);
    if (answer.answer != platform::Answer::Ok) return answer.answer;
    held = answer.value.substr(0, kMaxCommunity);
  }
  return platform::Answer::Ok;
}

std::string Display(const CSnmpVarBind& vb, size_t max) {
  std::string text;
  if (vb.GetDisplayText(text) != kSnmpOk) return {};
  return text.substr(0, max);
}

}  // namespace

int CheckCommunities(const ReportedCommunities& device, AccessEntry& entry, platform::Prompt& prompt) {
  std::string get = entry.get_community;
  if (AskUntilSame(res::kIdsGetCommunityNamePasswordIs, device.get, get, prompt) != platform::Answer::Ok)
    return kCommunitiesCancelled;
  entry.get_community = get;
  if (entry.set_community.empty()) return kReadOnlyAccess;
  std::string set = entry.set_community;
  switch (AskUntilSame(res::kIdsSetCommunityNamePasswordIs, device.set, set, prompt)) {
    case platform::Answer::Ok: entry.set_community = set; return kCommunitiesAccepted;
    case platform::Answer::Ignore: return kReadOnlyAccess;
    default: return kCommunitiesCancelled;
  }
}

int ReadDeviceDetails(const DeviceQueryTarget& device, platform::MessageWait& wait, uint32_t get_timeout,
                      const VendorRootLookup& vendors, DeviceDetails& details) {
  const std::string default_root = res::LoadText(res::kIdsVendorEnterpriseOid);
  const std::string root = VendorRootFor(device.vendor_tag, vendors, default_root);
  const size_t ports = std::min(device.port_count, kMaxDetailPorts);

  CSnmpVarBind firmware(MemberOid(res::kIdsOidFirmwareVersion, root));
  std::vector<CSnmpVarBind> second;
  for (size_t i = 1; i <= ports; ++i) {
    second.emplace_back(MemberOid(res::kIdsOidPortText, root) + "." + std::to_string(i));
    second.emplace_back(MemberOid(res::kIdsOidPortPrinterId, root) + "." + std::to_string(i));
  }
  second.emplace_back(res::LoadText(res::kIdsOidSysLocation));

  AccessEntry entry{device.address_kind, device.address, device.get_community, {}, &wait};
  CSnmpSession session;
  if (int result = session.Open(entry); result != kSnmpOk) return result;
  session.SetTimeout(get_timeout);
  ErrorPosition error;
  if (int result = session.Get(std::span(&firmware, 1), error); result != kSnmpOk) return result;
  details.firmware = Display(firmware, kMaxFirmwareText);
  if (int result = session.Get(second, error); result != kSnmpOk) return result;
  details.location = Display(second.back(), kMaxLocationText);
  details.ports.assign(ports, {});
  for (size_t i = 0; i < ports; ++i) {
    std::string text = Display(second[2 * i], std::string::npos);
    std::replace(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(text.size(), kTabScanLength)),
                 '\t', ' ');
    details.ports[i].port_text = text.substr(0, kMaxPortText);
    details.ports[i].printer_id = Display(second[2 * i + 1], kMaxPortText);
  }
  return kSnmpOk;
}

}  // namespace snmpmgr
