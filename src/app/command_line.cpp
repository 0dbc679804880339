/*
 * Turns the GUI's arguments into a flag map, and separately checks whether the first argument is
 * the "ns" switch.
 */
#include "app/command_line.h"

#include <cctype>
#include <optional>

namespace app {

std::string CommandLineOptions::Value(const std::string& name) const {
  auto it = flags.find(name);
  return it == flags.end() ? std::string() : it->second;
}

CommandLineOptions ParseCommandLine(const std::vector<std::string>& args) {
  CommandLineOptions options;
  std::optional<std::string> pending;  // the flag still waiting for a value
  for (const auto& arg : args) {
    if (!arg.empty() && (arg[0] == '-' || arg[0] == '/')) {
      std::string name = arg.substr(1);
      // A flag gets "TRUE" at once and is replaced only if a plain argument follows. A repeated
      // flag overwrites its earlier value.
      options.flags[name] = kFlagTrue;
      options.last_flag = name;
      pending = name;
    } else if (pending) {
      options.flags[*pending] = arg;
      pending.reset();
    }
  }
  return options;
}

bool SkipsFirstRefresh(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  const std::string& first = args.front();
  return first.size() >= 3 && (first[0] == '/' || first[0] == '-') &&
         std::tolower(static_cast<unsigned char>(first[1])) == 'n' &&
         std::tolower(static_cast<unsigned char>(first[2])) == 's';
}

}  // namespace app
