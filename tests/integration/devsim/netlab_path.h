#pragma once
// Netlab tests run in two halves: outside, the test starts this same binary
// again inside a fresh netlab (needs root) with only itself selected; inside
// ($NETLAB_LAN_NS set), it does the work.
//
//   if (InsideNetlab()) return RunInsideNetlab();
//   if (auto why = NetlabUnavailable(); !why.empty()) GTEST_SKIP() << why;
//   EXPECT_TRUE(RunSelfInNetlab(200, "Suite.Test")) << "the run inside the netlab failed (see its output)";

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

// Where the project's netlab tool is: $CORVANE_NETLAB, else beside the checkout.
inline std::string NetlabPath() {
  if (const char* path = std::getenv("CORVANE_NETLAB")) return path;
  const char* source = std::getenv("CORVANE_SOURCE_DIR");
  return std::string(source ? source : ".") + "/../shared/tools/netlab";
}

inline bool InsideNetlab() { return std::getenv("NETLAB_LAN_NS") != nullptr; }

// Why no netlab can be made here ("" when it can).
inline std::string NetlabUnavailable() {
  if (geteuid() != 0) return "netlab needs root";
  if (access(NetlabPath().c_str(), R_OK) != 0) return "no netlab at " + NetlabPath();
  return {};
}

// Runs this binary with only `test` inside a netlab of `devices` devices;
// true when that run passed.
inline bool RunSelfInNetlab(int devices, const std::string& test) {
  char self[4096] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0) return false;
  const std::string command = "bash " + NetlabPath() + " run -n " + std::to_string(devices) + " -- " + self +
                              " --gtest_filter=" + test;
  const int status = std::system(command.c_str());
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
