// The entry point. Its shape, which every mode of the program follows:
//
//   1. ParseGlobalOptions() takes the long options that hold for every mode
//      (--settings FILE or CORVANE_SETTINGS, --version, --help) out of argv;
//      options.args keeps everything else in order.
//   2. --version and --help print and exit.
//   3. The dispatch: one line per mode, each a function that takes the
//      GlobalOptions and returns the exit code. A mode without windows builds
//      its start-up from app/app_environment.h: LoadAppEnvironment(options),
//      LoadSettings(env), SetCurrentEnvironment(&env).
//   4. Anything else is the GUI (with its own flags "/new", "/v name").

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/demo.h"
#include "app/global_options.h"
#include "app/gui_main.h"
#include "app/headless.h"
#include "app/discover_command.h"
#include "app/port_command.h"
#include "app/view_command.h"

namespace {

// The usage of the mode the arguments ask for: --help anywhere on the line
// answers with it.
std::string ModeUsage(const app::GlobalOptions& options) {
  if (app::IsPortCommand(options)) return app::PortUsageText();
  if (app::IsDiscoverCommand(options)) return app::DiscoverUsageText();
  if (app::IsViewCommand(options)) return app::ViewUsageText();
  return app::UsageText();
}

}  // namespace

int main(int argc, char** argv) {
  app::GlobalOptions options = app::ParseGlobalOptions(argc, argv, std::getenv("CORVANE_SETTINGS"));
  options.program_path = app::CurrentProgramPath(argv[0]);
  if (!options.error.empty()) {
    std::fprintf(stderr, "corvane: %s\n\n%s", options.error.c_str(), app::UsageText().c_str());
    return 2;
  }
  if (options.show_version) {
    std::printf("corvane %s\n", CORVANE_VERSION);
    return 0;
  }
  if (options.show_help) {
    std::printf("%s", ModeUsage(options).c_str());
    return 0;
  }
  if (app::IsPortCommand(options)) return app::RunPortCommand(options);
  if (app::IsDiscoverCommand(options)) return app::RunDiscoverCommand(options);
  if (app::IsViewCommand(options)) return app::RunViewCommand(options);
  if (app::IsHeadless(options)) return app::RunHeadless(options);
  if (app::IsDemo(options)) return app::RunDemo(argc, argv, options);
  return app::RunGui(argc, argv, options);
}
