#pragma once
// The receiving end of Collector's local channel (foundation/
// collector_channel.h): one Collector per user listens, and a second start
// as well as Kardo talk to it. Messages are single lines: "activate",
// "select-and-update", and "command-line <text>" from a second start.
// Anything else is logged and ignored; a line longer than
// kMaxChannelMessageBytes, a client that stays silent and a client of
// another user are cut off.

#include <QByteArray>
#include <QLocalServer>
#include <QString>

namespace collector::batch {

class ProgramRunner;

inline constexpr qsizetype kMaxChannelMessageBytes = 64 * 1024;
inline constexpr int kChannelClientTimeoutMs = 2000;

class InstanceChannel {
 public:
  enum class Open {
    kListening,      // this is the one Collector of the user
    kOtherInstance,  // another Collector of the user listens: hand over to it
    kFailed,         // neither; Collector runs without the channel
  };

  explicit InstanceChannel(ProgramRunner& runner);
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // Listens on CollectorServerName(), private to the user. `error` says why
  // it failed.
  Open Listen(QString* error = nullptr);
  QString fullServerName() const { return server_.fullServerName(); }

  // Carries out one message line.
  void Dispatch(const QByteArray& line);

 private:
  void Accept();
  void Note(const QString& text);

  ProgramRunner& runner_;
  QLocalServer server_;
};

// What a later start sends to the Collector that runs: its command line, or
// "activate" when it has none.
QString HandOverMessage(const QString& command_line);

}  // namespace collector::batch
