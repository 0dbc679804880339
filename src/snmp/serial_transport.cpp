// The serial link: SNMP messages framed on a COM port at 57600 baud. A link is
// connected by a break handshake (the device answers a break with a break) on
// the first send or query to a port.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "platform/message_target.h"
#include "snmp/serial_frame.h"
#include "snmp/serial_link_port.h"
#include "snmp/transport.h"

namespace snmp {
namespace {

using std::chrono::milliseconds;

constexpr char kPortPrefix[] = "COM";
constexpr size_t kPortNameLength = 4;  // "COM" and one digit
constexpr char kOptionalSuffix = ':';
constexpr int kBreakRepeats = 3;
constexpr milliseconds kBreakHold{20};
constexpr int kBreakAnswerPolls = 60;
constexpr milliseconds kBreakAnswerPollInterval{100};
constexpr milliseconds kSettleAfterHandshake{200};

void ClosePort(SerialLink& link) {
  if (link.port != nullptr) link.port->Close();
  link.port.reset();
  link.name[0] = '\0';
  link.connected = false;
}

std::unique_ptr<SerialLinkPort> OpenConfigured(const std::string& name) {
  auto port = OpenSerialLinkPort(name);
  if (port != nullptr && !port->ApplyLinkSettings()) port.reset();
  return port;
}

// Three breaks, then up to 6 s for the device's answer: its own break. The
// wait ends at the first thing the line reports; a line error without the
// break fails the connect.
bool BreakHandshake(SerialLinkPort& port) {
  for (int i = 0; i < kBreakRepeats; ++i) {
    if (!port.SendBreak(static_cast<uint32_t>(kBreakHold.count()))) return false;
    std::this_thread::sleep_for(kBreakHold);
  }
  for (int poll = 0; poll < kBreakAnswerPolls; ++poll) {
    switch (port.LineEvents()) {
      case LineEvent::kBreak: return true;
      case LineEvent::kLineError: return false;
      case LineEvent::kNone: break;
    }
    std::this_thread::sleep_for(kBreakAnswerPollInterval);
  }
  return false;
}

bool Connect(SerialLink& link, const std::string& name) {
  if (link.connected && name == link.name) return true;
  ClosePort(link);
  auto port = OpenConfigured(name);
  if (port == nullptr || !BreakHandshake(*port)) {
    if (port != nullptr) port->Close();
    return false;
  }
  std::this_thread::sleep_for(kSettleAfterHandshake);
  port->PurgeInput();
  port->Close();
  port = OpenConfigured(name);  // again, for plain reads and writes
  if (port == nullptr) return false;
  link.port = std::move(port);
  std::memcpy(link.name, name.c_str(), name.size() + 1);
  link.connected = true;
  return true;
}

// Runs a conversation on the session's link without the library lock, so
// that a slow device does not stall every other caller. `session` must not
// be used after this returns: it may have been closed meanwhile.
template <typename Conversation>
int OnLink(Session& session, Conversation&& conversation) {
  const std::shared_ptr<SerialLink> link = session.serial;
  LibraryUnlocked unlocked;
  std::lock_guard io(link->io);
  return conversation(*link);
}

bool WriteFrame(SerialLinkPort& port, uint8_t type, const uint8_t* payload, uint16_t length) {
  const SerialHeader header = MakeSerialHeader(type, length);
  if (port.Write(header.data(), header.size()) != static_cast<long>(header.size())) return false;
  return length == 0 || port.Write(payload, length) == static_cast<long>(length);
}

// Reads exactly `count` bytes: SNMPAPI_SUCCESS, SNMPAPI_TL_OTHER on a failed
// read, SNMPAPI_TL_TIMEOUT on a short one.
int ReadExactly(SerialLinkPort& port, uint8_t* buffer, size_t count) {
  const long got = port.Read(buffer, count);
  if (got < 0) return SNMPAPI_TL_OTHER;
  return static_cast<size_t>(got) == count ? SNMPAPI_SUCCESS : SNMPAPI_TL_TIMEOUT;
}

// Reads a reply frame of `type` into `buffer` (at most `size` bytes); the
// payload length goes to *length.
int ReadFrame(SerialLinkPort& port, uint8_t type, uint8_t* buffer, size_t size, size_t* length) {
  SerialHeader header{};
  const int got_header = ReadExactly(port, header.data(), header.size());
  if (got_header != SNMPAPI_SUCCESS) return got_header;
  if (type == kFrameSnmp && header[3] == kFrameError) return SNMPAPI_TL_OTHER;
  if (!HasSerialMagic(header) || header[3] != type) return 0;
  const uint16_t payload = SerialPayloadLength(header);
  if (payload > size) {
    port.PurgeInput();
    return SNMPAPI_TL_PDU_TOO_BIG;
  }
  *length = payload;
  return ReadExactly(port, buffer, payload);
}

int Startup() { return SNMPAPI_SUCCESS; }
int Cleanup() { return SNMPAPI_SUCCESS; }

int Open(Session& session) {
  session.serial = std::make_shared<SerialLink>();
  return SNMPAPI_SUCCESS;
}

int Close(Session& session) {
  return OnLink(session, [](SerialLink& link) {
    if (link.connected && link.port != nullptr && !WriteFrame(*link.port, kFrameDisconnect, nullptr, 0)) {
      ClosePort(link);
      return static_cast<int>(SNMPAPI_TL_NOT_AVAILABLE);
    }
    link.connected = false;
    const bool closed = link.port == nullptr || link.port->Close();
    link.port.reset();
    link.name[0] = '\0';
    return static_cast<int>(closed ? SNMPAPI_SUCCESS : SNMPAPI_TL_NOT_AVAILABLE);
  });
}

int Send(Session& session, const Entity& destination, const smiOCTETS& message) {
  const std::string name(destination.serial_name);
  const HWND window = session.window;
  const smiUINT32 notice = session.message;
  const int result = OnLink(session, [&](SerialLink& link) {
    if (!Connect(link, name)) return static_cast<int>(SNMPAPI_TL_UNDELIVERABLE);
    if (!WriteFrame(*link.port, kFrameSnmp, message.ptr, static_cast<uint16_t>(message.len))) {
      return static_cast<int>(SNMPAPI_TL_OTHER);
    }
    return static_cast<int>(SNMPAPI_SUCCESS);
  });
  // The reply is read synchronously; the session is told to go and read it.
  if (result == SNMPAPI_SUCCESS && window != nullptr) window->Post(notice, 0, 0);
  return result;
}

// `buffer` must be the caller's own, not the library's: it is filled while
// the library is open to other callers.
int Receive(Session& session, Entity&, Entity&, smiOCTETS& buffer) {
  return OnLink(session, [&](SerialLink& link) {
    if (link.port == nullptr) return static_cast<int>(SNMPAPI_TL_OTHER);
    size_t length = 0;
    const int result = ReadFrame(*link.port, kFrameSnmp, buffer.ptr, buffer.len, &length);
    if (result == SNMPAPI_SUCCESS) buffer.len = static_cast<smiUINT32>(length);
    return result;
  });
}

int Listen(Session&, smiUINT32) { return SNMPAPI_TL_NOT_SUPPORTED; }

int StrToAddress(const char* text, Entity& entity) {
  entity.transport = kTransportSerial;
  const size_t length = std::strlen(text);
  const bool well_formed = (length == kPortNameLength || (length == kPortNameLength + 1 && text[kPortNameLength] == kOptionalSuffix)) &&
                           std::strncmp(text, kPortPrefix, std::strlen(kPortPrefix)) == 0;
  if (!well_formed) return 0;
  std::memcpy(entity.serial_name, text, kPortNameLength);
  entity.serial_name[kPortNameLength] = '\0';
  return SNMPAPI_SUCCESS;
}

int AddressToStr(const Entity& entity, smiUINT32 size, char* buffer) {
  const size_t length = std::strlen(entity.serial_name);
  if (size < length + 1) {
    std::memcpy(buffer, entity.serial_name, size);
    return SNMPAPI_OUTPUT_TRUNCATED;
  }
  std::memcpy(buffer, entity.serial_name, length + 1);
  return SNMPAPI_SUCCESS;
}

int Query(Session& session, const Entity& entity, smiUINT32 size, smiBYTE* buffer) {
  if (entity.transport != kTransportSerial) return SNMPAPI_TL_UNDELIVERABLE;
  const std::string name(entity.serial_name);
  return OnLink(session, [&](SerialLink& link) {
    if (!Connect(link, name)) return static_cast<int>(SNMPAPI_TL_UNDELIVERABLE);
    if (!WriteFrame(*link.port, kFrameQuery, nullptr, 0)) return static_cast<int>(SNMPAPI_TL_UNDELIVERABLE);
    size_t length = 0;
    return ReadFrame(*link.port, kFrameQuery, buffer, size, &length);
  });
}

const TransportOps kOps{Startup, Cleanup, Open, Close, Send, Receive, Listen, StrToAddress, AddressToStr, Query};

}  // namespace

const TransportOps& SerialTransport() { return kOps; }

}  // namespace snmp
