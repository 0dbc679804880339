#pragma once
// `corvane port list | add | remove`: edits the stored virtual port definitions.

#include "app/global_options.h"

namespace app {

bool IsPortCommand(const GlobalOptions& options);
// Exit status 0 on success, 1 when there was nothing to do, 2 on bad input.
int RunPortCommand(const GlobalOptions& options);

}  // namespace app
