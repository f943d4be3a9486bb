#pragma once
// The connection dialog of the communication component (windows layer): the
// list of connections to choose from or to edit, the form for one
// connection, and the device selection on an open connection. The windows
// read and show; reading, checking and writing the list, the connection test
// and the device search are the component's (commlink/connection_file.h,
// commlink/requests.h).

#include <QDialog>
#include <QList>
#include <QString>

#include "commlink/connection_dialog.h"
#include "commlink/connection_file.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTreeWidget;

namespace commlink::widgets {

// The list of connections. In choose mode OK returns the highlighted name;
// in edit mode every change is written to the list file at once.
class ConnectionListWindow : public QDialog {
  Q_OBJECT

 public:
  enum class Mode { kChoose, kEdit };
  ConnectionListWindow(Mode mode, QString list_file, bool english, QWidget* parent = nullptr);

  QString chosen_name() const;
  // The list as shown, for tests.
  const QList<Connection>& connections() const { return connections_; }

 private:
  void Load();
  void Fill();
  int CurrentRow() const;
  void AddButton_Click();
  void EditButton_Click();
  void DeleteButton_Click();
  void TestButton_Click();
  // Writes `list`; shows the error and keeps the old list when that fails.
  bool Save(const QList<Connection>& list);

  const Mode mode_;
  const QString list_file_;
  const bool english_;
  QList<Connection> connections_;
  QTreeWidget* ListConnections = nullptr;
  QLabel* LabelStatus = nullptr;
  QPushButton* EditButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* TestButton = nullptr;
};

// The form for one connection.
class ConnectionEditWindow : public QDialog {
  Q_OBJECT

 public:
  ConnectionEditWindow(const Connection& connection, bool english, QWidget* parent = nullptr);
  // The connection as the fields describe it.
  Connection connection() const;

  void accept() override;

 private:
  void KindCombo_Changed();
  void TestButton_Click();

  const bool english_;
  Connection original_;  // keeps the fields the form does not show
  QComboBox* KindCombo = nullptr;
  QLineEdit* TextAddress = nullptr;
  QSpinBox* PortSpin = nullptr;
  QComboBox* BaudCombo = nullptr;
  QLineEdit* TextName = nullptr;
  QLineEdit* TextPhone = nullptr;
  QLineEdit* TextModemSetup = nullptr;
  QLineEdit* TextDescription = nullptr;
  QLabel* LabelPort = nullptr;
  QLabel* LabelStatus = nullptr;
  QPushButton* TestButton = nullptr;
};

// The devices that answer the device search on the open connection.
class DeviceSelectWindow : public QDialog {
  Q_OBJECT

 public:
  DeviceSelectWindow(ServerApi& server, Handle handle, const QString& caption, bool english,
                     QWidget* parent = nullptr);
  // The highlighted line ("AA:name  [group]"), "" when none.
  QString chosen_device() const;
  // Runs the search and fills the list (also done when the window opens).
  void SearchButton_Click();

  void reject() override;

 private:
  ServerApi& server_;
  const Handle handle_;
  const bool english_;
  bool searching_ = false;
  QListWidget* ListDevices = nullptr;
  QLabel* LabelStatus = nullptr;
  QPushButton* SearchButton = nullptr;
};

// The dialog operations as the command channel calls them.
class WidgetConnectionDialog : public ConnectionDialog {
 public:
  // `config_folder` holds the connection list.
  WidgetConnectionDialog(QString config_folder, bool english, QWidget* parent = nullptr);

  QString ShowConnections() override;
  void EditConnections() override;
  QString SelectDevice(ServerApi& server, Handle handle, const QString& caption) override;

 private:
  QString list_file_;
  bool english_;
  QWidget* parent_;
};

}  // namespace commlink::widgets
