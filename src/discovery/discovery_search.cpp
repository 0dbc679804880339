/*
 * Runs one discovery search on a worker thread, and single-address queries on the caller's thread.
 * Each exchange opens its own Exchange socket, sends requests and drains replies through
 * ParseReply. It then waits on the engine's SearchWait until a deadline or a cancel. IsNew drops
 * devices already heard through seen_ and seen_tails_, which only StartSearch empties. Deliver
 * posts each new record as a raw pointer and keeps a copy for ReadDetails when details are asked
 * for. Exchanges return 0, 2 (cancelled) or -1, and only 2 stops the walk of the search list.
 */
#include "discovery/discovery_search.h"

#include <algorithm>
#include <chrono>

#include "discovery/discovery_codec.h"
#include "discovery/search_entry.h"
#include "platform/async_select.h"
#include "platform/file_util.h"
#include "platform/ipv4_text.h"
#include "platform/resolve.h"
#include "platform/socket.h"
#include "platform/winsock_errors.h"
#include "res/string_ids.h"

namespace discovery {
namespace {

using Clock = std::chrono::steady_clock;
using Records = std::vector<std::unique_ptr<devices::DeviceRecord>>;

// Send retries at once, with no delay, keeping only the last error for the report.
constexpr int kSendRetries = 20;
constexpr int kResultOk = 0;
constexpr int kResultCancelled = 2;
constexpr int kResultNoReply = -1;
// A subnet scan asks hosts 1 to 254 five at a time, reading replies between groups: 1-5, 6-10,
// ..., 251-254.
constexpr int kSubnetGroup = 5;
constexpr uint32_t kFirstHost = 1;
constexpr uint32_t kLastHost = 254;
constexpr size_t kMaxFileLine = 99;

// Zero once the deadline has passed, which every caller treats as the end of its wait.
uint32_t MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<uint32_t>(left) : 0;
}

}  // namespace

// One exchange's socket: UDP bound to any local address and an ephemeral
// port, broadcasts allowed, non-blocking, registered for readiness notices to
// the engine's wait.
class DiscoverySearch::Exchange {
 public:
  // Each failure posts its error and returns with registered_ still false, so ok() makes the
  // caller give up and the destructor skips Unregister.
  explicit Exchange(DiscoverySearch& engine) : engine_(engine) {
    if (uint32_t error = socket_.Open(platform::SocketType::kUdp)) {
      engine_.ReportError(res::kIdsCannotCreateASocket, error);
      return;
    }
    uint32_t error = socket_.SetNonBlocking(true);
    if (!error) error = socket_.Bind(platform::SocketAddress::Ipv4(0, 0));
    if (error) {
      engine_.ReportError(res::kIdsCannotBindTheSocket, error);
      return;
    }
    if ((error = socket_.SetBroadcast(true))) {
      engine_.ReportError(res::kIdsCannotSetSocketBroadcast, error);
      return;
    }
    socket_.SetReceiveBuffer(engine_.settings_.receive_buffer);  // a smaller buffer still works
    if (int errno_value = platform::AsyncSelect::Instance().Register(socket_.descriptor(), engine_.wait_.get(),
                                                                     kMsgSocketNotice)) {
      // The registration reports an errno value, turned into the Winsock number that
      // kMsgSearchError carries.
      engine_.ReportError(res::kIdsCannotSetSocketAsyncSelect, platform::WinsockErrorFromErrno(errno_value));
      return;
    }
    registered_ = true;
  }
  ~Exchange() {
    if (registered_) platform::AsyncSelect::Instance().Unregister(socket_.descriptor());
  }
  bool ok() const { return registered_; }
  void SetMulticastTtl(uint8_t ttl) { socket_.SetMulticastTtl(ttl); }
  uint32_t last_error() const { return last_error_; }

  // True at the first send that succeeds; after kSendRetries failures last_error_ holds the final
  // error.
  bool Send(uint32_t address, std::span<const uint8_t> data) {
    const auto to = platform::SocketAddress::Ipv4(address, engine_.settings_.port);
    for (int attempt = 0; attempt < kSendRetries; ++attempt) {
      const auto sent = socket_.SendTo(data.data(), data.size(), to);
      if (sent.ok()) return true;
      last_error_ = sent.error;
    }
    return false;
  }
  // Hands every waiting datagram (cut to the largest reply) to `handle`,
  // then re-arms the notice. A receive error other than "nothing waits" is
  // only noted.
  template <typename Handle>
  void Drain(Handle&& handle) {
    platform::SocketAddress from;
    for (;;) {
      const auto got = socket_.ReceiveFrom(buffer_.data(), buffer_.size(), &from);
      if (!got.ok()) break;
      // The sender's IPv4 address is handed on for Query's sender check.
      handle(std::span<const uint8_t>(buffer_.data(), std::min(got.bytes, buffer_.size())), from.ipv4());
    }
    platform::AsyncSelect::Instance().Rearm(socket_.descriptor());
  }
  int Wait(uint32_t timeout_ms) { return engine_.wait_->WaitForMessage(kMsgSocketNotice, timeout_ms); }

