/*
 * Checks the process helpers: the own pid, and ProcessAlive for self, for init, for a reaped child
 * and for 0. Also checks that the open-file soft limit rises to the hard limit, and the text for
 * an error number.
 */
#include "platform/process.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {
namespace {

TEST(Process, OwnAndEndedProcesses) {
  EXPECT_EQ(CurrentProcessId(), static_cast<int32_t>(getpid()));
  EXPECT_TRUE(ProcessAlive(CurrentProcessId()));
  EXPECT_TRUE(ProcessAlive(1));  // another user's process
  const pid_t child = fork();
  if (child == 0) {
    // The child's own id, not the parent's cached one.
    _exit(CurrentProcessId() == static_cast<int32_t>(getpid()) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_FALSE(ProcessAlive(child));  // reaped: gone
  EXPECT_FALSE(ProcessAlive(0));
}

TEST(Process, OpenFileLimitRisesToTheHardLimit) {
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
  // RaiseOpenFileLimit returns the new limit, which must equal the hard limit read just before.
  EXPECT_EQ(RaiseOpenFileLimit(), before.rlim_max);
  EXPECT_EQ(SystemErrorText(EMFILE), "Too many open files");
}

}  // namespace
}  // namespace platform
