#pragma once
// One virtual port at work: the driver port, the TCP connection to the device
// server's serial port, and the relay between them, raw or with the COM port
// control option. Lives on its port thread and is driven by that thread's
// event loop, which hands it the connection's received data; every method
// runs there.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/socket.h"
#include "ports/driver_control.h"
#include "ports/port_status.h"
#include "ports/session_result.h"
#include "telnet/telnet_parser.h"

namespace ports {

// PortFlags bits.
inline constexpr uint32_t kPortFlagRfc2217 = 0x1;
inline constexpr uint32_t kPortFlagAutoConnect = 0x2;  // stored and created at every start
inline constexpr uint32_t kPortFlagStrictBaud = 0x4;

// The connection target and options of a port.
struct PortTarget {
  std::string ip_address;  // dotted IPv4
  std::string tcp_port;    // decimal text
  std::string name;        // COM<n>
  uint32_t flags = 0;
};

class PortSession final : public DriverEvents, private telnet::Sink {
 public:
  // `control` null means the driver could not be reached. `loop` is the port
  // thread's event loop (the connection is watched there). `device_path` is
  // where the port is opened to give it its initial line settings; empty
  // skips that.
  PortSession(std::unique_ptr<DriverControl> control, platform::EventLoop& loop,
              std::string device_path, PortStatus& status);
  ~PortSession() override;

  int CreateDriverPort(const PortTarget& target);
  int DeleteDriverPort();
  // kDriverEventMessage.
  void ProcessDriverEvents();

  bool created() const { return created_; }
  // Why the driver refused the port, when it can tell.
  std::string CreateFailure() const { return control_ ? control_->CreateFailure() : std::string(); }
  bool open() const { return open_; }

  // Asked while the session waits (a connect, a send waiting for room, a
  // slow program): true when the port thread must stop or delete the port,
  // so that the wait ends at once.
  void SetStopRequest(std::function<bool()> stop_requested) { stop_requested_ = std::move(stop_requested); }

  // DriverEvents
  void DataWritten(int32_t count) override;
  void DtrChanged(bool on) override;
  void RtsChanged(bool on) override;
  void RingRaised() override;
  void OpenChanged(bool opened) override;
  void TimeoutsChanged(const Timeouts& timeouts) override;
  void LineControlChanged(const LineControl& line) override;
  void FlowControlChanged(const FlowControl& flow) override;
  void SpecialCharsChanged(const SpecialChars& chars) override;
  void BaudRateChanged(int32_t baud) override;
  void DcbProcessed(uint32_t& value) override;

 private:
  static constexpr int32_t kMaxRead = 1022;  // bytes taken from the driver per event

  // Received data: the server's bytes go to the program, a failure closes the connection.
  void OnReceivable();
  int Connect();
  // Connects `socket` without holding the port for longer than it takes to
  // see a close or a stop; the system's own time-out applies.
  bool FinishConnect(platform::Socket& socket, const platform::SocketAddress& address);
  // A stop or delete is asked for.
  bool Stopping() const { return stop_requested_ && stop_requested_(); }
  // A wait should end: stopping, or the program closed the port.
  bool Interrupted();
  void CloseConnection();
  // After the option offers of a new connection: the port's settings as they
  // are now, as if each had just been changed.
  void SendCurrentLine();
  // Follows the program's software flow control settings.
  void UpdateFlowControl();
  // Acts on the stop and start characters in received data as the line
  // discipline would; `data` keeps the bytes to deliver.
  void ApplyOutputFlowControl(std::vector<uint8_t>& data);
  void CommunicationError(uint32_t code);
  void ApplyInitialLineSettings();
  int Deliver(const uint8_t* data, size_t count);
  // Sends all bytes unless the connection fails (send_error_ set) or the wait
  // is interrupted; returns how many were sent. Received bytes are handed on
  // while it waits for room.
  size_t Send(const uint8_t* data, size_t count);
  // Takes what the server sent, as much as is there, and hands it on. A
  // failure of the connection is kept in receive_error_.
  void ReceiveAvailable();
  void HandOn(const uint8_t* block, size_t count);
  void SendControl(const std::vector<uint8_t>& message);
  void Log(const std::string& line) { status_.log.Add(line); }
  void ResetBuffers();

  // telnet::Sink
  void Data(const uint8_t* data, size_t count) override;
  void Command(const uint8_t* command, size_t count) override;

  std::unique_ptr<DriverControl> control_;
  platform::EventLoop& loop_;
  const std::string device_path_;
  PortStatus& status_;

  PortTarget target_;
  bool created_ = false;
  bool configuring_ = false;
  bool open_ = false;
  bool rfc2217_ = false;
  std::function<bool()> stop_requested_;
  platform::Socket socket_;
  uint32_t send_error_ = 0;
  // A delivery failed: the block stays taken (and is not delivered again)
  // until the connection closes.
  bool delivery_failed_ = false;
  // Software flow control of the program's output by the device.
  bool xon_xoff_ = false;
  bool restart_any_ = false;
  uint8_t xon_char_ = 0x11;
  uint8_t xoff_char_ = 0x13;
  bool output_stopped_ = false;
  uint32_t receive_error_ = 0;
  std::vector<uint8_t> receive_;
  std::array<uint8_t, 1024> transmit_{};
  std::vector<uint8_t> outgoing_;  // escaped transmit data
  std::vector<uint8_t> incoming_;  // data of a received block, parsed and filtered
  telnet::Parser parser_;
};

}  // namespace ports
