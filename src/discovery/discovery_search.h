#pragma once
// The search engine of a TCP/IP view. StartSearch runs one search on a worker
// thread: the broadcast to the local network when the view asks for it, then
// the view's search list entry by entry. Every device found is posted to the
// main window's target as a devices::DeviceRecord* in wParam (the receiver
// owns it; DeviceTable::Add takes it). The engine also holds the view's
// DeviceTable, which only the user-interface thread touches.
//
// A broadcast exchange sends the request again, listing the devices already
// heard (at most 179 hardware-address tails, the most recent), until a pass
// brings no new device or `max_passes` passes were made. What is new is decided from the
// full hardware addresses heard in this search, a set that is never emptied,
// so each device is posted once per search however many answer. Each pass
// waits `broadcast_wait_ms` after the last new reply; repeated or junk
// datagrams do not extend it.
//
// Details: when the plan asks for them, each device is still posted as soon
// as its reply is parsed, and a copy is kept. Once every exchange is done the
// detail reader reads them all (several requests in flight at once) and each
// device's details are posted with kMsgDeviceDetails as they arrive, before
// kMsgSearchEnded. A cancel stops the reading and ends the search.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "devices/detail_update.h"
#include "devices/device_table.h"
#include "discovery/search_wait.h"
#include "platform/message_target.h"
#include "views/view_engine.h"

namespace discovery {

// Messages to the main window.
inline constexpr uint32_t kMsgDeviceFound = platform::kWmApp + 0x0F;   // wParam = DeviceRecord*
inline constexpr uint32_t kMsgSearchStarts = platform::kWmApp + 0x11;
inline constexpr uint32_t kMsgSearchEnded = platform::kWmApp + 0x12;
inline constexpr uint32_t kMsgQueryResult = platform::kWmApp + 0x16;   // wParam = DeviceRecord*
// This engine's own: an error to report, wParam = string id (5003-5005,
// 5013-5016, 9042), lParam = the Winsock error number or 0.
inline constexpr uint32_t kMsgSearchError = platform::kWmApp + 0x17;
// This engine's own: progress of a broadcast exchange, wParam = pass number.
inline constexpr uint32_t kMsgSearchPass = platform::kWmApp + 0x18;
// This engine's own: the details of a device posted before, wParam =
// devices::DetailUpdate* (the receiver owns it).
inline constexpr uint32_t kMsgDeviceDetails = platform::kWmApp + 0x19;
// The socket readiness notice (WM_USER + 77).
inline constexpr uint32_t kMsgSocketNotice = platform::kWmUser + 77;

inline constexpr uint16_t kDefaultDiscoveryPort = 4201;
inline constexpr uint32_t kLimitedBroadcast = 0xFFFFFFFF;

struct SearchSettings {
  uint16_t port = kDefaultDiscoveryPort;       // Access\IP\DiscoveryPort
  uint32_t broadcast_wait_ms = 3000;           // Timeouts\Broadcast
  uint32_t max_passes = 10;                    // Timeouts\MaxBroadcast
  // The destination of "search the local network". Tests give a loopback
  // subnet's broadcast address here so that nothing leaves the machine.
  uint32_t local_broadcast = kLimitedBroadcast;
  uint32_t multicast_group = 0xE0000137;       // 224.0.1.55
  // Vendor tags a subnet scan accepts (the primary tag and the additional ones).
  std::vector<std::string> vendor_tags;
  devices::StatusMasks masks;
  int receive_buffer = 4 << 20;
};

// What one search does: the view's search settings.
struct SearchPlan {
  bool search_local = true;
  bool search_listed = false;
  std::vector<std::string> entries;
  bool needs_details = false;
};

class DiscoverySearch : public views::ViewEngine {
 public:
  using DetailsArrived = std::function<void(devices::DetailUpdate)>;
  // Reads the details of `devices` (copies of records already posted) and
  // hands each device's to `arrived` on the calling thread as they come; a
  // cancel of `wait` stops it.
  using DetailReader =
      std::function<void(const std::vector<devices::DeviceRecord>& devices, SearchWait& wait, const DetailsArrived& arrived)>;

  // `main_window` receives the records and messages; `wait` may be null (a
  // PlainSearchWait sending texts to `main_window` is made).
  DiscoverySearch(platform::MessageTarget* main_window, SearchSettings settings,
                  std::unique_ptr<SearchWait> wait = nullptr);
  ~DiscoverySearch() override;

  // Empties the table and starts the worker. False, and nothing started, when
  // a search is still running (an automatic refresh that falls due is skipped).
  bool StartSearch(const SearchPlan& plan);
  // Cancels the running search and returns once its worker has ended.
  void StopAndJoin() override;
  bool busy() const { return busy_; }

  // Asks one address (host byte order) on the calling thread. Posts the record
  // with kMsgQueryResult when a reply came or when `post_always`. 0 when a
  // reply came, 2 when cancelled, -1 when none came.
  int QueryAddress(uint32_t address, bool post_always);
  // The index of the first device one of whose column values equals `text`;
  // else, when `text` is an address, asks it and returns the table's last
  // index after a reply (the record itself arrives by kMsgQueryResult); -1.
  long FindOrQuery(const std::string& text);

  void SetDetailReader(DetailReader reader) { detail_reader_ = std::move(reader); }
  devices::DeviceTable& table() { return table_; }
  SearchSettings& settings() { return settings_; }
  SearchWait& wait() { return *wait_; }

 private:
  class Exchange;
  void Run(SearchPlan plan);
  int WalkEntry(const std::string& entry, bool needs_details);
  int BroadcastExchange(uint32_t destination, int ttl, bool needs_details);
  int SubnetScan(uint32_t base, bool needs_details);
  int AddressFile(const std::string& path, bool needs_details);
  // `in_search`: a device already heard in this search is not posted again.
  int Query(uint32_t address, bool post_always, bool needs_details, bool in_search);
  // Posts new records; a copy of each is kept for the detail read when
  // `needs_details`.
  void Deliver(std::vector<std::unique_ptr<devices::DeviceRecord>>& found, uint32_t message, bool needs_details);
  // Reads the kept devices' details and posts them.
  void ReadDetails();
  // Posts kMsgSearchError; `winsock_error` 0 when there is none.
  void ReportError(uint32_t string_id, uint32_t winsock_error);
  bool IsNew(const devices::DeviceRecord& record);

  platform::MessageTarget* main_window_;
  SearchSettings settings_;
  std::unique_ptr<SearchWait> wait_;
  DetailReader detail_reader_;
  devices::DeviceTable table_;
  std::thread worker_;
  std::atomic<bool> busy_{false};
  // Worker-only state of the running search.
  std::set<std::string> seen_;
  std::vector<uint32_t> seen_tails_;
  std::vector<devices::DeviceRecord> detail_queue_;
  bool bad_format_reported_ = false;
};

}  // namespace discovery
