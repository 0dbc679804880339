/*
 * Reads the line settings behind a descriptor into a PtyLine and reports which groups of them
 * differ between two readings, as a mask with one PtyLineChange bit for each group that differs.
 */
#include "platform/pty_line.h"

#include <termios.h>

#include <cerrno>

#include "platform/baud_rate.h"

namespace platform {
namespace {

uint8_t DataBits(tcflag_t cflag) {
  switch (cflag & CSIZE) {
    case CS5: return 5;
    case CS6: return 6;
    case CS7: return 7;
    // CS8, and any other size bits, read as 8.
    default: return 8;
  }
}

Parity ParityOf(tcflag_t cflag) {
  if (!(cflag & PARENB)) return Parity::None;
  // CMSPAR makes parity sticky: with PARODD set it is mark, without it space.
  if (cflag & CMSPAR) return (cflag & PARODD) ? Parity::Mark : Parity::Space;
  return (cflag & PARODD) ? Parity::Odd : Parity::Even;
}

}  // namespace

int ReadPtyLine(int fd, PtyLine* line) {
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) return errno;
  // The baud rate comes from a separate call; when either call fails, no field is filled yet and
  // the errno value is returned.
  if (int error = GetBaudRate(fd, &line->baud)) return error;
  line->data_bits = DataBits(tio.c_cflag);
  line->parity = ParityOf(tio.c_cflag);
  line->stop_bits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  line->rts_cts = (tio.c_cflag & CRTSCTS) != 0;
  line->ixon = (tio.c_iflag & IXON) != 0;
  line->ixoff = (tio.c_iflag & IXOFF) != 0;
  line->ixany = (tio.c_iflag & IXANY) != 0;
  line->eof_char = tio.c_cc[VEOF];
  line->xon_char = tio.c_cc[VSTART];
  line->xoff_char = tio.c_cc[VSTOP];
  line->extproc = (tio.c_lflag & EXTPROC) != 0;
  return 0;
}

// Example: only baud and xon_char differ, so changed is kBaudChanged | kCharsChanged, 0b1001;
// extproc belongs to no group.
uint32_t ChangedGroups(const PtyLine& before, const PtyLine& after) {
  uint32_t changed = 0;
  if (before.baud != after.baud) changed |= kBaudChanged;
  if (before.data_bits != after.data_bits || before.parity != after.parity ||
      before.stop_bits != after.stop_bits)
    changed |= kFramingChanged;
  if (before.rts_cts != after.rts_cts || before.ixon != after.ixon || before.ixoff != after.ixoff ||
      before.ixany != after.ixany)
    changed |= kFlowChanged;
  if (before.eof_char != after.eof_char || before.xon_char != after.xon_char ||
      before.xoff_char != after.xoff_char)
    changed |= kCharsChanged;
  return changed;
}

}  // namespace platform
