#pragma once
// The local channel through which Kardo reaches a running Collector: one
// per-user local socket that Collector listens on. Kardo sends one line,
// "activate" (bring the window to the front) or "select-and-update" (a device
// selection followed by an update run, Collector's F7). A second Collector
// start finds the first one the same way and hands it its command line as
// "command-line " followed by the text.
//
// Only the user who runs Collector can reach it: the socket lives in the
// user's private runtime folder, is created for its owner only, and both
// ends check that the process on the other end runs as the same user.

#include <QString>

namespace foundation {

inline constexpr char kCollectorActivate[] = "activate";
inline constexpr char kCollectorSelectAndUpdate[] = "select-and-update";
// Followed by a blank and the command line of a second start.
inline constexpr char kCollectorCommandLine[] = "command-line";
// How long a sender waits for a running Collector to take the message.
inline constexpr int kCollectorChannelTimeoutMs = 1500;

// The per-user name of Collector's local server. Users and configuration
// folders (MEVANA_CONFIG_DIR) never share it.
QString CollectorServerName();

// Whether the process on the other end of the connected local socket
// `descriptor` runs as the same user as this one. True where the system
// cannot tell (the socket's access rights are the guard there).
bool PeerIsSameUser(qintptr descriptor);

// Sends one message line to a running Collector. False when none listens, it
// runs as another user, or it did not take the message in time.
bool SendToCollector(const QString& message, int timeout_ms = kCollectorChannelTimeoutMs);

}  // namespace foundation
