/*
 * Test doubles for a port session. FakeDriver implements DriverControl entirely over a
 * FakeDriverState that the test also holds through a shared pointer: every call the session makes
 * is recorded there, and every result the test wants is set there beforehand. RecordingPrompt
 * installs itself as the platform prompt for its lifetime and keeps each text it is shown, under a
 * mutex so another thread may record while the test reads.
 */
#pragma once
// A driver control without a back end: the test plays the program that has
// the port open (what it "wrote" waits in `written`, what it got is in
// `delivered`) and calls the session's events itself.

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/prompt.h"
#include "ports/driver_control.h"

namespace ports::testing {

struct FakeDriverState {
  // Results that CreatePort and DeletePort return.
  bool create_ok = true;
  bool delete_ok = true;
  // Set by a successful create and cleared only by a successful delete.
  bool created = false;
  bool strict = false;
  bool events_enabled = false;
  // Counts of ResetDriver and PortClosedAck calls.
  int resets = 0;
  int closed_acks = 0;
  std::deque<int32_t> accept_limits;  // per WriteData call; empty: accept all
  // Counts every WriteData call, including calls that take nothing.
  int write_calls = 0;
  // Bytes the session handed to the program, in order.
  std::vector<uint8_t> delivered;
  // Bytes the program wrote, drained from the front by ReadData.
  std::vector<uint8_t> written;
  std::atomic<bool> port_open{true};  // a program has the port open (set from any thread)
  std::optional<LineState> line;      // what CurrentLine reports
  // Last value passed to PauseOutput.
  bool output_paused = false;
};

class FakeDriver final : public DriverControl {
 public:
  explicit FakeDriver(std::shared_ptr<FakeDriverState> state) : state_(std::move(state)) {}
  // The name is ignored; created takes the create_ok result, so a failed create also clears it.
  bool CreatePort(const std::string&) override { return state_->created = state_->create_ok; }
  bool DeletePort() override {
    if (state_->delete_ok) state_->created = false;
    return state_->delete_ok;
  }
  // Each call uses up one limit: with accept_limits {10, 0}, writes of 128 bytes take 10, then 0,
  // then all 128. Only the prefix that was taken is recorded.
  int32_t WriteData(const uint8_t* data, int32_t count) override {
    ++state_->write_calls;
    int32_t take = count;
    if (!state_->accept_limits.empty()) {
      take = std::min(count, state_->accept_limits.front());
      state_->accept_limits.pop_front();
    }
    state_->delivered.insert(state_->delivered.end(), data, data + take);
    return take;
  }
  // Copies at most count bytes from the front of written and removes them, so repeated reads drain
  // it in order.
  int32_t ReadData(uint8_t* buffer, int32_t count) override {
    const auto n = std::min<size_t>(static_cast<size_t>(count), state_->written.size());
    std::copy_n(state_->written.begin(), n, buffer);
    state_->written.erase(state_->written.begin(), state_->written.begin() + static_cast<long>(n));
    return static_cast<int32_t>(n);
  }
  // The acknowledgement and the reset always succeed; only their counts matter.
  bool PortClosedAck() override { return ++state_->closed_acks, true; }
  bool ResetDriver() override { return ++state_->resets, true; }
  void EventsEnabled(bool enabled) override { state_->events_enabled = enabled; }
  bool SetStrictBaudrate(bool strict) override { return state_->strict = strict, true; }
  // No events are produced here: the test calls the session's event methods itself.
  void ProcessEvents(DriverEvents&) override {}
  bool IsPortOpen() override { return state_->port_open; }
  std::optional<LineState> CurrentLine() override { return state_->line; }
  void PauseOutput(bool paused) override { state_->output_paused = paused; }
  // Drops everything the program wrote that nobody has read.
  void DiscardWritten() override { state_->written.clear(); }

 private:
  std::shared_ptr<FakeDriverState> state_;
};

// Records the messages a session shows.
class RecordingPrompt final : public platform::Prompt {
 public:
  // Becomes the global prompt when constructed and clears it when destroyed, so it must outlive
  // any code that shows messages.
  RecordingPrompt() { platform::SetPrompt(this); }
  ~RecordingPrompt() override { platform::SetPrompt(nullptr); }
  // Every box is answered Ok, whatever its buttons.
  platform::Answer MessageBox(const std::string& text, const std::string&, platform::Buttons,
                              platform::Icon) override {
    Record(text);
    return platform::Answer::Ok;
  }
  void Notify(const std::string& text, const std::string&, platform::Icon) override { Record(text); }
  // File dialogs yield no name.
  std::optional<std::string> OpenFileName(const platform::FileDialogRequest&) override { return {}; }
  std::optional<std::string> SaveFileName(const platform::FileDialogRequest&) override { return {}; }
  // Returns a copy taken under the lock, so the caller never sees the vector change while reading
  // it.
  std::vector<std::string> texts() {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  void Record(const std::string& text) {
    std::lock_guard lock(mutex_);
    texts_.push_back(text);
  }
  std::mutex mutex_;
  std::vector<std::string> texts_;
};

}  // namespace ports::testing
