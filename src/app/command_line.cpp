#include "app/command_line.h"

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

}  // namespace app
