#pragma once
// `corvane port list | add | remove`: edits the stored virtual port definitions.

#include "app/global_options.h"

namespace app {

#include <string>

bool IsPortCommand(const GlobalOptions& options);
// The usage of the port commands (their --help).
std::string PortUsageText();
// Exit status 0 on success, 1 when there was nothing to do or the settings
// file could not be written (the store said why), 2 on bad input.
int RunPortCommand(const GlobalOptions& options);

}  // namespace app
