#pragma once
// The driver control over a pseudo-terminal (platform::PtyPort): turns what
// the pty reports into the Windows serial driver's terms (SERIAL_LINE_CONTROL,
// SERIAL_HANDFLOW, SERIAL_CHARS) and delivers it on the owner's thread.

#include <cstdint>
#include <string>

#include "platform/event_loop.h"
#include "platform/message_target.h"
#include "platform/pty_line.h"
#include "platform/pty_port.h"
#include "ports/driver_control.h"

namespace ports {

// The driver's view of a pty's line settings.
LineControl LineControlOf(const platform::PtyLine& line);
FlowControl FlowControlOf(const platform::PtyLine& line);
SpecialChars SpecialCharsOf(const platform::PtyLine& line);
LineState LineStateOf(const platform::PtyLine& line);

class PtyDriverControl final : public DriverControl {
 public:
  // Ports are made in port_dir; kDriverEventMessage is posted to owner when
  // events wait for ProcessEvents(). The pty is watched on `loop` (the
  // owner's thread's), or on a thread of its own when it is null.
  PtyDriverControl(std::string port_dir, platform::MessageTarget& owner, platform::EventLoop* loop = nullptr);

  bool CreatePort(const std::string& port_name) override;
  bool DeletePort() override;
  int32_t WriteData(const uint8_t* data, int32_t count) override;
  int32_t ReadData(uint8_t* buffer, int32_t count) override;
  bool PortClosedAck() override;
  bool ResetDriver() override;
  void EventsEnabled(bool enabled) override;
  bool SetStrictBaudrate(bool strict) override;
  // Also delivers every open and close that happened before the call, so a
  // caller that opened and closed the port itself can take those events at once.
  void ProcessEvents(DriverEvents& events) override;
  // True while the program whose open was delivered last still has the port:
  // after it closed, another program's open is a new session, not this one.
  bool IsPortOpen() override { return session_ != 0 && port_.OpenSession() == session_; }
  std::optional<LineState> CurrentLine() override;
  void PauseOutput(bool paused) override { port_.PauseReading(paused); }
  void DiscardWritten() override { port_.DiscardBuffered(session_); }
  std::string CreateFailure() const override { return create_failure_; }

  std::string link_path() const { return port_.link_path(); }

 private:
  void DeliverData(DriverEvents& events);
  // No later session than the delivered one has begun: data moves only then,
  // so that nothing of one program's session reaches the next one's. (What a
  // program wrote before its close is still its session's.)
  bool SessionCurrent() { return session_ != 0 && port_.LatestSession() == session_; }
  void DeliverLine(DriverEvents& events, const platform::PtyEvent& event);

  const std::string port_dir_;
  platform::PtyPort port_;
  std::string create_failure_;
  uint64_t taken_ = 0;  // bytes handed out by ReadData, on the owner's thread
  uint64_t session_ = 0;  // of the open delivered last, until its close is delivered
};

}  // namespace ports
