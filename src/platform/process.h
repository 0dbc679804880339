#pragma once
// The process facts that product code asks the system for.

#include <cstdint>
#include <string>

namespace platform {

// This process's id. Read once and cached (a forked child reads its own).
int32_t CurrentProcessId();
// True while a process with this id exists (also one of another user).
bool ProcessAlive(int32_t pid);
// The real user id of this process.
uint32_t CurrentUserId();
// The path of the running program's file, links resolved; "" when unknown.
std::string CurrentExecutablePath();
// True when this process's standard error is a terminal.
bool StandardErrorIsTerminal();
// Sets a variable in this process's environment, which children started
// from now on inherit. Call before other threads read the environment.
void SetEnvironmentVariable(const std::string& name, const std::string& value);

// Raises this process's limit of open descriptors to the hard limit, so that
// many ports and connections can be open at once. Returns the limit now in force.
uint64_t RaiseOpenFileLimit();

// The reason for an errno value, as the system words it ("Too many open files").
std::string SystemErrorText(int error);

}  // namespace platform
