#pragma once
// `corvane --headless [--port-dir DIR] [--log]`: serves the stored virtual
// ports without windows until SIGINT or SIGTERM, then deletes every port.

#include "app/global_options.h"

namespace app {

bool IsHeadless(const GlobalOptions& options);
int RunHeadless(const GlobalOptions& options);

}  // namespace app