 private:
  DiscoverySearch& engine_;
  platform::Socket socket_;
  bool registered_ = false;
  uint32_t last_error_ = 0;
  std::array<uint8_t, kMaxReplySize> buffer_{};
};

DiscoverySearch::DiscoverySearch(platform::MessageTarget* main_window, SearchSettings settings,
                                 std::unique_ptr<SearchWait> wait)
    : main_window_(main_window),
      settings_(std::move(settings)),
      wait_(wait ? std::move(wait) : std::make_unique<PlainSearchWait>(main_window)) {}

// Joins the worker so that it never runs against a destroyed engine.
DiscoverySearch::~DiscoverySearch() { StopAndJoin(); }

// A finished worker is joined before the std::thread is reassigned, since assigning to a joinable
// thread terminates the program.
bool DiscoverySearch::StartSearch(const SearchPlan& plan) {
  if (busy_) return false;
  if (worker_.joinable()) worker_.join();
  table_.Clear();
  seen_.clear();
  seen_tails_.clear();
  detail_queue_.clear();
  bad_format_reported_ = false;
  // A cancel left from the last search is cleared so the new search does not end at its first
  // wait.
  wait_->ClearCancel();
  busy_ = true;
  if (main_window_) main_window_->Post(kMsgSearchStarts);
  // The plan is copied into the worker, so the caller's plan may change afterwards.
  worker_ = std::thread(&DiscoverySearch::Run, this, plan);
  return true;
}

void DiscoverySearch::StopAndJoin() {
  if (!worker_.joinable()) return;
  // Cancel makes the worker's waits report cancellation; exchanges then return kResultCancelled
  // and Run skips the remaining entries and the detail read.
  wait_->Cancel();
  worker_.join();
}

void DiscoverySearch::Run(SearchPlan plan) {
  wait_->SetText(res::kIdsSearchingTheLocalNetwork);
  int result = kResultOk;
  // A local exchange that fails with -1 does not stop the listed entries; only a cancel does.
  if (plan.search_local) result = BroadcastExchange(settings_.local_broadcast, 0, plan.needs_details);
  if (result != kResultCancelled && plan.search_listed) {
    wait_->SetText(res::kIdsSearchingSpecificServers);
    for (const auto& entry : plan.entries)
      if (WalkEntry(entry, plan.needs_details) == kResultCancelled) break;
  }
  if (!wait_->cancelled()) ReadDetails();
  detail_queue_.clear();
  // busy_ is cleared before kMsgSearchEnded is posted, so a StartSearch made on receiving it is
  // accepted and joins the ending worker.
  busy_ = false;
  if (main_window_) main_window_->Post(kMsgSearchEnded);
}

int DiscoverySearch::WalkEntry(const std::string& text, bool needs_details) {
  const auto entry = ParseSearchEntry(text);
  // An unparsable entry is reported and skipped; kResultOk lets the walk go on.
  if (!entry) {
    ReportError(res::kIdsIpAddressIsInvalid, 0);
    return kResultOk;
  }
  using Kind = SearchEntry::Kind;
  switch (entry->kind) {
    case Kind::Subnet: return SubnetScan(entry->address, needs_details);
    case Kind::DirectedBroadcast: return BroadcastExchange(entry->address, 0, needs_details);
    case Kind::Multicast: return BroadcastExchange(settings_.multicast_group, entry->ttl, needs_details);
    case Kind::File: return AddressFile(entry->text, needs_details);
    // post_always so an address that stays silent is still listed with only its IP.
    case Kind::Address: return Query(entry->address, true, needs_details, true);
    case Kind::HostName:
      if (const auto address = platform::ResolveIpv4(entry->text)) return Query(*address, true, needs_details, true);
      ReportError(res::kIdsIpAddressIsInvalid, 0);
      return kResultOk;
  }
  return kResultOk;
}

bool DiscoverySearch::IsNew(const devices::DeviceRecord& record) {
  // Devices are keyed by the full hex address; a tail is kept only when it parses, so such a
  // device is still deduplicated but never excluded in requests.
  if (!seen_.insert(record.hw_address).second) return false;
  if (const auto tail = TailOf(record.hw_address)) seen_tails_.push_back(*tail);
  return true;
}

