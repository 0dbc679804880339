#pragma once
// The long options that come before everything else on the command line:
// --settings FILE (or CORVANE_SETTINGS), --version, --help. What remains goes
// to the mode that main() dispatches to (the GUI's "/new" and "/v name", the
// headless run, the port commands).

#include <string>
#include <vector>

namespace app {

struct GlobalOptions {
  std::string program_path;           // the running executable
  std::string settings_file;          // empty: the default location
  bool show_version = false;
  bool show_help = false;
  std::vector<std::string> args;      // every other argument, in order
  std::string error;                  // a usage error, e.g. --settings without a file
};

// Parses argv. `settings_from_env` is CORVANE_SETTINGS (may be null); the
// option wins over it.
GlobalOptions ParseGlobalOptions(int argc, const char* const* argv, const char* settings_from_env);

// The directory of `program_path` with a trailing "/".
std::string ProgramDirectory(const std::string& program_path);
// The path of the running executable (/proc/self/exe), or argv0 when unknown.
std::string CurrentProgramPath(const char* argv0);

// The --help text.
std::string UsageText();

}  // namespace app
