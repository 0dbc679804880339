#include "ports/telnet_parser.h"

#include <algorithm>

#include "ports/telnet_codes.h"

namespace ports {

using namespace telnet;

void TelnetParser::Reset() {
  state_ = State::Data;
  length_ = 0;
}

void TelnetParser::Feed(const uint8_t* data, size_t count, TelnetSink& sink) {
  size_t done = 0;
  while (done < count) {
    if (state_ == State::Data) {
      done += FeedData(data + done, count - done, sink);
    } else {
      FeedCommandByte(data[done], sink);
      ++done;
    }
    if (length_ == kCommandBufferSize) {
      FlushAsData(length_, sink);
      state_ = State::Data;
    }
  }
}

// Hands on the run of data up to the next IAC in one piece.
size_t TelnetParser::FeedData(const uint8_t* data, size_t count, TelnetSink& sink) {
  const uint8_t* iac = std::find(data, data + count, kIac);
  const auto run = static_cast<size_t>(iac - data);
  if (run > 0) {
    sink.Data(data, run);
    return run;
  }
  Store(kIac);
  state_ = State::AfterIac;
  return 1;
}

void TelnetParser::FeedCommandByte(uint8_t byte, TelnetSink& sink) {
  switch (state_) {
    case State::AfterIac: AfterIac(byte, sink); break;
    case State::Option:
      Store(byte);
      Complete(sink);
      break;
    case State::Subneg:
      Store(byte);
      if (byte == kIac) state_ = State::SubnegIac;
      break;
    case State::SubnegIac: SubnegIac(byte, sink); break;
    case State::Data: break;  // handled by FeedData
  }
}

void TelnetParser::AfterIac(uint8_t byte, TelnetSink& sink) {
  if (byte == kIac) {  // IAC IAC: one data byte 0xFF
    length_ = 0;
    sink.Data(&kIac, 1);
    state_ = State::Data;
    return;
  }
  Store(byte);
  if (byte < kNop) {  // not a command: the IAC and the byte are data
    FlushAsData(length_, sink);
    state_ = State::Data;
  } else if (byte <= kGa) {
    Complete(sink);
  } else if (byte == kSb) {
    state_ = State::Subneg;
  } else {
    state_ = State::Option;
  }
}

void TelnetParser::SubnegIac(uint8_t byte, TelnetSink& sink) {
  if (byte == kSe) {
    Store(byte);
    Complete(sink);
  } else if (byte == kIac) {
    // IAC IAC inside a subnegotiation is one 0xFF of it, already stored.
    state_ = State::Subneg;
  } else {
    // IAC and a command inside a subnegotiation: the subnegotiation was not
    // one. Its bytes go on as data; the IAC starts a new command.
    FlushAsData(length_ - 1, sink);
    Store(kIac);
    state_ = State::AfterIac;
    AfterIac(byte, sink);
  }
}

void TelnetParser::FlushAsData(size_t count, TelnetSink& sink) {
  if (count > 0) sink.Data(buffer_.data(), count);
  length_ = 0;
}

void TelnetParser::Complete(TelnetSink& sink) {
  sink.Command(buffer_.data(), length_);
  length_ = 0;
  state_ = State::Data;
}

}  // namespace ports
