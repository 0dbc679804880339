#include "rfc2217_server.h"

#include <string_view>

namespace devsim {
namespace {

using namespace telnet;

constexpr std::string_view kServerSignature = "corvane-devsim";
// The simulated line always has CTS, DSR and carrier detect on and no ring.
constexpr uint8_t kModemState = 0x10 | 0x20 | 0x80;
// Transmit holding register and shift register empty, no errors.
constexpr uint8_t kLineState = 0x20 | 0x40;
// A command longer than this is not a COM-PORT-OPTION command (the longest is
// a client's signature): it goes on as data rather than kept without bound.
constexpr std::size_t kMaxCommand = 64;
// IAC SB COM-PORT-OPTION <command> ... IAC SE: the bytes around the value.
constexpr std::size_t kSubnegotiationHead = 3;
constexpr std::size_t kSubnegotiationTail = 2;

bool Accepted(uint8_t option) {
  return option == kTransmitBinary || option == kSuppressGoAhead || option == kComPortOption;
}

const char* ParityName(uint8_t parity) {
  static const char* const kNames[] = {"?", "none", "odd", "even", "mark", "space"};
  return parity <= kParitySpace ? kNames[parity] : "?";
}

const char* StopName(uint8_t stop) {
  return stop == kStopsize1 ? "1" : stop == kStopsize2 ? "2" : stop == kStopsize15 ? "1.5" : "?";
}

const char* FlowName(uint8_t flow) {
  switch (flow) {
    case kControlNoFlow: return "none";
    case kControlXonXoff: return "xonxoff";
    case kControlHardware: return "hardware";
    case kFlowDcd: return "dcd";
    case kFlowDsr: return "dsr";
    default: return "?";
  }
}

}  // namespace

std::string DescribeLineSettings(const LineSettings& s) {
  return "baud " + std::to_string(s.baudRate) + " data " + std::to_string(s.dataSize) + " parity " +
         ParityName(s.parity) + " stop " + StopName(s.stopSize) + " flow " + FlowName(s.flow) +
         " dtr " + (s.dtr ? "on" : "off") + " rts " + (s.rts ? "on" : "off") + " break " +
         (s.breakOn ? "on" : "off");
}

Rfc2217Server::Rfc2217Server(Sink sink) : sink_(std::move(sink)), parser_(kMaxCommand) {}

std::vector<uint8_t> Rfc2217Server::Escape(Bytes data) {
  std::vector<uint8_t> out;
  out.reserve(data.size());
  telnet::AppendEscaped(data.data(), data.size(), out);
  return out;
}

void Rfc2217Server::FlushData() {
  if (data_.empty()) return;
  sink_.toSerial(data_);
  data_.clear();
}

void Rfc2217Server::Feed(Bytes bytes) {
  parser_.Feed(bytes.data(), bytes.size(), *this);
  FlushData();
}

void Rfc2217Server::Data(const uint8_t* data, size_t count) { data_.insert(data_.end(), data, data + count); }

// NOP, break, go-ahead and the like need nothing; option negotiation and
// COM-PORT-OPTION subnegotiations are answered after the data before them.
void Rfc2217Server::Command(const uint8_t* command, size_t count) {
  if (count < 3) return;
  FlushData();
  if (command[1] >= kWill) {
    Negotiate(command[1], command[2]);
  } else if (command[1] == kSb && count >= kSubnegotiationHead + kSubnegotiationTail) {
    subneg_.assign(command + 2, command + count - kSubnegotiationTail);
    Subnegotiation();
  }
}

// Answers only what changes an option's state, so that two sides that both
// follow this rule never loop (RFC 854).
void Rfc2217Server::Negotiate(uint8_t verb, uint8_t option) {
  auto send = [this](uint8_t answer, uint8_t opt) {
    const uint8_t frame[] = {kIac, answer, opt};
    sink_.toClient(frame);
  };
  switch (verb) {
    case kDo:
      if (!Accepted(option)) send(kWont, option);
      else if (!serverWill_[option]) send(kWill, option);
      serverWill_[option] = Accepted(option);
      break;
    case kDont:
      if (serverWill_[option]) send(kWont, option);
      serverWill_[option] = false;
      break;
    case kWill:
      if (!Accepted(option)) send(kDont, option);
      else if (!clientWill_[option]) send(kDo, option);
      clientWill_[option] = Accepted(option);
      break;
    case kWont:
      if (clientWill_[option]) send(kDont, option);
      clientWill_[option] = false;
      break;
  }
}

void Rfc2217Server::Answer(uint8_t command, Bytes value) {
  std::vector<uint8_t> frame = {kIac, kSb, kComPortOption, static_cast<uint8_t>(command + kServerOffset)};
  for (uint8_t b : Escape(value)) frame.push_back(b);
  frame.push_back(kIac);
  frame.push_back(kSe);
  sink_.toClient(frame);
}

uint8_t Rfc2217Server::SetControl(uint8_t value) {
  LineSettings& s = settings_;
  switch (value) {
    case kRequestFlow: return s.flow;
    case kControlNoFlow: case kControlXonXoff: case kControlHardware: case kFlowDcd: case kFlowDsr:
      return s.flow = value;
    case kRequestBreak: return s.breakOn ? kBreakOn : kBreakOff;
    case kBreakOn: case kBreakOff: s.breakOn = value == kBreakOn; return value;
    case kRequestDtr: return s.dtr ? kDtrOn : kDtrOff;
    case kDtrOn: case kDtrOff: s.dtr = value == kDtrOn; return value;
    case kRequestRts: return s.rts ? kRtsOn : kRtsOff;
    case kRtsOn: case kRtsOff: s.rts = value == kRtsOn; return value;
    case kRequestInboundFlow: return s.inboundFlow;
    case kInboundNone: case kInboundXonXoff: case kInboundHardware: case kInboundDtr:
      return s.inboundFlow = value;
    default: return s.flow;  // unknown value: report the flow control in force
  }
}

void Rfc2217Server::Subnegotiation() {
  if (subneg_.size() < 2 || subneg_[0] != kComPortOption) return;
  uint8_t command = subneg_[1];
  Bytes value(subneg_.data() + 2, subneg_.size() - 2);
  // A value byte of 0 asks for the current setting; out-of-range values are
  // refused by answering with the setting in force.
  auto setByte = [&](uint8_t& field, uint8_t low, uint8_t high) {
    if (!value.empty() && value[0] >= low && value[0] <= high) field = value[0];
    Answer(command, field);
  };
  switch (command) {
    case kSignature:
      if (value.empty())
        Answer(command, Bytes(reinterpret_cast<const uint8_t*>(kServerSignature.data()), kServerSignature.size()));
      break;
    case kSetBaudrate: {
      if (value.size() < 4) return;
      uint32_t rate = (uint32_t{value[0]} << 24) | (uint32_t{value[1]} << 16) | (uint32_t{value[2]} << 8) | value[3];
      if (rate != 0) settings_.baudRate = rate;
      const uint8_t now[] = {static_cast<uint8_t>(settings_.baudRate >> 24), static_cast<uint8_t>(settings_.baudRate >> 16),
                             static_cast<uint8_t>(settings_.baudRate >> 8), static_cast<uint8_t>(settings_.baudRate)};
      Answer(command, now);
      break;
    }
    case kSetDatasize: setByte(settings_.dataSize, 5, 8); break;
    case kSetParity: setByte(settings_.parity, kParityNone, kParitySpace); break;
    case kSetStopsize: setByte(settings_.stopSize, kStopsize1, kStopsize15); break;
    case kSetControl:
      if (!value.empty()) Answer(command, SetControl(value[0]));
      break;
    case kNotifyLineState: Answer(command, kLineState & lineStateMask_); break;
    case kNotifyModemState: Answer(command, kModemState & modemStateMask_); break;
    case kFlowControlSuspend: suspended_ = true; break;
    case kFlowControlResume: suspended_ = false; break;
    case kSetLineStateMask: setByte(lineStateMask_, 0, 255); break;
    case kSetModemStateMask: setByte(modemStateMask_, 0, 255); break;
    case kPurgeData:
      if (value.empty() || value[0] < 1 || value[0] > 3) return;
      sink_.purge(value[0]);
      Answer(command, value[0]);
      break;
  }
}

}  // namespace devsim
