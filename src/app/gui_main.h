#pragma once
// The GUI mode: the Qt application, the start-up of CCorvaneApp and the
// message loop.

#include <memory>

#include "app/global_options.h"
#include "app/startup_seams.h"

namespace app {

// Returns the process exit code: 0 also when start-up ends because another
// instance runs and was brought to the front.
// `seams` null: the program's own (port table, views, search).
int RunGui(int argc, char** argv, const GlobalOptions& options, std::unique_ptr<StartupSeams> seams = nullptr);

}  // namespace app
