// corvane-snmp: looks at a device over Corvane's SNMP library.
//   corvane-snmp [--timeout MS] [--retries N] get HOST COMMUNITY OID...
//   corvane-snmp [--timeout MS] [--retries N] getnext HOST COMMUNITY OID...
//   corvane-snmp [--timeout MS] [--retries N] set HOST COMMUNITY OID TYPE VALUE [OID TYPE VALUE]...
//   corvane-snmp listen [--count N]
//   corvane-snmp --help (also after any command)
// Exit status: 0 success; 1 no answer, an error status or a failure; 2 bad input.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "snmp_client.h"
#include "snmp/value_text.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitBadInput = 2;
// These defaults hold when --timeout or --retries is not given.
constexpr uint32_t kDefaultTimeoutMs = 5000;
constexpr uint32_t kDefaultRetries = 2;

// Indexed by SNMPv1 error status 0 to 5. Show calls any other status unknown.
const char* const kErrorNames[] = {"noError", "tooBig", "noSuchName", "badValue", "readOnly", "genErr"};

struct Options {
  uint32_t timeout_ms = kDefaultTimeoutMs;
  uint32_t retries = kDefaultRetries;
  // A count of 0 means listening never stops.
  uint32_t count = 0;
  bool help = false;
  std::vector<std::string> words;  // command and its arguments
};

constexpr char kUsage[] =
    "usage: corvane-snmp [--timeout MS] [--retries N] get|getnext HOST COMMUNITY OID...\n"
    "       corvane-snmp [--timeout MS] [--retries N] set HOST COMMUNITY OID TYPE VALUE...\n"
    "       corvane-snmp listen [--count N]\n"
    "       corvane-snmp --help\n"
    "\n"
    "  HOST       IPv4 address or host name, COM1 to COM9 (serial link) or an IPX address\n"
    "  TYPE       i INTEGER, u Gauge32, t TimeTicks, s string, x hex string, a IpAddress, o OID\n"
    "  --timeout  milliseconds to wait for each answer (default 5000)\n"
    "  --retries  how many times to send again without an answer (default 2)\n"
    "  --count    listen: stop after N traps (default: listen until stopped)\n"
    "\n"
    "Requests go to UDP port 161 and traps are heard on UDP port 162, unless\n"
    "CORVANE_SNMP_AGENT_PORT or CORVANE_SNMP_TRAP_PORT name other ports.\n"
    "Exit status: 0 success; 1 no answer, an error status or a failure; 2 bad input.\n";

// Prints the problem and then the whole usage text to stderr. It always returns the bad-input
// code, so callers can return its result directly.
int Usage(const std::string& problem) {
  std::cerr << "corvane-snmp: " << problem << "\n" << kUsage;
  return kExitBadInput;
}

// Accepts only a whole decimal number from 0 to UINT32_MAX. The '-' check matters because strtoull
// would wrap "-1" to a huge value. Empty text, trailing characters and values that are too large
// also fail, and out is left unchanged.
bool ParseCount(const char* text, uint32_t& out) {
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  if (*text == '\0' || *text == '-' || *end != '\0' || value > UINT32_MAX) return false;
  out = static_cast<uint32_t>(value);
  return true;
}

// Options may stand anywhere; everything else is a word of the command.
bool ParseOptions(int argc, char** argv, Options& options, std::string& problem) {
  // --help anywhere sets the flag without stopping the parse, so a bad option value later on is
  // still reported by main before any help is shown.
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      continue;
    }
    // Each of these options takes the next argument as its value. A repeated option keeps the last
    // value.
    uint32_t* target = arg == "--timeout" ? &options.timeout_ms
                       : arg == "--retries" ? &options.retries
                       : arg == "--count"   ? &options.count
                                            : nullptr;
    if (target == nullptr) {
      options.words.push_back(arg);
      continue;
    }
    // A missing or non-numeric value fails the whole parse; for example, "--timeout 5s" fails.
    if (i + 1 >= argc || !ParseCount(argv[i + 1], *target)) {
      problem = arg + " needs a number";
      return false;
    }
    ++i;
  }
  return true;
}

