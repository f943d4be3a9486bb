#pragma once
// Dial-up over an AT-command modem: the modem sits on a stream (a serial port, or
// a serial-to-Ethernet server) and is driven with AT commands until it
// reports CONNECT; from then on the stream carries the framed traffic. On
// close the modem is brought back to command mode with "+++" between two
// guard times of silence and hangs up with "ATH".

#include <QString>
#include <atomic>

#include "commlink/stream.h"

namespace commlink {

// Attempts at getting an "OK" to "AT" before the modem counts as absent.
inline constexpr int kModemAttentionTries = 3;
// Time a modem has to answer a command in command mode.
inline constexpr int kModemReplyTimeoutMs = 3000;
// Time from "ATDT" until the far modem must have connected.
inline constexpr int kDialTimeoutMs = 60000;
// Silence before and after "+++"; modems use 1 s by default.
inline constexpr int kEscapeGuardMs = 1100;

enum class DialOutcome {
  kConnected,
  kNoModem,       // no "OK" to "AT", or the set-up command was refused
  kNotConnected,  // BUSY, NO CARRIER, NO ANSWER, NO DIALTONE, ERROR or no result in time
  kAborted,
};

// Dials `number` (its blanks and line breaks removed). `detail` gets the
// modem's answer or what was missing, in the given language.
DialOutcome Dial(Stream& stream, const QString& setup, const QString& number,
                 const std::atomic<bool>& abort, bool english, QString& detail);

// Leaves the data mode (when still `online`) and hangs up. Does nothing
// more than try; a modem that lost the carrier is in command mode already.
void HangUp(Stream& stream, bool online);

}  // namespace commlink