int DiscoverySearch::BroadcastExchange(uint32_t destination, int ttl, bool needs_details) {
  Exchange exchange(*this);
  if (!exchange.ok()) return kResultNoReply;
  if (ttl > 0) exchange.SetMulticastTtl(static_cast<uint8_t>(ttl));
  // A max_passes of 0 still makes one pass.
  const uint32_t passes = std::max<uint32_t>(settings_.max_passes, 1);
  for (uint32_t pass = 1; pass <= passes; ++pass) {
    if (main_window_) main_window_->Post(kMsgSearchPass, pass);
    // The most recently heard devices, so that every pass silences new ones.
    const size_t n = std::min(seen_tails_.size(), kMaxExclusions);
    // With 200 tails heard the request lists tails 21 to 200; the earliest are no longer excluded.
    const auto request = BuildDiscoveryRequest(std::span(seen_tails_).last(n));
    if (!exchange.Send(destination, request)) {
      ReportError(res::kIdsErrorSendingTheDiscoveryRequest, exchange.last_error());
      // A send failure ends this exchange only, with kResultOk.
      return kResultOk;
    }
    bool heard_new = false;
    Records found;
    auto deadline = Clock::now() + std::chrono::milliseconds(settings_.broadcast_wait_ms);
    for (;;) {
      exchange.Drain([&](std::span<const uint8_t> datagram, uint32_t) {
        auto record = std::make_unique<devices::DeviceRecord>(settings_.masks);
        const ReplyResult parsed = ParseReply(datagram, *record);
        if (parsed == ReplyResult::NotAReply) return;
        // A BadFormat reply is reported once per search but still listed with its address and "Bad
        // Format" status.
        if (parsed == ReplyResult::BadFormat && !bad_format_reported_) {
          bad_format_reported_ = true;
          ReportError(res::kIdsThisUtilityNeedsUpdatingIt, 0);
        }
        if (!IsNew(*record)) return;
        found.push_back(std::move(record));
        heard_new = true;
        deadline = Clock::now() + std::chrono::milliseconds(settings_.broadcast_wait_ms);
      });
      Deliver(found, kMsgDeviceFound, needs_details);  // listed as soon as heard
      const uint32_t left = MillisecondsUntil(deadline);
      if (left == 0) break;
      if (exchange.Wait(left) == SearchWait::kCancelled) return kResultCancelled;
    }
    if (!heard_new) break;
  }
  return kResultOk;
}

int DiscoverySearch::SubnetScan(uint32_t base, bool needs_details) {
  Exchange exchange(*this);
  // A socket failure returns kResultCancelled, which stops Run's walk of the later entries.
  if (!exchange.ok()) return kResultCancelled;
  const auto& tags = settings_.vendor_tags;
  Records found;
  auto deadline = Clock::now();
  auto receive = [&] {
    exchange.Drain([&](std::span<const uint8_t> datagram, uint32_t) {
      auto record = std::make_unique<devices::DeviceRecord>(settings_.masks);
      // Unlike a broadcast, only fully parsed replies count, and when vendor tags are set the
      // vendor must equal one of them.
      if (ParseReply(datagram, *record) != ReplyResult::Ok) return;
      if (!tags.empty() && std::find(tags.begin(), tags.end(), record->vendor) == tags.end()) return;
      if (!IsNew(*record)) return;
      found.push_back(std::move(record));
      deadline = Clock::now() + std::chrono::milliseconds(settings_.broadcast_wait_ms);
    });
  };
  const auto request = BuildDiscoveryRequest({});
  for (uint32_t host = kFirstHost; host <= kLastHost; host += kSubnetGroup) {
    if (wait_->cancelled()) return kResultCancelled;
    for (uint32_t h = host; h < host + kSubnetGroup && h <= kLastHost; ++h) exchange.Send(base | h, request);
    receive();  // replies are read as they come, group by group
    Deliver(found, kMsgDeviceFound, needs_details);
  }
  // The final wait lasts broadcast_wait_ms from the end of the sweep, and each new reply during it
  // extends the deadline again.
  deadline = std::max(deadline, Clock::now() + std::chrono::milliseconds(settings_.broadcast_wait_ms));
  for (uint32_t left; (left = MillisecondsUntil(deadline)) > 0;) {
    if (exchange.Wait(left) == SearchWait::kCancelled) return kResultCancelled;
    receive();
    Deliver(found, kMsgDeviceFound, needs_details);
  }
  return kResultOk;
}

