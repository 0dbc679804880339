#pragma once
// The process facts that product code asks the system for.

#include <cstdint>
#include <string>

namespace platform {

// This process's id. Read once and cached (a forked child reads its own).
int32_t CurrentProcessId();
// True while a process with this id exists (also one of another user).
bool ProcessAlive(int32_t pid);

// Raises this process's limit of open descriptors to the hard limit, so that
// many ports and connections can be open at once. Returns the limit now in force.
uint64_t RaiseOpenFileLimit();

// The reason for an errno value, as the system words it ("Too many open files").
std::string SystemErrorText(int error);

}  // namespace platform
