#pragma once
// Error numbers of Windows Sockets, which the program shows in its code tags
// (WS10061 ...) and compares against, and the one table that maps the errno
// values of POSIX sockets and the getaddrinfo results onto them.

#include <cstdint>

namespace platform {

enum WinsockError : uint32_t {
  kWsaEIntr = 10004,
  kWsaEBadf = 10009,
  kWsaEAcces = 10013,
  kWsaEFault = 10014,
  kWsaEInval = 10022,
  kWsaEMfile = 10024,
  kWsaEWouldBlock = 10035,
  kWsaEInProgress = 10036,
  kWsaEAlready = 10037,
  kWsaENotSock = 10038,
  kWsaEDestAddrReq = 10039,
  kWsaEMsgSize = 10040,
  kWsaEPrototype = 10041,
  kWsaENoProtoOpt = 10042,
  kWsaEProtoNoSupport = 10043,
  kWsaESocktNoSupport = 10044,
  kWsaEOpNotSupp = 10045,
  kWsaEPfNoSupport = 10046,
  kWsaEAfNoSupport = 10047,
  kWsaEAddrInUse = 10048,
  kWsaEAddrNotAvail = 10049,
  kWsaENetDown = 10050,
  kWsaENetUnreach = 10051,
  kWsaENetReset = 10052,
  kWsaEConnAborted = 10053,
  kWsaEConnReset = 10054,
  kWsaENoBufs = 10055,
  kWsaEIsConn = 10056,
  kWsaENotConn = 10057,
  kWsaEShutdown = 10058,
  kWsaETooManyRefs = 10059,
  kWsaETimedOut = 10060,
  kWsaEConnRefused = 10061,
  kWsaELoop = 10062,
  kWsaENameTooLong = 10063,
  kWsaEHostDown = 10064,
  kWsaEHostUnreach = 10065,
  kWsaENotEmpty = 10066,
  kWsaEUsers = 10068,
  kWsaEDquot = 10069,
  kWsaEStale = 10070,
  kWsaERemote = 10071,
  kWsaSysNotReady = 10091,
  kWsaVerNotSupported = 10092,
  kWsaNotInitialised = 10093,
  kWsaETypeNotFound = 10109,
  kWsaHostNotFound = 11001,
  kWsaTryAgain = 11002,
  kWsaNoRecovery = 11003,
  kWsaNoData = 11004,
};

// The Winsock number for an errno value of a socket call. Values without a
// Winsock counterpart map to kWsaEInval.
uint32_t WinsockErrorFromErrno(int error);
// The Winsock number for a getaddrinfo result (EAI_...); EAI_SYSTEM maps errno.
uint32_t WinsockErrorFromGai(int gai_error, int error);

}  // namespace platform
