#pragma once
// `corvane discover [--view NAME] [--local] [--port N] [--timeout MS]
// [--broadcast ADDR] [--json] [ENTRY...]`: runs one search and prints the
// devices it found, as a table or as JSON lines.

#include <string>

#include "app/global_options.h"

namespace app {

bool IsDiscoverCommand(const GlobalOptions& options);
// The usage of the command (its --help).
std::string DiscoverUsageText();
// 0 when the search ran, 2 for bad arguments or a bad entry, 1 when the
// search could not run.
int RunDiscoverCommand(const GlobalOptions& options);

}  // namespace app
