#include "snmp_agent.h"

#include <cstring>

namespace devsim {
namespace {

constexpr std::size_t kLogLines = 32;

// Only the encoder needs an entity; its address is never used for sending.
constexpr const char* kEncoderEntity = "127.0.0.1";

Oid ToOid(const smiOID& oid) { return Oid(oid.ptr, oid.ptr + oid.len); }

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

std::string ContextText(HSNMP_CONTEXT context) {
  smiOCTETS text{};
  if (SnmpContextToStr(context, &text) == 0) return {};
  std::string community(reinterpret_cast<const char*>(text.ptr), text.len);
  SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &text);
  return community;
}

}  // namespace

SnmpAgent::SnmpAgent(const std::string& oidRoot, std::function<void(SimDevice&, std::optional<uint32_t>)> reset)
    : root_(ParseOid(oidRoot).value_or(Oid{1, 3, 6, 1, 4, 1})), reset_(std::move(reset)) {
  session_ = SnmpOpen(nullptr, 0);
  if (session_ != 0) entity_ = SnmpStrToEntity(session_, kEncoderEntity);
}

SnmpAgent::~SnmpAgent() {
  if (session_ != 0) SnmpClose(session_);
}

std::optional<std::vector<uint8_t>> SnmpAgent::Handle(SimDevice& device, std::chrono::milliseconds uptime,
                                                      std::span<const uint8_t> message) {
  if (entity_ == 0) return std::nullopt;
  smiOCTETS in{static_cast<smiUINT32>(message.size()), const_cast<smiBYTE*>(message.data())};
  HSNMP_CONTEXT context = 0;
  HSNMP_PDU pdu = 0;
  if (SnmpDecodeMsg(session_, nullptr, nullptr, &context, &pdu, &in) == 0) return std::nullopt;
  smiINT type = 0, errorStatus = 0, errorIndex = 0;
  smiINT32 requestId = 0;
  HSNMP_VBL vbl = 0;
  SnmpGetPduData(pdu, &type, &requestId, &errorStatus, &errorIndex, &vbl);
  std::vector<Binding> request;
  for (smiUINT32 i = 1; vbl != 0 && i <= SnmpCountVbl(vbl); ++i) {
    smiOID name{};
    smiVALUE value{};
    if (SnmpGetVb(vbl, i, &name, &value) == 0) break;
    request.push_back({ToOid(name), ToMibValue(value)});
    SnmpFreeDescriptor(SNMP_SYNTAX_OID, &name);
    SnmpFreeDescriptor(value.syntax, &value.value);
  }
  if (vbl != 0) SnmpFreeVbl(vbl);
  SnmpFreePdu(pdu);

  Log(device.name, type, request);
  if (device.snmpFaults.silent) {
    SnmpFreeContext(context);
    return std::nullopt;
  }
  std::string community = ContextText(context);
  bool isSet = type == SNMP_PDU_SET;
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
    const bool tooBig = faults.tooBigAbove != 0 && request.size() > faults.tooBigAbove;
    Answer answer;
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
    if (isSet && answer.errorStatus == SNMP_ERROR_NOERROR) {
      device = scratch;
      state = scratchState;
    }
    if (state.resetRequested) {
      state.resetRequested = false;
      std::optional<uint32_t> address = state.pendingAddress;
      state.pendingAddress.reset();
      reset_(device, address);
    }
  }
  SnmpFreeContext(context);
  return reply;
}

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

std::string SnmpAgent::RequestLog(const std::string& deviceName) const {
  std::string lines;
  if (auto it = logs_.find(deviceName); it != logs_.end())
    for (const std::string& line : it->second) lines += line + "\n";
  return lines;
}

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
  if (type != SNMP_PDU_SET) return answer;
  for (std::size_t i = 0; i < request.size(); ++i) {
    int status = mib.at(request[i].name).set(request[i].value);
    if (status != SNMP_ERROR_NOERROR) return fail(status, i);
  }
  return answer;
}

std::optional<std::vector<uint8_t>> SnmpAgent::Encode(HSNMP_CONTEXT context, smiINT32 requestId, const Answer& answer) {
  std::vector<Binding> bindings = answer.bindings;
  HSNMP_VBL vbl = SnmpCreateVbl(session_, nullptr, nullptr);
  for (Binding& b : bindings) {
    smiOID name{static_cast<smiUINT32>(b.name.size()), b.name.data()};
    smiVALUE value = ToSmiValue(b.value);
    SnmpSetVb(vbl, 0, &name, &value);
  }
  HSNMP_PDU pdu = SnmpCreatePdu(session_, SNMP_PDU_RESPONSE, requestId, answer.errorStatus, answer.errorIndex, vbl);
  smiOCTETS out{};
  std::optional<std::vector<uint8_t>> encoded;
  if (pdu != 0 && SnmpEncodeMsg(session_, 0, entity_, context, pdu, &out) != 0) {
    encoded.emplace(out.ptr, out.ptr + out.len);
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &out);
  }
  if (pdu != 0) SnmpFreePdu(pdu);
  if (vbl != 0) SnmpFreeVbl(vbl);
  return encoded;
}

}  // namespace devsim
