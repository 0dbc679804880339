#pragma once
// Writing to an output that may not be read (standard output into a pipe
// nobody empties): a write that would have to wait is not made.

#include <string_view>

namespace platform {

// Writes all of `text` to `fd` when it can be written without waiting; false
// (nothing or part written) when the reader does not keep up.
bool WriteWithoutWaiting(int fd, std::string_view text);

}  // namespace platform
