/*
 * Turns one SNMPv1 request datagram into an optional response for one simulated device. Handle
 * decodes through Decode, logs the variable names per device in a bounded queue, and checks the
 * community. It then serves the request from a MIB built over copies of the device and its
 * per-device MibState, and encodes the result through Encode with the session and encoder entity
 * made in the constructor. A Set that fully succeeds is committed back to the device and state,
 * and a reset it raised runs the reset callback. ToMibValue and ToSmiValue convert between the
 * library's value structs and MibValue.
 */
#include "snmp_agent.h"

#include <cstring>

#include "snmp/messages.h"

namespace devsim {
namespace {

// Each device keeps at most this many request lines; Log drops the oldest one beyond it.
constexpr std::size_t kLogLines = 32;

// Only the encoder needs an entity; its address is never used for sending.
constexpr const char* kEncoderEntity = "127.0.0.1";

// Copies the arcs out of the library's OID, so the Oid owns them, while smiOID only points at
// them.
Oid ToOid(const smiOID& oid) { return Oid(oid.ptr, oid.ptr + oid.len); }

// Counter32, Gauge32, TimeTicks and UInt32 all land in the signed integer field as their bit
// pattern, so a TimeTicks of 4294967295 reads back as -1. Any syntax not listed keeps only its
// syntax, with zero and empty fields.
MibValue ToMibValue(const smiVALUE& v) {
  MibValue out;
  out.syntax = v.syntax;
  switch (v.syntax) {
    case SNMP_SYNTAX_INT: out.integer = v.value.sNumber; break;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
      out.octets.assign(reinterpret_cast<const char*>(v.value.string.ptr), v.value.string.len);
      break;
    case SNMP_SYNTAX_OID: out.oid = ToOid(v.value.oid); break;
    case SNMP_SYNTAX_CNTR32:
    case SNMP_SYNTAX_GAUGE32:
    case SNMP_SYNTAX_TIMETICKS:
    case SNMP_SYNTAX_UINT32: out.integer = static_cast<int32_t>(v.value.uNumber); break;
    default: break;
  }
  return out;
}

// The smiVALUE views into `value`, which must outlive it.
smiVALUE ToSmiValue(MibValue& value) {
  // Any syntax not listed goes out as NULL with no value, including Counter32 and Gauge32, which
  // ToMibValue does read.
  smiVALUE out{};
  out.syntax = value.syntax;
  switch (value.syntax) {
    case SNMP_SYNTAX_INT: out.value.sNumber = value.integer; break;
    case SNMP_SYNTAX_OCTETS:
    case SNMP_SYNTAX_IPADDR:
      out.value.string = {static_cast<smiUINT32>(value.octets.size()), reinterpret_cast<smiBYTE*>(value.octets.data())};
      break;
    case SNMP_SYNTAX_OID: out.value.oid = {static_cast<smiUINT32>(value.oid.size()), value.oid.data()}; break;
    case SNMP_SYNTAX_TIMETICKS: out.value.uNumber = static_cast<smiUINT32>(value.integer); break;
    default: out.syntax = SNMP_SYNTAX_NULL; break;
  }
  return out;
}

}  // namespace

// An oidRoot that does not parse, such as one with fewer than two arcs or a non-digit arc, falls
// back to 1.3.6.1.4.1. Without a session no entity is made, and Handle then answers nothing.
SnmpAgent::SnmpAgent(const std::string& oidRoot, std::function<void(SimDevice&, std::optional<uint32_t>)> reset)
    : root_(ParseOid(oidRoot).value_or(Oid{1, 3, 6, 1, 4, 1})), reset_(std::move(reset)) {
  session_ = snmp::OpenSession();
  if (session_) entity_.reset(SnmpStrToEntity(session_.get(), kEncoderEntity));
}

// Varbinds are numbered from 1. A varbind that cannot be copied ends the list there, so the
// request keeps the ones read before it. The community context is moved into the request so that
// it outlives the decoded message.
std::optional<SnmpAgent::Request> SnmpAgent::Decode(std::span<const uint8_t> message) {
  snmp::Decoded decoded = snmp::Decode(session_.get(), message);
  if (!decoded.pdu) return std::nullopt;
  Request request{std::move(decoded.context), 0, 0, {}};
  HSNMP_VBL vbl = 0;
  SnmpGetPduData(decoded.pdu.get(), &request.type, &request.id, nullptr, nullptr, &vbl);
  for (smiUINT32 i = 1; vbl != 0 && i <= SnmpCountVbl(vbl); ++i) {
    const std::optional<snmp::VarBindCopy> copy = snmp::CopyVarBind(vbl, i);
    if (!copy) break;
    request.bindings.push_back({ToOid(copy->name()), ToMibValue(copy->value())});
  }
  return request;
}

std::optional<std::vector<uint8_t>> SnmpAgent::Handle(SimDevice& device, std::chrono::milliseconds uptime,
                                                      std::span<const uint8_t> message) {
  if (!entity_) return std::nullopt;
  std::optional<Request> decoded = Decode(message);
  if (!decoded) return std::nullopt;
  const int type = decoded->type;
  const smiINT32 requestId = decoded->id;
  const HSNMP_CONTEXT context = decoded->community.get();
  std::vector<Binding>& request = decoded->bindings;

  // Every decoded request is logged, even one that is then dropped for silence, a wrong community
  // or an unknown type.
  Log(device.name, type, request);
  if (device.snmpFaults.silent) return std::nullopt;
  std::string community = snmp::ContextText(context).value_or("");
  bool isSet = type == SNMP_PDU_SET;
  // The write community may do everything; the read community may only Get and GetNext. A
  // mismatch, an unknown PDU type or a request with no variables leaves reply empty, so nothing is
  // sent.
  bool allowed = community == device.writeCommunity || (!isSet && community == device.readCommunity);
  bool known = type == SNMP_PDU_GET || type == SNMP_PDU_GETNEXT || isSet;
  std::optional<std::vector<uint8_t>> reply;
  if (allowed && known && !request.empty()) {
    // Requests work on copies that replace the device only after a Set
    // that succeeded entirely: a Set applies all of its values or none.
    MibState& state = states_[device.name];
    SimDevice scratch = device;
    MibState scratchState = state;
    auto mib = BuildMib(root_, scratch, scratchState, uptime);
    const SnmpFaults& faults = device.snmpFaults;
    // A tooBigAbove of zero turns the fault off. Otherwise, more variables than that limit get
    // tooBig. With tooBigRealIndex set, the error index is tooBigAbove+1, for example 3 for a
    // limit of 2; without it, the index is 0.
    const bool tooBig = faults.tooBigAbove != 0 && request.size() > faults.tooBigAbove;
    Answer answer;
    // A configured errorStatus comes before every other check, always at index 1, with the
    // request's variables echoed back.
    if (faults.errorStatus != 0) {
      answer = {static_cast<int>(faults.errorStatus), 1, request};
    } else if (tooBig) {
      answer = {SNMP_ERROR_TOOBIG, faults.tooBigRealIndex ? static_cast<int>(faults.tooBigAbove) + 1 : 0, request};
    } else {
      answer = Serve(type, request, mib);
    }
    reply = Encode(context, requestId, answer);
    if (!reply) {
      // The answer does not fit a message: tooBig, with the request's own
      // variables, which did fit.
      answer = {SNMP_ERROR_TOOBIG, 0, std::move(request)};
      reply = Encode(context, requestId, answer);
    }
    // Only a Set answered with noError commits. A failed Set or an injected error leaves the
    // device and state as they were, and Get answers never change them.
    if (isSet && answer.errorStatus == SNMP_ERROR_NOERROR) {
      device = scratch;
      state = scratchState;
    }
    // The flag is checked on the committed state, so only a Set that succeeded can reset.
    // pendingAddress is taken and cleared, so a later reset without a new address passes nothing.
    // The reply is already encoded when the callback runs.
    if (state.resetRequested) {
      state.resetRequested = false;
      std::optional<uint32_t> address = state.pendingAddress;
      state.pendingAddress.reset();
      reset_(device, address);
    }
  }
  return reply;
}

// Builds "get", "getnext" or "set" followed by each name in dotted form, for example "get
// 1.3.6.1.2.1.1.5.0". Any type other than Set or GetNext is logged as get.
void SnmpAgent::Log(const std::string& deviceName, int type, const std::vector<Binding>& request) {
  std::string line = type == SNMP_PDU_SET ? "set" : type == SNMP_PDU_GETNEXT ? "getnext" : "get";
  for (const Binding& b : request) {
    line += ' ';
    // Appended piece by piece: GCC 12 at -O3 reports a false -Wrestrict in
    // `"." + std::to_string(...)`.
    for (std::size_t i = 0; i < b.name.size(); ++i) {
      if (i) line += '.';
      line += std::to_string(b.name[i]);
    }
  }
  auto& log = logs_[deviceName];
  log.push_back(line);
  if (log.size() > kLogLines) log.pop_front();
}

// Empty for a device never heard from; otherwise the lines come oldest first, each ending in a
// newline.
std::string SnmpAgent::RequestLog(const std::string& deviceName) const {
  std::string lines;
  if (auto it = logs_.find(deviceName); it != logs_.end())
    for (const std::string& line : it->second) lines += line + "\n";
  return lines;
}

// GetNext answers with the first MIB name strictly after each requested one, and a name past the
// end is noSuchName. Get copies the current values, and Set echoes the request's values. On any
// failure, fail returns the request's own bindings with a 1-based error index.
SnmpAgent::Answer SnmpAgent::Serve(int type, std::vector<Binding> request, std::map<Oid, MibVariable>& mib) {
  Answer answer{SNMP_ERROR_NOERROR, 0, request};
  auto fail = [&](int status, std::size_t index) {
    answer = {status, static_cast<int>(index + 1), std::move(request)};
    return answer;
  };
  for (std::size_t i = 0; i < request.size(); ++i) {
    Binding& out = answer.bindings[i];
    if (type == SNMP_PDU_GETNEXT) {
      auto next = mib.upper_bound(request[i].name);
      if (next == mib.end()) return fail(SNMP_ERROR_NOSUCHNAME, i);
      out = {next->first, next->second.value};
      continue;
    }
    auto it = mib.find(request[i].name);
    // SNMPv1 reports a variable that cannot be written as noSuchName.
    if (it == mib.end() || (type == SNMP_PDU_SET && !it->second.set)) return fail(SNMP_ERROR_NOSUCHNAME, i);
    if (type == SNMP_PDU_GET) out.value = it->second.value;
  }
  // Get and GetNext end here. A Set calls its setters only after every name has passed the
  // existence and writability check; a setter failing stops the loop, and the setters already
  // applied only touched the scratch copies, which Handle then discards.
  if (type != SNMP_PDU_SET) return answer;
  for (std::size_t i = 0; i < request.size(); ++i) {
    int status = mib.at(request[i].name).set(request[i].value);
    if (status != SNMP_ERROR_NOERROR) return fail(status, i);
  }
  return answer;
}

// The bindings are copied first because ToSmiValue needs mutable values that stay alive until the
// encoding is done. The result is nothing when the PDU cannot be made or snmp::Encode gives
// nothing, which Handle takes as an answer too big.
std::optional<std::vector<uint8_t>> SnmpAgent::Encode(HSNMP_CONTEXT context, smiINT32 requestId, const Answer& answer) {
  std::vector<Binding> bindings = answer.bindings;
  const snmp::VblHandle vbl(SnmpCreateVbl(session_.get(), nullptr, nullptr));
  for (Binding& b : bindings) {
    smiOID name{static_cast<smiUINT32>(b.name.size()), b.name.data()};
    smiVALUE value = ToSmiValue(b.value);
    SnmpSetVb(vbl.get(), 0, &name, &value);
  }
  const snmp::PduHandle pdu(
      SnmpCreatePdu(session_.get(), SNMP_PDU_RESPONSE, requestId, answer.errorStatus, answer.errorIndex, vbl.get()));
  if (!pdu) return std::nullopt;
  return snmp::Encode(session_.get(), entity_.get(), context, pdu.get());
}

}  // namespace devsim
