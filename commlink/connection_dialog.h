#pragma once
// The connection dialog's operations as the programs call them. The windows
// layer implements them with Qt Widgets (commlink/widgets); the command
// channel only sees this interface, so that it stays headless and tests can
// answer in the dialog's place. A fresh instance is made for every use.

#include <QString>

#include "commlink/server_api.h"

namespace commlink {

class ConnectionDialog {
 public:
  virtual ~ConnectionDialog() = default;
  // The chosen connection name; empty when cancelled.
  virtual QString ShowConnections() = 0;
  // Lets the user add, change, delete and test the connections of the list.
  virtual void EditConnections() = 0;
  // Searches the devices on the open connection and lets the user pick one.
  // The chosen line ("AA:name  [group]"), whose part before the first colon
  // is the address; empty when cancelled.
  virtual QString SelectDevice(ServerApi& server, Handle handle, const QString& caption) = 0;
};

}  // namespace commlink
