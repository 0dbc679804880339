#pragma once
// The library used as the program uses it: a session whose notices go to a
// queue, a request sent, the notice awaited, the reply received and read.

#include <chrono>
#include <string>
#include <vector>

#include "platform/message_target.h"
#include "snmp/release.h"
#include "snmp/winsnmp.h"
#include "snmpmgr/result_codes.h"
#include "snmpmgr/snmp_library.h"

namespace snmp_integration {

using snmpmgr::kSnmpNotice;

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

inline std::string Dotted(const smiOID& oid) {
  char text[512];
  return SnmpOidToStr(&oid, sizeof text, text) != 0 ? text : "";
}

class LibraryManager {
 public:
  LibraryManager() { session_ = SnmpOpen(&notices_, kSnmpNotice); }
  ~LibraryManager() { SnmpClose(session_); }
  HSNMP_SESSION session() const { return session_; }

  // Sends a request; the request id, or 0.
  smiINT32 Send(const std::string& agent, const std::string& community, smiINT type,
                const std::vector<std::pair<std::string, smiVALUE>>& varbinds) {
    smiOCTETS octets{static_cast<smiUINT32>(community.size()),
                     reinterpret_cast<smiBYTE*>(const_cast<char*>(community.data()))};
    const HSNMP_VBL vbl = SnmpCreateVbl(session_, nullptr, nullptr);
    for (const auto& [name, value] : varbinds) {
      smiOID oid{};
      SnmpStrToOid(name.c_str(), &oid);
      SnmpSetVb(vbl, 0, &oid, &value);
      SnmpFreeDescriptor(SNMP_SYNTAX_OID, &oid);
    }
    const HSNMP_PDU pdu = SnmpCreatePdu(session_, type, 0, 0, 0, vbl);
    const HSNMP_ENTITY entity = SnmpStrToEntity(session_, agent.c_str());
    const HSNMP_CONTEXT context = SnmpStrToContext(session_, &octets);
    const smiINT32 id = SnmpSendMsg(session_, 0, entity, context, pdu);
    SnmpFreePdu(pdu);
    SnmpFreeVbl(vbl);
    SnmpFreeEntity(entity);
    SnmpFreeContext(context);
    return id;
  }

  // Waits for the next notice and receives one message.
  bool Receive(Reply& reply, std::chrono::milliseconds timeout = std::chrono::seconds(3)) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
      HSNMP_ENTITY source = 0, destination = 0;
      HSNMP_CONTEXT context = 0;
      HSNMP_PDU pdu = 0;
      if (SnmpRecvMsg(session_, &source, &destination, &context, &pdu) != 0) {
        Read(source, context, pdu, reply);
        snmp::FreeReceived(source, destination, context, pdu);
        return true;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0 || !notices_.Take(left).has_value()) return false;
    }
  }

 private:
  static void Read(HSNMP_ENTITY source, HSNMP_CONTEXT context, HSNMP_PDU pdu, Reply& reply) {
    HSNMP_VBL vbl = 0;
    SnmpGetPduData(pdu, &reply.type, &reply.request_id, &reply.error_status, nullptr, &vbl);
    char sender[64] = {};
    SnmpEntityToStr(source, sizeof sender, sender);
    reply.sender = sender;
    smiOCTETS community{};
    SnmpContextToStr(context, &community);
    reply.community.assign(community.ptr, community.ptr + community.len);
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &community);
    reply.varbinds.clear();
    for (smiUINT32 i = 1; i <= SnmpCountVbl(vbl); ++i) {
      smiOID name{};
      smiVALUE value{};
      SnmpGetVb(vbl, i, &name, &value);
      ReadVarBind vb{Dotted(name), value.syntax, {}};
      switch (value.syntax) {
        case SNMP_SYNTAX_OCTETS:
        case SNMP_SYNTAX_IPADDR:
          vb.text.assign(value.value.string.ptr, value.value.string.ptr + value.value.string.len);
          SnmpFreeDescriptor(value.syntax, &value.value.string);
          break;
        case SNMP_SYNTAX_OID:
          vb.text = Dotted(value.value.oid);
          SnmpFreeDescriptor(value.syntax, &value.value.oid);
          break;
        case SNMP_SYNTAX_INT:
          vb.text = std::to_string(value.value.sNumber);
          break;
        default:
          vb.text = std::to_string(value.value.uNumber);
      }
      SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
      reply.varbinds.push_back(vb);
    }
  }

  snmpmgr::SnmpLibrary library_;
  platform::QueueTarget notices_;
  HSNMP_SESSION session_ = 0;
};

inline smiVALUE NullValue() {
  smiVALUE v;
  v.syntax = SNMP_SYNTAX_NULL;
  return v;
}

}  // namespace snmp_integration
