/*
 * Runs the command-line `port` verbs against the stored virtual port definitions. RunPortCommand
 * checks the verb and the argument count before it loads the application environment, installs
 * that environment as current for one of List, Add or Remove, and clears it again. List reads
 * every COM number's definition and prints it through Describe. Add parses its options against the
 * hardware port numbers and writes the result, and Remove deletes an existing section. Messages
 * are passed through PrintableText, and every failure becomes exit status 1 or 2.
 */
#include "app/port_command.h"

#include <cstdio>
#include <string>
#include <variant>
#include <vector>

#include "app/app_environment.h"
#include "platform/printable_text.h"
#include "platform/serial_comm.h"
#include "ports/port_arguments.h"
#include "ports/port_session.h"
#include "ports/port_store.h"
#include "ports/port_table.h"

namespace app {
namespace {

constexpr char kPortCommand[] = "port";
constexpr int kExitOk = 0;
constexpr int kExitNothingDone = 1;  // also: the settings file could not be written
constexpr int kExitUsage = 2;

constexpr char kPortUsage[] =
    "usage: corvane port list\n"
    "       corvane port add COM<n> --ip ADDR --tcp PORT --hw HEX12 --device-port N\n"
    "                            [--rfc2217] [--strict-baud]\n"
    "       corvane port remove COM<n>\n";

int Refuse(const std::string& message) {
  // Escaped so that any text taken from the arguments prints as one line; the usage status tells
  // callers the input was at fault.
  std::fprintf(stderr, "corvane port: %s\n", platform::PrintableText(message).c_str());
  return kExitUsage;
}

std::vector<int> HardwareNumbers() {
  // The COM numbers of the machine's hardware serial ports, passed to the add parser together with
  // the arguments.
  return ports::HardwareComNumbers(platform::HardwareSerialPorts());
}

// Values come from a file that may have been edited by hand: what is not
// printable is escaped, so that each definition stays one line.
std::string Describe(const ports::VirtualPortDef& def) {
  std::string text = def.name + " ip " + def.ip_address + " tcp " + def.tcp_port + " hw " +
                     def.hardware_address + " device-port " + std::to_string(def.device_port);
  // Each flag becomes a word, and a missing auto-connect flag prints as not-at-start, so every
  // line describes the port completely.
  text += (def.flags & ports::kPortFlagRfc2217) ? " rfc2217" : " raw";
  if (def.flags & ports::kPortFlagStrictBaud) text += " strict-baud";
  if (!(def.flags & ports::kPortFlagAutoConnect)) text += " not-at-start";
  return platform::PrintableText(text);
}

// Invalid definitions are named on standard error, not deleted: listing
// writes nothing.
int List(platform::Profile& profile) {
  for (int n = ports::kFirstComNumber; n <= ports::kLastComNumber; ++n) {
    std::string problem;
    // No definition and an empty problem means the number is unused, and nothing is printed for
    // it.
    if (auto def = ports::ReadDefinition(profile, n, &problem))
      std::printf("%s\n", Describe(*def).c_str());
    else if (!problem.empty())
      std::fprintf(stderr, "corvane port: %s is not valid and is not served: %s\n", ports::ComName(n).c_str(),
                   platform::PrintableText(problem).c_str());
  }
  return kExitOk;
}

int Add(platform::Profile& profile, const std::vector<std::string>& args) {
  auto parsed = ports::ParsePortAdd(args, HardwareNumbers());
  // The parser returns either an error text or a request; an error text is refused with exit
  // status 2.
  if (auto* message = std::get_if<std::string>(&parsed)) return Refuse(*message);
  const auto& request = std::get<ports::PortAddRequest>(parsed);
  if (!ports::WriteDefinition(profile, request.number, request.definition)) return kExitNothingDone;
  std::printf("stored %s\n", Describe(request.definition).c_str());
  return kExitOk;
}

int Remove(platform::Profile& profile, const std::vector<std::string>& args) {
  if (args.size() != 1) return Refuse("remove takes one port name (COM1 to COM255)");
  const auto number = ports::ParseComName(args[0]);
  if (!number) return Refuse("\"" + args[0] + "\" is not a port name from COM1 to COM255");
  // Checked first, so that a port with nothing stored exits with 1 and a message of its own
  // instead of as a write failure.
  if (!profile.SectionExists(ports::PortSection(*number))) {
    std::fprintf(stderr, "corvane port: no stored definition for %s\n",
                 ports::ComName(*number).c_str());
    return kExitNothingDone;
  }
  if (!ports::DeleteDefinition(profile, *number)) return kExitNothingDone;
  std::printf("removed %s\n", ports::ComName(*number).c_str());
  return kExitOk;
}

}  // namespace

std::string PortUsageText() { return kPortUsage; }

bool IsPortCommand(const GlobalOptions& options) {
  return !options.args.empty() && options.args[0] == kPortCommand;
}

int RunPortCommand(const GlobalOptions& options) {
  if (options.args.size() < 2) {
    std::fprintf(stderr, "%s", kPortUsage);
    return kExitUsage;
  }
  const std::string& verb = options.args[1];
  // The arguments after "port" and the verb; "port remove COM3" gives the verb remove and the rest
  // {"COM3"}.
  const std::vector<std::string> rest(options.args.begin() + 2, options.args.end());
  if (verb != "list" && verb != "add" && verb != "remove") {
    std::fprintf(stderr, "corvane port: unknown command \"%s\"\n%s", verb.c_str(), kPortUsage);
    return kExitUsage;
  }
  // Usage errors are caught before the environment loads, so bad input never reads the settings.
  if (verb == "list" && !rest.empty()) return Refuse("list takes no arguments");

  AppEnvironment env = LoadAppEnvironment(options);
  // env is local, so the current environment is cleared before returning and no pointer to it
  // outlives this call.
  SetCurrentEnvironment(&env);
  int status = kExitUsage;
  if (verb == "list") status = List(*env.profile);
  if (verb == "add") status = Add(*env.profile, rest);
  if (verb == "remove") status = Remove(*env.profile, rest);
  SetCurrentEnvironment(nullptr);
  return status;
}

}  // namespace app
