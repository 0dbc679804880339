#pragma once
// Result codes of the SNMP manager layer (0 is success). Callers report them
// as the second, SNMP-category pair of ReportError.

#include <cstdint>

namespace snmpmgr {

enum ResultCode : int {
  kSnmpOk = 0,
  kNoStatusWindow = 3075,      // no wait, or the library session or translate mode failed
  kVarBindListFailed = 3076,
  kEntityFailed = 3079,        // the address is no entity, or its time-out was refused
  kNoContext = 3080,           // no community for GetNext or Set
  kPduFailed = 3081,
  kSendFailed = 3088,
  kReceiveFailed = 3089,
  kPduDataFailed = 3090,
  kNotAResponse = 3091,
  kVarBindCountDiffers = 3093,
  kNoReply = 3094,             // no answer after every attempt
  kWrongSyntax = 3152,         // a getter of another syntax than the value's
  kBufferTooSmall = 3153,      // or the value is missing
  kVarBindUnreadable = 3154,
  kEmptyRequest = 3155,        // no varbinds or no device address
  kTooBig = 3156,              // the agent's error statuses 1 to 5 ...
  kNoSuchName = 3157,
  kBadValue = 3158,
  kReadOnly = 3159,
  kGenErr = 3160,              // ... end here; higher statuses pass as they are
  kCancelled = 3161,
  kTrapTooLong = 3162,
  kBadAddressPart = 3329,      // longer than 15 characters or a part not 0-255
  kBadMemberIndex = 3332,      // or a group in the failed state
  kBadAddressDots = 3333,      // not exactly three dots
  kBadHexText = 3334,
};

// Codes of the configuration files.
inline constexpr int kFileWriteFailed = 99;
inline constexpr int kFileBadEntry = 7;  // an unknown marker, or a value that does not parse

}  // namespace snmpmgr