int DiscoverySearch::AddressFile(const std::string& path, bool needs_details) {
  const auto text = platform::ReadWholeFile(path);
  if (!text) {
    ReportError(res::kIdsCannotOpenTheRequestedFile, 0);
    return kResultOk;
  }
  size_t start = 0;
  while (start < text->size()) {
    size_t end = text->find('\n', start);
    if (end == std::string::npos) end = text->size();
    // A last line without a newline is read too.
    const std::string line = text->substr(start, std::min(end - start, kMaxFileLine));
    start = end + 1;
    const auto address = platform::ParseIpv4(AddressOfLine(line));
    if (!address) continue;  // blank and comment lines send nothing
    // An address that does not answer is posted as not responding; the file goes on.
    if (Query(*address, true, needs_details, true) == kResultCancelled) return kResultCancelled;
  }
  return kResultOk;
}

int DiscoverySearch::QueryAddress(uint32_t address, bool post_always) {
  // Clears a cancel left from a finished search, but not while a search runs, so it cannot undo
  // that search's cancel.
  if (!busy_) wait_->ClearCancel();
  // With in_search false, seen_ is neither read nor changed from this thread.
  return Query(address, post_always, false, false);
}

int DiscoverySearch::Query(uint32_t address, bool post_always, bool needs_details, bool in_search) {
  Exchange exchange(*this);
  if (!exchange.ok()) return kResultNoReply;
  auto record = std::make_unique<devices::DeviceRecord>(settings_.masks);
  record->ip_address = platform::FormatIpv4(address);  // so that a silent address can be told apart
  if (!exchange.Send(address, BuildDiscoveryRequest({}))) {
    ReportError(res::kIdsErrorSendingTheDiscoveryRequest, exchange.last_error());
    return kResultNoReply;
  }
  bool answered = false;
  const auto deadline = Clock::now() + std::chrono::milliseconds(settings_.broadcast_wait_ms);
  while (!answered) {
    exchange.Drain([&](std::span<const uint8_t> datagram, uint32_t sender) {
      // Only the first reply from the asked address counts.
      if (answered || sender != address) return;
      // Parsed into a separate record because ParseReply clears its target once the magic matches,
      // even when it then rejects the datagram, which would lose the preset IP.
      devices::DeviceRecord parsed(settings_.masks);
      if (ParseReply(datagram, parsed) == ReplyResult::NotAReply) return;
      *record = std::move(parsed);
      answered = true;
    });
    if (answered) break;
    // A single deadline that no datagram extends.
    const uint32_t left = MillisecondsUntil(deadline);
    if (left == 0) break;
    if (exchange.Wait(left) == SearchWait::kCancelled) return kResultCancelled;
  }
  if (answered && in_search && !IsNew(*record)) return kResultOk;  // already listed in this search
  if (answered || post_always) {
    Records one;
    one.push_back(std::move(record));
    Deliver(one, kMsgQueryResult, needs_details && answered);
  }
  return answered ? kResultOk : kResultNoReply;
}

long DiscoverySearch::FindOrQuery(const std::string& text) {
  // Rows and columns are tried in order, so the lowest matching index wins.
  for (size_t i = 0; i < table_.Count(); ++i)
    for (int column = 0; column < views::kColumnCount; ++column)
      if (table_.At(i)->Value(static_cast<views::ColumnId>(column)) == text) return static_cast<long>(i);
  const auto address = platform::ParseIpv4(text);
  if (!address) return -1;
  wait_->SetText(res::kIdsSearchingTheLocalNetwork);
  // post_always is false, so a silent address posts nothing and gives -1.
  if (QueryAddress(*address, false) != kResultOk) return -1;
  return static_cast<long>(table_.Count()) - 1;
}

void DiscoverySearch::Deliver(Records& found, uint32_t message, bool needs_details) {
  for (auto& record : found) {
    // The copy is taken before ownership is released, and only when a detail reader is set.
    if (needs_details && detail_reader_) detail_queue_.push_back(*record);
    devices::DeviceRecord* raw = record.release();
    // Ownership passes to the message; without a target, or when the post fails, the record is
    // deleted here.
    if (!main_window_ || !main_window_->Post(message, reinterpret_cast<uintptr_t>(raw))) delete raw;
  }
  // found is reused by the caller's loop, so the released pointers are removed.
  found.clear();
}

void DiscoverySearch::ReadDetails() {
  if (detail_queue_.empty()) return;
  // Runs on the worker after every exchange; a cancel of *wait_ stops the reader.
  detail_reader_(detail_queue_, *wait_, [this](devices::DetailUpdate update) {
    auto* raw = new devices::DetailUpdate(std::move(update));
    // Each update follows the same ownership rule as Deliver's records.
    if (!main_window_ || !main_window_->Post(kMsgDeviceDetails, reinterpret_cast<uintptr_t>(raw))) delete raw;
  });
}

void DiscoverySearch::ReportError(uint32_t string_id, uint32_t winsock_error) {
  if (main_window_) main_window_->Post(kMsgSearchError, string_id, static_cast<intptr_t>(winsock_error));
}

}  // namespace discovery
