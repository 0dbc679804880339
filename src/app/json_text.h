#pragma once
// JSON text for the commands' --json output.

#include <string>

namespace app {

// `text` as a JSON string literal with its quotes.
std::string JsonString(const std::string& text);

}  // namespace app
