#pragma once
// The library's C++ way in: the library started for a scope, and handles that
// free what they hold when they go. Everything above the library (the manager
// layer, corvane-snmp, the simulator, the tests' helpers) holds its sessions,
// entities, contexts, lists and PDUs in these rather than pairing the raw
// calls by hand: the library keeps at most 63 objects of all kinds, so an
// object a path forgets takes a slot from every later request of the process.
// A handle must go before the session it was made on (declare it after the
// session): closing a session frees its objects, and a slot freed twice may
// by then hold another caller's object.

#include <utility>

#include "snmp/winsnmp.h"

namespace snmp {

// The message a session posts to its notification target when something
// arrives for it, unless the session is opened with another.
inline constexpr smiUINT32 kNotice = 0x0A01;

// The library started for a scope, in the only translate mode it has, for
// programs without the application's network context (tools, the simulator,
// tests). The library keeps one record per process, so only one may live at
// a time.
class Library {
 public:
  Library() : started_(SnmpStartup(nullptr, nullptr, nullptr, nullptr, nullptr) != 0) {
    if (started_) SnmpSetTranslateMode(SNMPAPI_UNTRANSLATED_V1);
  }
  ~Library() {
    if (started_) SnmpCleanup();
  }
  Library(const Library&) = delete;
  Library& operator=(const Library&) = delete;
  bool started() const { return started_; }

 private:
  bool started_;
};

// One library object, released with `Free` when the handle goes or takes
// another. 0 is no object.
template <SNMPAPI_STATUS (*Free)(smiUINT32)>
class Handle {
 public:
  Handle() = default;
  explicit Handle(smiUINT32 handle) : handle_(handle) {}
  ~Handle() { reset(); }
  Handle(Handle&& other) noexcept : handle_(std::exchange(other.handle_, 0)) {}
  Handle& operator=(Handle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, 0));
    return *this;
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;

  smiUINT32 get() const { return handle_; }
  explicit operator bool() const { return handle_ != 0; }
  // The object, no longer released here.
  smiUINT32 release() { return std::exchange(handle_, 0); }
  void reset(smiUINT32 handle = 0) {
    if (handle_ != 0) Free(handle_);
    handle_ = handle;
  }
  // For a call that hands an object out through a pointer (SnmpRecvMsg):
  // what the handle held is released first.
  smiUINT32* put() {
    reset();
    return &handle_;
  }

 private:
  smiUINT32 handle_ = 0;
};

// A PDU the library made from a message (SnmpRecvMsg, SnmpDecodeMsg) came
// with a list of its own; a PDU does not own its list, so both go together.
inline SNMPAPI_STATUS FreePduAndList(HSNMP_PDU pdu) {
  HSNMP_VBL vbl = 0;
  if (SnmpGetPduData(pdu, nullptr, nullptr, nullptr, nullptr, &vbl) == 0) return 0;
  if (vbl != 0) SnmpFreeVbl(vbl);
  return SnmpFreePdu(pdu);
}

using SessionHandle = Handle<SnmpClose>;
using EntityHandle = Handle<SnmpFreeEntity>;
using ContextHandle = Handle<SnmpFreeContext>;
using VblHandle = Handle<SnmpFreeVbl>;
using PduHandle = Handle<SnmpFreePdu>;  // a PDU the caller made on a list the caller holds
using ReceivedPduHandle = Handle<FreePduAndList>;

// A session that posts `message` to `target` when something arrives (no
// notices without a target); no session when the library refuses.
inline SessionHandle OpenSession(HWND target = nullptr, smiUINT32 message = kNotice) {
  return SessionHandle(SnmpOpen(target, message));
}

}  // namespace snmp
