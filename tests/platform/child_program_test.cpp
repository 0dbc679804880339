/*
 * Exercises ChildProgram, which starts a program with arguments, waits for given text in its
 * output and stops it. ProcessAlive from process.h confirms that each stopped child has been
 * reaped. Each test starts a child, waits for "ready" with WaitForOutput and then calls Stop. The
 * last test forks a parent that SIGKILL ends, so only the child's parent-death signal can end the
 * child.
 */
#include "platform/child_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "platform/process.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Wait = ChildProgram::OutputWait;

// The cases cover each OutputWait result: "ready" split over two writes so matching must join
// reads, an exit without the text, a 200 ms timeout on silence, and a program that cannot be
// executed.
TEST(ChildProgram, OutputWaitEndsOnTheTextTheEndOrTheTimeout) {
  struct Case {
    const char* program;
    const char* script;
    std::chrono::milliseconds timeout;
    Wait expected;
  } cases[] = {
      {"/bin/sh", "printf 're'; sleep 0.1; echo 'ady'; exec sleep 30", 10s, Wait::kSeen},  // text split over reads
      {"/bin/sh", "echo not yet; exit 0", 10s, Wait::kEnded},
      {"/bin/sh", "exec sleep 30", 200ms, Wait::kTimedOut},
      {"/nonexistent/program", "", 10s, Wait::kEnded},  // exec fails: ends with 127
  };
  for (const Case& c : cases) {
    // Even the nonexistent program is given "-c" and a script, and its failed exec still leaves a
    // positive pid.
    ChildProgram child(c.program, {"-c", c.script});
    ASSERT_GT(child.pid(), 0) << child.error();
    EXPECT_EQ(child.WaitForOutput("ready", c.timeout), c.expected) << c.program << " " << c.script;
    // The pid is saved first because Stop resets pid() to 0.
    const int32_t pid = child.pid();
    child.Stop();
    EXPECT_EQ(child.pid(), 0);
    EXPECT_FALSE(ProcessAlive(pid));  // reaped
  }
}

TEST(ChildProgram, StopKillsAChildThatIgnoresSigterm) {
  ChildProgram child("/bin/sh", {"-c", "trap '' TERM; echo ready; exec sleep 30"});
  ASSERT_EQ(child.WaitForOutput("ready", 10s), Wait::kSeen);
  const int32_t pid = child.pid();
  const auto start = std::chrono::steady_clock::now();
  child.Stop();
  // Elapsed time of at least kStopGrace shows that Stop waited out the grace period for SIGTERM
  // before killing the child.
  EXPECT_GE(std::chrono::steady_clock::now() - start, ChildProgram::kStopGrace);
  EXPECT_FALSE(ProcessAlive(pid));
}

// A crash of the parent (SIGKILL: no destructor runs) still ends the child.
// This test process becomes the orphan's reaper, so that it can see how the
// child ended.
TEST(ChildProgram, EndsWhenItsParentDiesWithoutCleaningUp) {
  // As subreaper, this process inherits the orphans of the forked parent, so it can waitpid on the
  // grandchild and read its status.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  const pid_t parent = fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    ChildProgram child("/bin/sh", {"-c", "echo ready; exec sleep 30"});
    // Ready: past the exec, so the parent-death signal is in place.
    const int32_t pid = child.WaitForOutput("ready", 10s) == Wait::kSeen ? child.pid() : 0;
    // A zero pid is written when "ready" never arrived, and the reader rejects it with ASSERT_GT.
    if (write(report[1], &pid, sizeof pid) != sizeof pid) _exit(1);
    // The intermediate parent sleeps until it is killed, so the ChildProgram destructor never
    // runs.
    pause();
    _exit(0);
  }
  close(report[1]);
  int32_t child = 0;
  ASSERT_EQ(read(report[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  close(report[0]);
  ASSERT_GT(child, 0);
  kill(parent, SIGKILL);
  ASSERT_EQ(waitpid(parent, nullptr, 0), parent);

  int status = 0;
  pid_t reaped = 0;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  // Polls with WNOHANG every 10 ms for up to 10 s, because a blocking waitpid would hang if the
  // child survived.
  while ((reaped = waitpid(child, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  // A surviving child is killed and reaped before the assertions, so a failure leaves no stray
  // sleep running.
  if (reaped == 0) {
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  ASSERT_EQ(reaped, child) << "the child outlived its parent";
  EXPECT_TRUE(WIFSIGNALED(status));
  // SIGTERM rather than SIGKILL shows that the parent-death signal ended the child, not the
  // cleanup kill above.
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

}  // namespace
}  // namespace platform
