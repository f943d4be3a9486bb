#pragma once
// An AT-command modem in front of the simulated devices' serial line, so that
// dial-up connections are exercised for real: the PC talks AT commands to it
// until a dial connects, then the line carries framed traffic until the
// escape sequence ("+++" between two guard times of silence) and "ATH", or
// until the carrier is lost.
//
// Command mode understands "AT" lines ended by CR: Z, &F (reset), E0/E1
// (echo, on after reset as on real modems), D/DT/DP<number>, H, O (back
// online), I (identity), and the usual settings (V, Q, X, L, M, &C, &D, &K,
// S<reg>=<value>), which are accepted and ignored. Result codes are verbose:
// CR LF text CR LF.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace devsim {

struct ModemOptions {
  std::vector<std::string> numbers;  // numbers that answer; only their digits count
  int guard_ms = 1000;               // silence around "+++"
  int connect_rate = 9600;           // reported as "CONNECT <rate>"
};

class Modem {
 public:
  explicit Modem(ModemOptions options);

  // Bytes from the PC at `now_ms`. Returns what the modem sends back (echo
  // and result codes); bytes for the far end are appended to `data`.
  std::string Feed(std::string_view bytes, std::int64_t now_ms, std::string& data);
  // Lets time pass: completes an escape sequence after its guard time (the
  // modem answers "OK" and leaves the data mode), or passes on plus signs
  // that turned out to be data. Call it at next_poll_ms().
  std::string Poll(std::int64_t now_ms, std::string& data);
  // When Poll has something to decide, else -1.
  std::int64_t next_poll_ms() const;
  // The far end went away: back to command mode with "NO CARRIER" (empty
  // when there was no connection).
  std::string CarrierLost();

  bool connected() const { return connected_; }
  // Connected and in data mode: data passes through.
  bool online() const { return online_; }

 private:
  std::string Command(std::string_view line);
  static std::string Result(std::string_view code) { return "\r\n" + std::string(code) + "\r\n"; }
  static std::string Digits(std::string_view text);

  ModemOptions options_;
  bool echo_ = true;
  bool connected_ = false;
  bool online_ = false;
  std::string line_;  // command being typed
  // Escape sequence in data mode.
  std::int64_t last_data_ms_ = -1;  // last byte received while online
  int pluses_ = 0;                  // "+" held back so far
  std::int64_t last_plus_ms_ = 0;
};

}  // namespace devsim
