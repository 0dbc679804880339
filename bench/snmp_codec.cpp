// Encodes and decodes one GetResponse with ten varbinds of mixed syntaxes a
// million times with Corvane's SNMP library, then the same message with
// net-snmp's libsnmp (snmp_build / snmp_parse), and prints messages per second
// for both. The last line is "ratio corvane/net-snmp: X.XX" (above 1: faster).
//   snmp_codec [COUNT]
#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "snmp/handles.h"
#include "snmp/messages.h"
#include "snmp/winsnmp.h"

namespace {

// The default message count; a positive argv[1] replaces it.
constexpr long kDefaultCount = 1000000;
constexpr char kCommunity[] = "public";
// The same request id goes into both libraries' PDUs.
constexpr int32_t kRequestId = 12345;

// The message's varbinds: name, syntax and value, shared by both libraries.
struct Sample {
  // Which value field a sample uses depends on its syntax: number for the integer kinds, bytes for
  // OCTETS and IPADDR, oid for OID. The others stay empty.
  std::vector<smiUINT32> name;
  smiUINT32 syntax;
  int64_t number;
  std::string bytes;
  std::vector<smiUINT32> oid;
};

// Each name is the base plus the index plus a trailing 0; name(3), for example, is the base
// followed by 3.0. The ten samples cover every syntax NetSnmpType maps.
std::vector<Sample> Samples() {
  const std::vector<smiUINT32> base{1, 3, 6, 1, 4, 1, 99999, 1};
  auto name = [&](smiUINT32 last) {
    auto n = base;
    n.push_back(last);
    n.push_back(0);
    return n;
  };
  return {
      {name(1), SNMP_SYNTAX_INT, 42, {}, {}},
      {name(2), SNMP_SYNTAX_OCTETS, 0, "Corvane serial server", {}},
      {name(3), SNMP_SYNTAX_OID, 0, {}, {1, 3, 6, 1, 4, 1, 99999, 2, 7}},
      {name(4), SNMP_SYNTAX_IPADDR, 0, std::string("\x0a\x00\x00\x05", 4), {}},
      {name(5), SNMP_SYNTAX_CNTR32, 4000000000LL, {}, {}},
      {name(6), SNMP_SYNTAX_GAUGE32, 100000, {}, {}},
      {name(7), SNMP_SYNTAX_TIMETICKS, 8640000, {}, {}},
      {name(8), SNMP_SYNTAX_CNTR64, 0x123456789ALL, {}, {}},
      {name(9), SNMP_SYNTAX_OCTETS, 0, std::string("\x00\xa0\xb1\xc2\xd3\xe4", 6), {}},
      {name(10), SNMP_SYNTAX_INT, -7, {}, {}},
  };
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Corvane: SnmpEncodeMsg and SnmpDecodeMsg, freeing what each hands out.
double RunCorvane(const std::vector<Sample>& samples, long count, size_t& length) {
  // The library, session, varbind list, PDU, entity and context are handle objects that release
  // what they hold when the function returns.
  const snmp::Library library;
  const snmp::SessionHandle owned_session = snmp::OpenSession();
  const HSNMP_SESSION session = owned_session.get();
  const snmp::VblHandle vbl(SnmpCreateVbl(session, nullptr, nullptr));
  for (const Sample& s : samples) {
    // name and value point straight into the sample's storage; the samples live in main for the
    // whole run.
    smiOID name{static_cast<smiUINT32>(s.name.size()), const_cast<smiUINT32*>(s.name.data())};
    smiVALUE value;
    value.syntax = s.syntax;
    if (s.syntax == SNMP_SYNTAX_OCTETS || s.syntax == SNMP_SYNTAX_IPADDR) {
      value.value.string = {static_cast<smiUINT32>(s.bytes.size()),
                            reinterpret_cast<smiBYTE*>(const_cast<char*>(s.bytes.data()))};
    } else if (s.syntax == SNMP_SYNTAX_OID) {
      value.value.oid = {static_cast<smiUINT32>(s.oid.size()), const_cast<smiUINT32*>(s.oid.data())};
    } else if (s.syntax == SNMP_SYNTAX_CNTR64) {
      // The 64-bit counter is split into high and low words: 0x123456789A gives high 0x12 and low
      // 0x3456789A.
      value.value.hNumber = {static_cast<smiUINT32>(s.number >> 32), static_cast<smiUINT32>(s.number)};
    } else {
      // The remaining syntaxes go through uNumber; the INT value -7 becomes its 32-bit
      // two's-complement pattern.
      value.value.uNumber = static_cast<smiUINT32>(s.number);
    }
    SnmpSetVb(vbl.get(), 0, &name, &value);
  }
  // The PDU, entity and context are built once before the clock starts, so only encoding, decoding
  // and freeing are timed.
  const snmp::PduHandle pdu(SnmpCreatePdu(session, SNMP_PDU_RESPONSE, kRequestId, 0, 0, vbl.get()));
  const snmp::EntityHandle agent(SnmpStrToEntity(session, "127.0.0.1"));
  const snmp::ContextHandle context = snmp::MakeContext(session, kCommunity);

  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    smiOCTETS message{};
    // A length of 0 means encoding failed, and decoding must consume exactly the encoded length;
    // either failure ends the program.
    length = SnmpEncodeMsg(session, 0, agent.get(), context.get(), pdu.get(), &message);
    HSNMP_CONTEXT got_context = 0;
    HSNMP_PDU got = 0;
    if (length == 0 || SnmpDecodeMsg(session, nullptr, nullptr, &got_context, &got, &message) != length) {
      std::fprintf(stderr, "corvane: encode or decode failed (%u)\n", SnmpGetLastError(session));
      std::exit(1);
    }
    HSNMP_VBL got_vbl = 0;
    // The decoded PDU, its varbind list, its context and the encoded message are all freed on
    // every pass, so memory stays flat and freeing is part of the measured cost.
    SnmpGetPduData(got, nullptr, nullptr, nullptr, nullptr, &got_vbl);
    SnmpFreeVbl(got_vbl);
    SnmpFreePdu(got);
    SnmpFreeContext(got_context);
    SnmpFreeDescriptor(SNMP_SYNTAX_OCTETS, &message);
  }
  return Seconds(start);
}

// The default branch covers every other syntax, which among the samples is only CNTR64.
u_char NetSnmpType(smiUINT32 syntax) {
  switch (syntax) {
    case SNMP_SYNTAX_INT: return ASN_INTEGER;
    case SNMP_SYNTAX_OCTETS: return ASN_OCTET_STR;
    case SNMP_SYNTAX_OID: return ASN_OBJECT_ID;
    case SNMP_SYNTAX_IPADDR: return ASN_IPADDRESS;
    case SNMP_SYNTAX_CNTR32: return ASN_COUNTER;
    case SNMP_SYNTAX_GAUGE32: return ASN_GAUGE;
    case SNMP_SYNTAX_TIMETICKS: return ASN_TIMETICKS;
    default: return ASN_COUNTER64;
  }
}

// net-snmp: snmp_build into a buffer, snmp_parse into a fresh PDU, free it.
double RunNetSnmp(const std::vector<Sample>& samples, long count, size_t& length) {
  // Turning off config reading and emptying MIBS makes init_snmp independent of local net-snmp
  // configuration and MIB files.
  netsnmp_ds_set_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_DONT_READ_CONFIGS, 1);
  setenv("MIBS", "", 1);
  init_snmp("corvane-bench");
  netsnmp_session session;
  snmp_sess_init(&session);
  session.version = SNMP_VERSION_1;
  session.community = reinterpret_cast<u_char*>(const_cast<char*>(kCommunity));
  session.community_len = sizeof kCommunity - 1;
  netsnmp_pdu* pdu = snmp_pdu_create(SNMP_MSG_RESPONSE);
  pdu->reqid = kRequestId;
  pdu->version = SNMP_VERSION_1;
  pdu->community = static_cast<u_char*>(malloc(sizeof kCommunity - 1));  // freed with the PDU
  std::memcpy(pdu->community, kCommunity, sizeof kCommunity - 1);
  pdu->community_len = sizeof kCommunity - 1;
  for (const Sample& s : samples) {
    std::vector<oid> name(s.name.begin(), s.name.end());
    const u_char type = NetSnmpType(s.syntax);
    if (type == ASN_OCTET_STR || type == ASN_IPADDRESS) {
      snmp_pdu_add_variable(pdu, name.data(), name.size(), type, s.bytes.data(), s.bytes.size());
    } else if (type == ASN_OBJECT_ID) {
      std::vector<oid> value(s.oid.begin(), s.oid.end());
      snmp_pdu_add_variable(pdu, name.data(), name.size(), type, value.data(), value.size() * sizeof(oid));
    } else if (type == ASN_COUNTER64) {
      // The counter is split the same way as for the first library, the low word masked to 32
      // bits.
      counter64 value{static_cast<u_long>(s.number >> 32), static_cast<u_long>(s.number & 0xFFFFFFFF)};
      snmp_pdu_add_variable(pdu, name.data(), name.size(), type, &value, sizeof value);
    } else {
      long value = static_cast<long>(s.number);
      snmp_pdu_add_variable(pdu, name.data(), name.size(), type, &value, sizeof value);
    }
  }
  // With reverse encoding, snmp_build fills the buffer from its end, so the message begins at
  // buffer + buffer_size - offset; otherwise it begins at buffer.
  const bool reverse = netsnmp_ds_get_boolean(NETSNMP_DS_LIBRARY_ID, NETSNMP_DS_LIB_REVERSE_ENCODE);
  // The buffer is passed by address so snmp_build can enlarge it; it is freed once, after timing.
  size_t buffer_size = 2048;
  u_char* buffer = static_cast<u_char*>(malloc(buffer_size));

