#pragma once
// `corvane view list | show NAME [--json]`: prints the stored views as the
// program loads them, fallbacks applied.

#include <string>

#include "app/global_options.h"

namespace app {

bool IsViewCommand(const GlobalOptions& options);
// The usage of the command (its --help).
std::string ViewUsageText();
// 0 on success, 2 on bad arguments or a name that is not a view.
int RunViewCommand(const GlobalOptions& options);

}  // namespace app
