#pragma once
// The GUI mode: the Qt application, the start-up of CCorvaneApp and the
// message loop.

#include "app/global_options.h"

namespace app {

// Returns the process exit code: 0 also when start-up ends because another
// instance runs and was brought to the front.
int RunGui(int argc, char** argv, const GlobalOptions& options);

}  // namespace app