// Maps the outcome to an exit code. A timeout or failure prints to stderr and returns 1. An error
// status prints its name and the failed object, found by the 1-based error index into the
// request's names, and returns 1. Only a clean answer prints its lines to stdout and returns 0.
int Show(const snmpq::Answer& answer, const std::string& host) {
  switch (answer.outcome) {
    case snmpq::Answer::Outcome::kTimeout:
      std::cerr << "Timeout: No Response from " << host << "\n";
      return kExitFailed;
    case snmpq::Answer::Outcome::kFailed:
      std::cerr << "corvane-snmp: " << answer.failure << "\n";
      return kExitFailed;
    case snmpq::Answer::Outcome::kAnswered:
      break;
  }
  if (answer.error_status != SNMP_ERROR_NOERROR) {
    const bool known = answer.error_status > 0 && answer.error_status < static_cast<smiINT>(std::size(kErrorNames));
    std::cerr << "Error in packet: " << (known ? kErrorNames[answer.error_status] : "unknown error") << " ("
              << answer.error_status << "), index " << answer.error_index << "\n";
    // An index of 0, or one past the names, prints no object line.
    const size_t index = static_cast<size_t>(answer.error_index);
    if (index >= 1 && index <= answer.names.size()) std::cerr << "Failed object: " << answer.names[index - 1] << "\n";
    return kExitFailed;
  }
  for (const std::string& line : answer.lines) std::cout << line << "\n";
  return kExitOk;
}

// Runs until count traps have been shown, or without end when count is 0. Each trap's lines are
// flushed at once, so a pipe sees them as they come.
int Listen(const Options& options) {
  snmpq::Client client;
  std::string failure;
  const bool ok = client.Listen(options.count, [](const std::vector<std::string>& lines) {
    for (const std::string& line : lines) std::cout << line << "\n";
    std::cout.flush();
  }, failure);
  if (!ok) std::cerr << "corvane-snmp: " << failure << "\n";
  return ok ? kExitOk : kExitFailed;
}

int Query(const Options& options) {
  const std::string& command = options.words[0];
  const bool is_set = command == "set";
  const size_t per_varbind = is_set ? 3 : 1;
  // The words are the command, HOST, COMMUNITY, then one word per OID, or three per set triple. A
  // get with 2 OIDs needs 5 words and a set with one triple needs 6. A set with 7 words is
  // rejected because 4 is not a multiple of 3.
  if (options.words.size() < 3 + per_varbind || (options.words.size() - 3) % per_varbind != 0) {
    return Usage(is_set ? "set needs HOST COMMUNITY and OID TYPE VALUE triples"
                        : command + " needs HOST COMMUNITY and at least one OID");
  }
  const std::string& host = options.words[1];
  const std::string& community = options.words[2];
  // The community length is checked here, before any OID is parsed.
  if (community.empty() || community.size() > 256) return Usage("the community must have 1 to 256 characters");
  std::vector<snmpq::RequestVarBind> varbinds;
  std::vector<std::vector<uint8_t>> storage;  // the bytes set values point at
  std::vector<std::vector<smiUINT32>> arcs;
  // Room is reserved for one entry per word, more than the set triples need, so the outer vectors
  // do not grow while earlier values point into their entries.
  storage.reserve(options.words.size());
  arcs.reserve(options.words.size());
  for (size_t i = 3; i < options.words.size(); i += per_varbind) {
    snmpq::RequestVarBind vb;
    if (!snmp::ParseOid(options.words[i], vb.name)) return Usage("not an OID: " + options.words[i]);
    // Get and GetNext send NULL values; for set, the parsed value replaces this.
    vb.value.syntax = SNMP_SYNTAX_NULL;
    if (is_set) {
      const std::string& type = options.words[i + 1];
      // A type of more than one letter is bad input before its value is looked at.
      if (type.size() != 1) return Usage("the type is one letter: i, u, t, s, x, a or o");
      storage.emplace_back();
      arcs.emplace_back();
      const std::string problem = snmp::ParseSetValue(type[0], options.words[i + 2], storage.back(), arcs.back(), vb.value);
      if (!problem.empty()) return Usage(problem);
    }
    varbinds.push_back(vb);
  }
  snmpq::Client client;
  // A host that cannot be used is bad input with exit code 2, not a failure with exit code 1.
  if (!client.SetAgent(host)) {
    std::cerr << "corvane-snmp: unknown host: " << host << "\n";
    return kExitBadInput;
  }
  // Any command that reaches here other than get or getnext is set, because main passes only those
  // three.
  const smiINT type = command == "get" ? SNMP_PDU_GET : command == "getnext" ? SNMP_PDU_GETNEXT : SNMP_PDU_SET;
  return Show(client.Request(type, community, varbinds, options.timeout_ms, options.retries), host);
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string problem;
  if (!ParseOptions(argc, argv, options, problem)) return Usage(problem);
  if (options.help) {
    std::cout << kUsage;
    return kExitOk;
  }
  if (options.words.empty()) return Usage("no command");
  const std::string& command = options.words[0];
  if (command == "listen") {
    if (options.words.size() != 1) return Usage("listen takes no arguments but --count");
    return Listen(options);
  }
  if (command == "get" || command == "getnext" || command == "set") return Query(options);
  return Usage("unknown command: " + command);
}
