#pragma once
// Two ttys joined by socat, as a null-modem cable between two serial ports:
// what one end writes the other reads. The component opens one end as a
// real serial port with QSerialPort.

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QThread>

namespace commlink::testing {

class PtyPair {
 public:
  PtyPair() {
    a_ = dir_.path() + QStringLiteral("/a");
    b_ = dir_.path() + QStringLiteral("/b");
    socat_.start(QStringLiteral("socat"), {QStringLiteral("pty,raw,echo=0,link=") + a_,
                                           QStringLiteral("pty,raw,echo=0,link=") + b_});
    if (!socat_.waitForStarted(5000)) return;
    for (int i = 0; i < 100 && !(QFileInfo::exists(a_) && QFileInfo::exists(b_)); ++i)
      QThread::msleep(50);
  }
  ~PtyPair() {
    socat_.terminate();
    if (!socat_.waitForFinished(3000)) socat_.kill();
    socat_.waitForFinished(3000);
  }

  bool ok() const { return QFileInfo::exists(a_) && QFileInfo::exists(b_); }
  // The end the component opens, and the end of the device side.
  const QString& pc_end() const { return a_; }
  const QString& device_end() const { return b_; }

 private:
  QTemporaryDir dir_;
  QString a_, b_;
  QProcess socat_;
};

}  // namespace commlink::testing
