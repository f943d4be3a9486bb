/*
 * Keeps one data file for the connected device in a temporary folder. Start creates the file
 * through Collector's acquisition code from a start time, Update appends what the device recorded
 * since, and Stop deletes the file. ctx_ binds the settings, log, channel and state_ once, so the
 * header mode set in the constructor holds for every read.
 */
#include "kardo/viewer/online/device_recording.h"

#include <QFile>

#include "collector/acquisition/data_file.h"

namespace kardo::viewer::online {

using namespace Qt::StringLiterals;
namespace acquisition = collector::acquisition;

DeviceRecording::DeviceRecording(foundation::AppSettings& settings, foundation::LogFile& log,
                                 foundation::ECL_Modul& ecl)
    : ctx_{settings, log, ecl, state_} {
  // The file is the device's own: a header that differs from it is taken.
  state_.headerMode = acquisition::kHeaderOverwrite;
}

QString DeviceRecording::path() const {
  return active() ? folder_.filePath(u"online.kdt"_s) : QString();
}

bool DeviceRecording::Start(const QString& address, recorder::DeviceSeconds from) {
  // Stop comes first, so that a restart deletes the previous device's file and forgets its address
  // even when the new start fails.
  Stop();
  if (!folder_.isValid()) return false;
  address_ = acquisition::DeviceAddress(address);
  state_.StartDate = QString::fromStdString(recorder::FormatIsoTime(from));
  return acquisition::CreateDataFile(ctx_, path(), address_);
}

bool DeviceRecording::Update() {
  return active() && acquisition::UpdateDataFile(ctx_, path(), address_);
}

void DeviceRecording::Stop() {
  if (active()) QFile::remove(path());
  // Clearing the address is what makes active() false, and with it path() empty.
  address_.clear();
}

}  // namespace kardo::viewer::online
