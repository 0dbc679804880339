/*
 * Translates POSIX socket errors and getaddrinfo results into Windows Sockets numbers, through a
 * linear table scan and a switch. The table maps several errno values onto one Winsock number
 * where Winsock has a coarser code. WinsockErrorFromGai falls back to the errno table for system
 * errors.
 */
#include "platform/winsock_errors.h"

#include <netdb.h>

#include <cerrno>

namespace platform {
namespace {

// One row of the table: an errno value and the Winsock number it is reported as.
struct ErrnoMapping {
  int error;
  uint32_t winsock;
};

// EAGAIN and EWOULDBLOCK, ENOTSUP and EOPNOTSUPP are the same values on Linux.
constexpr ErrnoMapping kErrnoTable[] = {
    {EINTR, kWsaEIntr},
    {EBADF, kWsaEBadf},
    {EACCES, kWsaEAcces},
    {EPERM, kWsaEAcces},
    {EFAULT, kWsaEFault},
    {EINVAL, kWsaEInval},
    {EMFILE, kWsaEMfile},
    {ENFILE, kWsaEMfile},
    {EAGAIN, kWsaEWouldBlock},
    {EINPROGRESS, kWsaEInProgress},
    {EALREADY, kWsaEAlready},
    {ENOTSOCK, kWsaENotSock},
    {EDESTADDRREQ, kWsaEDestAddrReq},
    {EMSGSIZE, kWsaEMsgSize},
    {EPROTOTYPE, kWsaEPrototype},
    {ENOPROTOOPT, kWsaENoProtoOpt},
    {EPROTONOSUPPORT, kWsaEProtoNoSupport},
    {ESOCKTNOSUPPORT, kWsaESocktNoSupport},
    {EOPNOTSUPP, kWsaEOpNotSupp},
    {EPFNOSUPPORT, kWsaEPfNoSupport},
    {EAFNOSUPPORT, kWsaEAfNoSupport},
    {EADDRINUSE, kWsaEAddrInUse},
    {EADDRNOTAVAIL, kWsaEAddrNotAvail},
    {ENETDOWN, kWsaENetDown},
    {ENETUNREACH, kWsaENetUnreach},
    {ENETRESET, kWsaENetReset},
    {ECONNABORTED, kWsaEConnAborted},
    {ECONNRESET, kWsaEConnReset},
    // A send on a connection the peer has reset; Winsock reports the reset.
    {EPIPE, kWsaEConnReset},
    {ENOBUFS, kWsaENoBufs},
    {ENOMEM, kWsaENoBufs},
    {EISCONN, kWsaEIsConn},
    {ENOTCONN, kWsaENotConn},
    {ESHUTDOWN, kWsaEShutdown},
    {ETOOMANYREFS, kWsaETooManyRefs},
    {ETIMEDOUT, kWsaETimedOut},
    {ECONNREFUSED, kWsaEConnRefused},
    {ELOOP, kWsaELoop},
    {ENAMETOOLONG, kWsaENameTooLong},
    {EHOSTDOWN, kWsaEHostDown},
    {EHOSTUNREACH, kWsaEHostUnreach},
    {ENOTEMPTY, kWsaENotEmpty},
    {EUSERS, kWsaEUsers},
    {EDQUOT, kWsaEDquot},
    {ESTALE, kWsaEStale},
    {EREMOTE, kWsaERemote},
};

}  // namespace

uint32_t WinsockErrorFromErrno(int error) {
  // The first matching row wins; e.g. ENFILE finds its own row and yields kWsaEMfile, while a
  // value not in the table, such as ENOENT, falls through to kWsaEInval.
  for (const auto& entry : kErrnoTable)
    if (entry.error == error) return entry.winsock;
  return kWsaEInval;
}

uint32_t WinsockErrorFromGai(int gai_error, int error) {
  switch (gai_error) {
    case EAI_NONAME: return kWsaHostNotFound;
    case EAI_AGAIN: return kWsaTryAgain;
    case EAI_FAIL: return kWsaNoRecovery;
    case EAI_NODATA: return kWsaNoData;
    case EAI_FAMILY: return kWsaEAfNoSupport;
    case EAI_SOCKTYPE: return kWsaESocktNoSupport;
    case EAI_SERVICE: return kWsaETypeNotFound;
    case EAI_MEMORY: return kWsaENoBufs;
    // Only for EAI_SYSTEM does the separate errno argument matter; every other case ignores it.
    case EAI_SYSTEM: return WinsockErrorFromErrno(error);
    // Any other getaddrinfo code is reported as an unrecoverable lookup failure.
    default: return kWsaNoRecovery;
  }
}

}  // namespace platform
