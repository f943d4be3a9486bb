#pragma once
// What the chart shows while online: the recent recorder blocks of the
// connected device, read into a data file of their own in a temporary
// folder through the same acquisition path Collector takes (identity header,
// recorder check, fread requests from a start time, then from the last
// record on). Each update reads what the device recorded since, including
// the rest of a block that was still filling.

#include <QString>
#include <QTemporaryDir>

#include "collector/acquisition/acquisition.h"
#include "recorder/device_time.h"

namespace kardo::viewer::online {

class DeviceRecording {
 public:
  // Device requests go through `ecl`; notes and errors of the reads to `log`.
  DeviceRecording(foundation::AppSettings& settings, foundation::LogFile& log,
                  foundation::ECL_Modul& ecl);

  // A new file for the device at `address`, with its blocks from `from` on.
  // False when the link or the device failed, or the file could not be
  // written (the reason went to the user and the log).
  bool Start(const QString& address, recorder::DeviceSeconds from);
  // Reads what the device recorded since the last read. False as Start.
  bool Update();
  // Forgets the device and removes the file.
  void Stop();

  bool active() const { return !address_.isEmpty(); }
  // The data file ("" before Start).
  QString path() const;

 private:
  collector::acquisition::AcquisitionState state_;
  collector::acquisition::AcquisitionContext ctx_;
  QTemporaryDir folder_;
  QString address_;
};

}  // namespace kardo::viewer::online
