#pragma once
// The local channel through which Kardo reaches a running Collector: one
// per-user local socket name that Collector listens on. Kardo sends one line,
// "activate" (bring the window to the front) or "select-and-update" (a device
// selection followed by an update run, Collector's F7). A second Collector
// start finds the first one the same way.

#include <QString>

namespace foundation {

inline constexpr char kCollectorActivate[] = "activate";
inline constexpr char kCollectorSelectAndUpdate[] = "select-and-update";
// How long a sender waits for a running Collector to take the message.
inline constexpr int kCollectorChannelTimeoutMs = 1500;

// The per-user name of Collector's local server. Users and configuration
// folders (MEVANA_CONFIG_DIR) never share it.
QString CollectorServerName();

// Sends one message line to a running Collector. False when none listens or
// it did not take the message in time.
bool SendToCollector(const QString& message, int timeout_ms = kCollectorChannelTimeoutMs);

}  // namespace foundation
