/*
 * Wraps the library the way the program drives it. LibraryManager owns the library's setup, a
 * notice queue and a session opened on that queue. Send turns dotted names and values into a
 * varbind list, a PDU, an entity and a community context, then sends them; every handle is
 * released when Send returns. Receive first tries to take a message from the session and waits for
 * a notice only when none is there, repeating until the deadline. Read then copies the PDU's
 * fields and varbinds into a Reply as text.
 */
#pragma once
// The library used as the program uses it: a session whose notices go to a
// queue, a request sent, the notice awaited, the reply received and read.

#include <chrono>
#include <string>
#include <vector>

#include "platform/message_target.h"
#include "snmp/handles.h"
#include "snmp/messages.h"
#include "snmp/value_text.h"
#include "snmp/winsnmp.h"

namespace snmp_integration {

struct ReadVarBind {
  std::string name;   // dotted
  smiUINT32 syntax = 0;
  std::string text;   // octets as text, numbers in decimal, OIDs dotted
};

struct Reply {
  smiINT type = 0;
  smiINT32 request_id = 0;
  smiINT error_status = 0;
  std::string community;
  std::string sender;
  std::vector<ReadVarBind> varbinds;
};

// Returns an empty string when the conversion fails.
inline std::string Dotted(const smiOID& oid) {
  char text[512];
  return SnmpOidToStr(&oid, sizeof text, text) != 0 ? text : "";
}

class LibraryManager {
 public:
  HSNMP_SESSION session() const { return session_.get(); }

  // Sends a request; the request id, or 0.
  smiINT32 Send(const std::string& agent, const std::string& community, smiINT type,
                const std::vector<std::pair<std::string, smiVALUE>>& varbinds) {
    // The PDU is created with request id 0. The id that SnmpSendMsg returns is what Receive's
    // replies are matched against, and 0 means the send failed.
    const snmp::VblHandle vbl(SnmpCreateVbl(session(), nullptr, nullptr));
    for (const auto& [name, value] : varbinds) {
      std::vector<smiUINT32> arcs;
      snmp::ParseOid(name, arcs);
      const smiOID oid{static_cast<smiUINT32>(arcs.size()), arcs.data()};
      SnmpSetVb(vbl.get(), 0, &oid, &value);
    }
    const snmp::PduHandle pdu(SnmpCreatePdu(session(), type, 0, 0, 0, vbl.get()));
    const snmp::EntityHandle entity(SnmpStrToEntity(session(), agent.c_str()));
    const snmp::ContextHandle context = snmp::MakeContext(session(), community);
    return SnmpSendMsg(session(), 0, entity.get(), context.get(), pdu.get());
  }

  // Waits for the next notice and receives one message.
  bool Receive(Reply& reply, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      // A request id of 0 means no message was waiting. One notice may come before several
      // messages, so each pass checks the session before waiting again.
      if (const snmp::Message got = snmp::Receive(session()); got.request_id != 0) {
        Read(got, reply);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      // Fails once the deadline has passed or no notice arrives in the time left.
      if (left.count() <= 0 || !notices_.Take(left).has_value()) return false;
    }
  }

 private:
  static void Read(const snmp::Message& got, Reply& reply) {
    HSNMP_VBL vbl = 0;
    SnmpGetPduData(got.pdu.get(), &reply.type, &reply.request_id, &reply.error_status, nullptr, &vbl);
    reply.sender = snmp::EntityText(got.source.get());
    reply.community = snmp::ContextText(got.context.get()).value_or("");
    reply.varbinds.clear();
    // Varbind indices start at 1. A varbind that cannot be copied is skipped, so `varbinds` can be
    // shorter than the count.
    for (smiUINT32 i = 1; i <= SnmpCountVbl(vbl); ++i) {
      const std::optional<snmp::VarBindCopy> copy = snmp::CopyVarBind(vbl, i);
      if (!copy) continue;
      const smiVALUE& value = copy->value();
      ReadVarBind vb{Dotted(copy->name()), value.syntax, {}};
      switch (value.syntax) {
        case SNMP_SYNTAX_OCTETS:
        case SNMP_SYNTAX_IPADDR:
          // Octet strings and IP addresses are kept as their raw bytes. Signed integers go through
          // sNumber, and every other syntax falls back to uNumber.
          vb.text.assign(value.value.string.ptr, value.value.string.ptr + value.value.string.len);
          break;
        case SNMP_SYNTAX_OID:
          vb.text = Dotted(value.value.oid);
          break;
        case SNMP_SYNTAX_INT:
          vb.text = std::to_string(value.value.sNumber);
          break;
        default:
          vb.text = std::to_string(value.value.uNumber);
      }
      reply.varbinds.push_back(vb);
    }
  }

  snmp::Library library_;
  platform::QueueTarget notices_;
  // Initialised after library_ and notices_, since members are built in declaration order. It is
  // destroyed before them.
  snmp::SessionHandle session_ = snmp::OpenSession(&notices_);
};

// Only the syntax is set. It is the placeholder value that GET and GETNEXT requests carry.
inline smiVALUE NullValue() {
  smiVALUE v;
  v.syntax = SNMP_SYNTAX_NULL;
  return v;
}

}  // namespace snmp_integration
