/*
 * The fixed status words, captions and message formats shown for a port; the %s and %x places are
 * filled with the port name and an error code in hexadecimal.
 */
#pragma once
// The texts a port session shows: status words, captions and messages.

namespace ports::texts {

inline constexpr char kStatusClosed[] = "Closed";
inline constexpr char kStatusConnecting[] = "Connecting...";
inline constexpr char kStatusOpen[] = "Open";

inline constexpr char kErrorCaption[] = "Error";
inline constexpr char kNoComObject[] = "Unable to obtain COM Object pointer";
// %s takes the port name; the thread adds the driver's reason on a new line in parentheses when
// there is one.
inline constexpr char kErrorCreatingPort[] = "Error creating virtual port \"%s\".";
inline constexpr char kUnableToOpenPort[] =
    "Unable to open virtual port \"%s\".\nEnsure that the server is powered on and is on line.";
inline constexpr char kErrorProcessingData[] =
    "Error (%x) processing data received from remote device";
// The error code comes first and the port name second, so arguments must be given in that order.
inline constexpr char kErrorCommunicating[] =
    "Error (%x) communicating with remote server.\nVirtual port \"%s\" closed. \nBefore attempting "
    "to use this port again, \nbe sure to have your application 'Close' then re-open it.";

}  // namespace ports::texts
