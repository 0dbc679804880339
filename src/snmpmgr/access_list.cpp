/*
 * Keeps community strings per agent address, read from and written to a profile section as
 * <address>Get and <address>Set values, with All listing the other addresses separated by commas.
 * Entry zero always exists and is the fallback for unmatched addresses. The constructor and Load
 * put it first, and Remove never deletes it.
 */
#include "snmpmgr/access_list.h"

#include <algorithm>
#include <span>
#include <sstream>

#include "platform/wildcard.h"

namespace snmpmgr {
namespace {

constexpr char kValueAll[] = "All";
constexpr char kValueDiscoveryPort[] = "DiscoveryPort";
constexpr char kGetSuffix[] = "Get";
constexpr char kSetSuffix[] = "Set";

AccessEntry ReadEntry(platform::Profile& profile, const std::string& section, const std::string& name) {
  AccessEntry entry;
  entry.address = name;
  // A missing value takes the default community, and each community is cut to kMaxCommunity
  // characters.
  entry.get_community =
      profile.GetProfileString(section, name + kGetSuffix, CAccessList::kDefaultCommunity).substr(0, kMaxCommunity);
  entry.set_community =
      profile.GetProfileString(section, name + kSetSuffix, CAccessList::kDefaultCommunity).substr(0, kMaxCommunity);
  return entry;
}

AccessEntry DefaultEntry() {
  return {kAddressIp, CAccessList::kDefaultName, CAccessList::kDefaultCommunity, CAccessList::kDefaultCommunity,
          nullptr};
}

}  // namespace

CAccessList::CAccessList() : entries_{DefaultEntry()} {}

void CAccessList::Load(platform::Profile& profile, const std::string& section, bool force) {
  // The same section is not reread unless forced; loaded_section_ is set only after a complete
  // load.
  if (!force && section == loaded_section_) return;
  entries_ = {ReadEntry(profile, section, kDefaultName)};
  std::stringstream names(profile.GetProfileString(section, kValueAll));
  std::string name;
  while (std::getline(names, name, ',')) {
    // Empty names, as from ",," or a trailing comma, are skipped; duplicate names are kept.
    if (!name.empty()) entries_.push_back(ReadEntry(profile, section, name));
  }
  discovery_port_ = profile.GetProfileInt(section, kValueDiscoveryPort, kDefaultDiscoveryPort);
  loaded_section_ = section;
}

bool CAccessList::Save(platform::Profile& profile, const std::string& section) const {
  bool ok = true;
  std::string all;
  for (size_t i = 0; i < entries_.size(); ++i) {
    const AccessEntry& e = entries_[i];
    // Writing goes on after a failed write, and the result reports whether all of them succeeded.
    ok &= profile.WriteProfileString(section, e.address + kGetSuffix, e.get_community);
    ok &= profile.WriteProfileString(section, e.address + kSetSuffix, e.set_community);
    // Entry zero is left out of All because Load always reads it by its own name.
    if (i > 0) all += (all.empty() ? "" : ",") + e.address;
  }
  ok &= profile.WriteProfileString(section, kValueAll, all);
  ok &= profile.WriteProfileInt(section, kValueDiscoveryPort, discovery_port_);
  return ok;
}

// An exact match anywhere in the list wins over any wildcard match; otherwise the first wildcard
// in list order wins. Entry zero is excluded from both searches.
Communities CAccessList::FindCommunities(const std::string& address) const {
  auto others = std::span(entries_).subspan(1);
  auto found = std::find_if(others.begin(), others.end(), [&](const AccessEntry& e) { return e.address == address; });
  if (found == others.end()) {
    found = std::find_if(others.begin(), others.end(),
                         [&](const AccessEntry& e) { return platform::MatchWildcard(e.address, address); });
  }
  const AccessEntry& entry = found != others.end() ? *found : entries_.front();
  return {entry.get_community, entry.set_community};
}

void CAccessList::AddOrReplace(const std::string& name, const std::string& get, const std::string& set) {
  auto found = std::find_if(entries_.begin(), entries_.end(), [&](const AccessEntry& e) { return e.address == name; });
  // Unknown names are appended; the default's own name replaces entry zero's communities.
  if (found == entries_.end()) found = entries_.insert(entries_.end(), AccessEntry{kAddressIp, name, {}, {}, nullptr});
  found->get_community = get.substr(0, kMaxCommunity);
  found->set_community = set.substr(0, kMaxCommunity);
}

bool CAccessList::Remove(const std::string& name) {
  // The search starts after entry zero, so the default entry cannot be removed and its name
  // returns false.
  auto found = std::find_if(entries_.begin() + 1, entries_.end(), [&](const AccessEntry& e) { return e.address == name; });
  if (found == entries_.end()) return false;
  entries_.erase(found);
  return true;
}

}  // namespace snmpmgr
