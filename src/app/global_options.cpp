/*
 * Splits the command line into the options every mode shares and the rest, and supplies the
 * program's location and the top-level usage text. ParseGlobalOptions scans once from argv[1]: the
 * settings option, in either its spaced or its "=" form, overrides the environment value passed
 * in, --version and --help only set flags, and every other argument is kept in args in its
 * original order. A usage error is recorded in the result rather than returned, so the caller must
 * check error before acting on anything else.
 */
#include "app/global_options.h"

#include <string_view>

#include "platform/process.h"

namespace app {
namespace {

constexpr std::string_view kSettings = "--settings";

}  // namespace

GlobalOptions ParseGlobalOptions(int argc, const char* const* argv, const char* settings_from_env) {
  GlobalOptions options;
  if (settings_from_env) options.settings_file = settings_from_env;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (arg == kSettings) {
      // An empty next argument counts as missing too; continue leaves i on it, so that empty
      // string is later kept in args.
      if (i + 1 >= argc || std::string_view(argv[i + 1]).empty()) {
        options.error = "--settings needs a file name";
        continue;
      }
      // ++i consumes the file name so it is not read again as an argument; a repeated option
      // overwrites the earlier one, so the last wins.
      options.settings_file = argv[++i];
    } else if (arg.starts_with(kSettings) && arg.size() > kSettings.size() && arg[kSettings.size()] == '=') {
      // For example "--settings=a.reg" gives "a.reg"; "--settingsX" fails the '=' test and falls
      // through to args.
      options.settings_file = arg.substr(kSettings.size() + 1);
    } else if (arg == "--version") {
      options.show_version = true;
    } else if (arg == "--help" || arg == "-h") {
      options.show_help = true;
    } else {
      // Mode flags such as "/new" or "discover" stay here verbatim for the mode to parse.
      options.args.emplace_back(arg);
    }
  }
  return options;
}

// For example "bin/corvane" gives "bin/" and "/x" gives "/"; only '/' separates, and a bare name
// gives "./".
std::string ProgramDirectory(const std::string& program_path) {
  size_t slash = program_path.find_last_of('/');
  return slash == std::string::npos ? "./" : program_path.substr(0, slash + 1);
}

// An empty platform answer falls back to argv0, and a null argv0 yields an empty path.
std::string CurrentProgramPath(const char* argv0) {
  std::string path = platform::CurrentExecutablePath();
  if (!path.empty()) return path;
  return argv0 ? argv0 : "";
}

std::string UsageText() {
  return "Usage: corvane [--settings FILE] [/new] [/v VIEW]\n"
         "       corvane --demo\n"
         "       corvane [--settings FILE] --headless [--port-dir DIR] [--log]\n"
         "       corvane [--settings FILE] port list | add ... | remove ...\n"
         "       corvane [--settings FILE] discover [options] [ENTRY...]\n"
         "       corvane [--settings FILE] view list | show NAME [--json]\n"
         "       corvane --version | --help\n"
         "\n"
         "  --settings FILE  settings file (REGEDIT4 text); default\n"
         "                   $CORVANE_SETTINGS, else $XDG_CONFIG_HOME/<company>/<program>.reg\n"
         "  /new             start another instance (the window opens at the top left)\n"
         "  /v VIEW          open the view VIEW (stored as the current view)\n"
         "  --demo           run on 8 simulated device servers (127.77.0.1-8) with\n"
         "                   settings and ports of its own under $XDG_RUNTIME_DIR\n"
         "  --headless       serve the stored virtual ports without windows\n"
         "  --log            with --headless: print each port's log lines\n"
         "  port ...         list, add or remove stored virtual ports\n"
         "  discover ...     run one device search and print what it found\n"
         "  view ...         print the stored views\n"
         "  COMMAND --help   the usage of port, discover or view\n"
         "  --version        print the version and exit\n"
         "  --help           print this text and exit\n";
}

}  // namespace app
