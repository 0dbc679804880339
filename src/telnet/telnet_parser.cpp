#include "telnet/telnet_parser.h"

#include <algorithm>

#include "telnet/telnet_codes.h"

namespace telnet {

void AppendEscaped(const uint8_t* data, size_t count, std::vector<uint8_t>& out) {
  for (size_t i = 0; i < count; ++i) {
    out.push_back(data[i]);
    if (data[i] == kIac) out.push_back(kIac);
  }
}

Parser::Parser(size_t command_limit) : command_limit_(std::min(command_limit, kMaxCommandLimit)) {}

void Parser::Reset() {
  state_ = State::Data;
  length_ = 0;
}

void Parser::Feed(const uint8_t* data, size_t count, Sink& sink) {
  size_t done = 0;
  while (done < count) {
    if (state_ == State::Data) {
      done += FeedData(data + done, count - done, sink);
    } else {
      FeedCommandByte(data[done], sink);
      ++done;
    }
    if (length_ == command_limit_) {
      FlushAsData(length_, sink);
      state_ = State::Data;
    }
  }
}

// Hands on the run of data up to the next IAC in one piece.
size_t Parser::FeedData(const uint8_t* data, size_t count, Sink& sink) {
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

void Parser::FeedCommandByte(uint8_t byte, Sink& sink) {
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

void Parser::AfterIac(uint8_t byte, Sink& sink) {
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

void Parser::SubnegIac(uint8_t byte, Sink& sink) {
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

void Parser::FlushAsData(size_t count, Sink& sink) {
  if (count > 0) sink.Data(buffer_.data(), count);
  length_ = 0;
}

void Parser::Complete(Sink& sink) {
  sink.Command(buffer_.data(), length_);
  length_ = 0;
  state_ = State::Data;
}

}  // namespace telnet
