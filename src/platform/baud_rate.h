#pragma once
// Baud rates as numbers, including the non-standard ones that the classic
// termios speed constants cannot express (the kernel's termios2 with BOTHER).

#include <cstdint>

namespace platform {

// Reads the output baud rate of the terminal. Returns 0 or an errno value.
int GetBaudRate(int fd, uint32_t* baud);
// Sets input and output baud rate, leaving every other setting as it is.
// Returns 0 or an errno value.
int SetBaudRate(int fd, uint32_t baud);

}  // namespace platform
