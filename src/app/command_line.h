#pragma once
// The GUI's own flags: "-name" or "/name" sets name = "TRUE"; the next
// argument that is not a flag becomes the value of the last flag seen.
// "/new /v Office" gives new = "TRUE", v = "Office".

#include <map>
#include <string>
#include <vector>

namespace app {

inline constexpr char kFlagNew[] = "new";
inline constexpr char kFlagView[] = "v";
inline constexpr char kFlagTrue[] = "TRUE";

struct CommandLineOptions {
  std::map<std::string, std::string> flags;  // case-sensitive names
  std::string last_flag;

  bool Has(const std::string& name) const { return flags.count(name) != 0; }
  std::string Value(const std::string& name) const;
};

CommandLineOptions ParseCommandLine(const std::vector<std::string>& args);

// Whether the command line begins with a switch whose second and third
// characters are n and s in either case ("/ns", "-NS", "/nsquiet"): the first
// "Refresh List" then searches nothing and only puts the focus on the window.
bool SkipsFirstRefresh(const std::vector<std::string>& args);

}  // namespace app
