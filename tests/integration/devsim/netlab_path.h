#pragma once
// Where the project's netlab tool is: $CORVANE_NETLAB, else beside the checkout.

#include <cstdlib>
#include <string>

inline std::string NetlabPath() {
  if (const char* path = std::getenv("CORVANE_NETLAB")) return path;
  const char* source = std::getenv("CORVANE_SOURCE_DIR");
  return std::string(source ? source : ".") + "/../shared/tools/netlab";
}