  const auto start = std::chrono::steady_clock::now();
  for (long i = 0; i < count; ++i) {
    // offset is reset on each pass; after snmp_build it holds the message length.
    size_t offset = 0;
    if (snmp_build(&buffer, &buffer_size, &offset, &session, pdu) != 0) {
      std::fprintf(stderr, "net-snmp: snmp_build failed: %s\n", snmp_api_errstring(session.s_snmp_errno));
      std::exit(1);
    }
    u_char* message = reverse ? buffer + buffer_size - offset : buffer;
    length = offset;
    netsnmp_pdu* parsed = snmp_pdu_create(0);
    if (snmp_parse(nullptr, &session, parsed, message, length) != 0) {
      std::fprintf(stderr, "net-snmp: snmp_parse failed\n");
      std::exit(1);
    }
    snmp_free_pdu(parsed);
  }
  // The clock stops before the buffer and the template PDU are freed.
  const double seconds = Seconds(start);
  free(buffer);
  snmp_free_pdu(pdu);
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  // A non-numeric argument gives 0 and so the usage message.
  const long count = argc > 1 ? std::atol(argv[1]) : kDefaultCount;
  if (count <= 0) {
    std::fprintf(stderr, "usage: snmp_codec [COUNT]\n");
    return 2;
  }
  const std::vector<Sample> samples = Samples();
  size_t ours_length = 0, theirs_length = 0;
  const double ours = RunCorvane(samples, count, ours_length);
  const double theirs = RunNetSnmp(samples, count, theirs_length);
  // Rates are messages per second; for example, 1,000,000 messages in 2.5 s gives 400,000/s.
  const double ours_rate = count / ours;
  const double theirs_rate = count / theirs;
  // The lengths come from the last pass and are each library's own encoding, so they can differ.
  std::printf("message: GetResponse, 10 varbinds, %zu bytes (net-snmp: %zu bytes)\n", ours_length, theirs_length);
  std::printf("corvane  encode+decode: %ld messages in %.2f s, %.0f messages/s\n", count, ours, ours_rate);
  std::printf("net-snmp encode+decode: %ld messages in %.2f s, %.0f messages/s\n", count, theirs, theirs_rate);
  std::printf("ratio corvane/net-snmp: %.2f\n", ours_rate / theirs_rate);
  return 0;
}
