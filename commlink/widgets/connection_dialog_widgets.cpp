/*
 * Builds the component's Qt windows: a list that either lets the user pick a connection or edits
 * the list file, a form for one connection, and a list of the devices found on an open handle.
 * WidgetConnectionDialog creates each window as a modal dialog on demand and returns the chosen
 * name or device, or an empty string when the user cancels. The list window keeps its own copy of
 * the connections and replaces it only after the file has been written, so the view and the file
 * agree. Tests and searches block the GUI thread: a BusyScope disables the window, and
 * ProcessEvents keeps non-input events flowing.
 */
#include "commlink/widgets/connection_dialog_widgets.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "commlink/requests.h"
#include "commlink/text.h"

namespace commlink::widgets {

using namespace Qt::StringLiterals;

namespace {

// Each caption is a German and English pair, and Tr picks one by the language flag that the caller
// passes down.
constexpr Text kChooseCaption{"Verbindung wählen", "Select Connection"};
constexpr Text kEditCaption{"Verbindungen bearbeiten", "Edit Connections"};
constexpr Text kConnectionCaption{"Verbindung", "Connection"};
constexpr Text kName{"Name", "Name"};
constexpr Text kKind{"Art", "Kind"};
constexpr Text kAddress{"Adresse", "Address"};
constexpr Text kPhone{"Telefonnummer", "Phone number"};
constexpr Text kDescription{"Beschreibung", "Description"};
constexpr Text kTcp{"TCP (Netzwerk)", "TCP (network)"};
constexpr Text kSerial{"Seriell", "Serial"};
constexpr Text kDialUp{"Wählverbindung", "Dial-up"};
constexpr Text kHost{"Host", "Host"};
constexpr Text kDevice{"Schnittstelle", "Serial device"};
constexpr Text kPort{"Port", "Port"};
constexpr Text kBaud{"Baudrate", "Baud rate"};
// The empty baud entry becomes baud 0 in the connection (see ConnectionEditWindow::connection).
constexpr Text kBaudHint{"leer: schnelle Verbindung", "empty: fast link"};
constexpr Text kModemSetup{"Modem-Einstellbefehl", "Modem set-up command"};
constexpr Text kAdd{"&Hinzufügen ...", "&Add ..."};
constexpr Text kEdit{"Ä&ndern ...", "&Edit ..."};
constexpr Text kDelete{"&Löschen", "&Delete"};
constexpr Text kTest{"&Testen", "&Test"};
constexpr Text kTesting{"Verbindung wird getestet ...", "Testing the connection ..."};
constexpr Text kSearch{"&Suchen", "&Search"};
constexpr Text kSearching{"Suchen ...", "Searching ..."};
constexpr Text kNoDeviceFound{"Kein Gerät gefunden", "No device found"};
constexpr Text kDevicesFound{"Geräte gefunden: ", "Devices found: "};
constexpr Text kOk{"OK", "OK"};
constexpr Text kCancel{"Abbrechen", "Cancel"};
constexpr Text kClose{"Schließen", "Close"};
constexpr Text kDeleteQuestion{"Verbindung \"%1\" löschen?", "Delete connection \"%1\"?"};
constexpr Text kNoList{"Noch keine Verbindungsliste: ", "No connection list yet: "};

// These rates follow an empty first entry in the editable baud combo, and any other number can
// still be typed.
const int kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

// Controls carry their names, so that tests and accessibility tools find them.
template <class Widget>
Widget* Named(Widget* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

// Both list modes use this. with_cancel gives OK plus Cancel; otherwise there is a single Close
// button, which still accepts the dialog.
QDialogButtonBox* Buttons(QDialog* dialog, bool english, bool with_cancel) {
  auto* box = new QDialogButtonBox(dialog);
  box->addButton(Tr(with_cancel ? kOk : kClose, english), QDialogButtonBox::AcceptRole);
  if (with_cancel) box->addButton(Tr(kCancel, english), QDialogButtonBox::RejectRole);
  QObject::connect(box, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
  QObject::connect(box, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  return box;
}

QString KindText(const Connection& c, bool english) {
  // Dial-up is checked first, so it takes precedence over the transport kind in the list.
  if (c.dial_up()) return Tr(kDialUp, english);
  return Tr(c.kind == LinkKind::kTcp ? kTcp : kSerial, english);
}

// Example: a TCP entry for host h, port 4001 and baud 9600 shows as "h:4001  (9600 Bd)". A serial
// entry with baud 0 shows only its device path.
QString AddressText(const Connection& c) {
  QString text = c.address;
  if (c.kind == LinkKind::kTcp) text += u':' + QString::number(c.port);
  if (c.baud > 0) text += u"  ("_s + QString::number(c.baud) + u" Bd)"_s;
  return text;
}

// Keeps the window from taking clicks while a request runs.
class BusyScope {
 public:
  // The override cursor stacks, so each construction must be matched by the destructor's restore.
  // As a scope object it also restores the cursor and re-enables the window if the request throws.
  explicit BusyScope(QWidget* window) : window_(window) {
    window_->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
  }
  ~BusyScope() {
    QApplication::restoreOverrideCursor();
    window_->setEnabled(true);
  }

 private:
  QWidget* window_;
};

void ProcessEvents() {
  // Paints and timers run during a blocking test or search, but user input is held back, so clicks
  // cannot start a second request.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

// ---------------------------------------------------------------------------

ConnectionListWindow::ConnectionListWindow(Mode mode, QString list_file, bool english,
                                           QWidget* parent)
    : QDialog(parent), mode_(mode), list_file_(std::move(list_file)), english_(english) {
  setWindowTitle(Tr(mode == Mode::kChoose ? kChooseCaption : kEditCaption, english));
  ListConnections = Named(new QTreeWidget(this), "ListConnections");
  ListConnections->setRootIsDecorated(false);
  ListConnections->setHeaderLabels({Tr(kName, english), Tr(kKind, english), Tr(kAddress, english),
                                    Tr(kPhone, english), Tr(kDescription, english)});
  ListConnections->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
  LabelStatus = Named(new QLabel(this), "LabelStatus");
  LabelStatus->setWordWrap(true);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListConnections);
  // The mode decides whether the edit buttons exist, what a double-click does (open the editor or
  // accept the choice) and whether there is a Cancel button.
  if (mode == Mode::kEdit) {
    auto* row = new QHBoxLayout;
    auto* add = Named(new QPushButton(Tr(kAdd, english), this), "AddButton");
    EditButton = Named(new QPushButton(Tr(kEdit, english), this), "EditButton");
    DeleteButton = Named(new QPushButton(Tr(kDelete, english), this), "DeleteButton");
    TestButton = Named(new QPushButton(Tr(kTest, english), this), "TestButton");
    for (QPushButton* b : {add, EditButton, DeleteButton, TestButton})
      row->addWidget(b);
    row->addStretch();
    layout->addLayout(row);
    connect(add, &QPushButton::clicked, this, &ConnectionListWindow::AddButton_Click);
    connect(EditButton, &QPushButton::clicked, this, &ConnectionListWindow::EditButton_Click);
    connect(DeleteButton, &QPushButton::clicked, this, &ConnectionListWindow::DeleteButton_Click);
    connect(TestButton, &QPushButton::clicked, this, &ConnectionListWindow::TestButton_Click);
    connect(ListConnections, &QTreeWidget::itemDoubleClicked, this,
            &ConnectionListWindow::EditButton_Click);
  } else {
    connect(ListConnections, &QTreeWidget::itemDoubleClicked, this, &QDialog::accept);
  }
  layout->addWidget(LabelStatus);
  layout->addWidget(Buttons(this, english, mode == Mode::kChoose));
  resize(720, 360);
  // Load comes last because it fills the tree and the status label, which must both exist by then.
  Load();
}

void ConnectionListWindow::Load() {
  const ConnectionFile file = ReadConnectionFile(list_file_, english_);
  connections_ = file.connections;
  // Warnings from reading the file and the note about a missing file share the status label, one
  // per line.
  QStringList notes = file.warnings;
  if (!file.exists) notes << Tr(kNoList, english_) + list_file_;
  LabelStatus->setText(notes.join(u'\n'));
  Fill();
}

void ConnectionListWindow::Fill() {
  // The highlighted row is remembered before clearing, so after a save or a reload the same
  // position stays selected, clamped to the new length. Example: deleting row 4 of five selects
  // row 3, and with no current item (-1) row 0 is selected.
  const int row = CurrentRow();
  ListConnections->clear();
  for (const Connection& c : connections_) {
    ListConnections->addTopLevelItem(new QTreeWidgetItem(
        {c.name, KindText(c, english_), AddressText(c), c.phone, c.description}));
  }
  if (!connections_.isEmpty()) {
    ListConnections->setCurrentItem(
        ListConnections->topLevelItem(std::clamp(row, 0, int(connections_.size()) - 1)));
  }
}

int ConnectionListWindow::CurrentRow() const {
  QTreeWidgetItem* item = ListConnections->currentItem();
  return item ? ListConnections->indexOfTopLevelItem(item) : -1;
}

QString ConnectionListWindow::chosen_name() const {
  const int row = CurrentRow();
  // Empty when nothing is highlighted, which the caller receives as no choice.
  return row >= 0 && row < connections_.size() ? connections_[row].name : QString();
}

bool ConnectionListWindow::Save(const QList<Connection>& list) {
  // An empty error string means the write succeeded. Only then does the new list replace
  // connections_ and the tree get refilled.
  const QString error = WriteConnectionFile(list_file_, list, english_);
  if (!error.isEmpty()) {
    LabelStatus->setText(error);
    return false;
  }
  connections_ = list;
  LabelStatus->clear();
  Fill();
  return true;
}

void ConnectionListWindow::AddButton_Click() {
  // A new entry starts with the loopback address and port 4001 filled in. Nothing is saved unless
  // the user accepts the form and the write succeeds.
  Connection fresh;
  fresh.address = u"127.0.0.1"_s;
  fresh.port = 4001;
  ConnectionEditWindow editor(fresh, english_, this);
  if (editor.exec() != QDialog::Accepted) return;
  QList<Connection> list = connections_;
  list << editor.connection();
  // The new entry is appended, so the last row is selected once the file has been written. Fill
  // alone would have kept the old row selected.
  if (Save(list))
    ListConnections->setCurrentItem(ListConnections->topLevelItem(int(list.size()) - 1));
}

void ConnectionListWindow::EditButton_Click() {
  const int row = CurrentRow();
  if (row < 0) return;
  // The editor works on a copy, and a double-click in edit mode also comes here. The list changes
  // only if the form is accepted and Save succeeds.
  ConnectionEditWindow editor(connections_[row], english_, this);
  if (editor.exec() != QDialog::Accepted) return;
  QList<Connection> list = connections_;
  list[row] = editor.connection();
  Save(list);
}

void ConnectionListWindow::DeleteButton_Click() {
  const int row = CurrentRow();
  if (row < 0) return;
  // Nothing is removed unless the user answers Yes.
  if (QMessageBox::question(this, windowTitle(),
                            Tr(kDeleteQuestion, english_).arg(connections_[row].name)) !=
      QMessageBox::Yes) {
    return;
  }
  QList<Connection> list = connections_;
  list.removeAt(row);
  Save(list);
}

void ConnectionListWindow::TestButton_Click() {
  const int row = CurrentRow();
  if (row < 0) return;
  // The status text is set before BusyScope disables the window, and the test's message replaces
  // it once TestConnection returns.
  LabelStatus->setText(Tr(kTesting, english_));
  const BusyScope busy(this);
  LabelStatus->setText(TestConnection(connections_[row], english_, ProcessEvents).message);
}

// ---------------------------------------------------------------------------

ConnectionEditWindow::ConnectionEditWindow(const Connection& connection, bool english,
                                           QWidget* parent)
    : QDialog(parent), english_(english), original_(connection) {
  setWindowTitle(Tr(kConnectionCaption, english));
  KindCombo = Named(new QComboBox(this), "KindCombo");
  KindCombo->addItem(Tr(kTcp, english));
  KindCombo->addItem(Tr(kSerial, english));
  TextAddress = Named(new QLineEdit(connection.address, this), "TextAddress");
  PortSpin = Named(new QSpinBox(this), "PortSpin");
  PortSpin->setRange(1, 65535);
  // The spin box starts at 1, so a stored port 0 shows as 1. connection() writes 0 back for serial
  // anyway.
  PortSpin->setValue(std::max(connection.port, 1));
  BaudCombo = Named(new QComboBox(this), "BaudCombo");
  BaudCombo->setEditable(true);
  // The empty first entry stands for baud 0. On an editable combo, setCurrentText also shows a
  // rate that is not in the list.
  BaudCombo->addItem(QString());
  for (const int baud : kBaudRates)
    BaudCombo->addItem(QString::number(baud));
  BaudCombo->setCurrentText(connection.baud > 0 ? QString::number(connection.baud) : QString());
  BaudCombo->setToolTip(Tr(kBaudHint, english));
  TextName = Named(new QLineEdit(connection.name, this), "TextName");
  TextPhone = Named(new QLineEdit(connection.phone, this), "TextPhone");
  TextModemSetup = Named(new QLineEdit(connection.modem_setup, this), "TextModemSetup");
  TextDescription = Named(new QLineEdit(connection.description, this), "TextDescription");
  LabelStatus = Named(new QLabel(this), "LabelStatus");
  LabelStatus->setWordWrap(true);
  LabelPort = new QLabel(Tr(kPort, english), this);

  auto* form = new QFormLayout;
  form->addRow(Tr(kName, english), TextName);
  form->addRow(Tr(kKind, english), KindCombo);
  form->addRow(Tr(kAddress, english), TextAddress);
  form->addRow(LabelPort, PortSpin);
  form->addRow(Tr(kBaud, english), BaudCombo);
  form->addRow(Tr(kPhone, english), TextPhone);
  form->addRow(Tr(kModemSetup, english), TextModemSetup);
  form->addRow(Tr(kDescription, english), TextDescription);
  TestButton = new QPushButton(Tr(kTest, english), this);
  QDialogButtonBox* box = Buttons(this, english, true);
  box->addButton(TestButton, QDialogButtonBox::ActionRole);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(LabelStatus);
  layout->addWidget(box);

  // Index 0 is TCP and index 1 is serial, in the order the items were added. KindCombo_Changed is
  // called by hand before the signal is connected, so the starting kind also sets the port field's
  // state.
  KindCombo->setCurrentIndex(connection.kind == LinkKind::kTcp ? 0 : 1);
  KindCombo_Changed();
  connect(KindCombo, &QComboBox::currentIndexChanged, this,
          &ConnectionEditWindow::KindCombo_Changed);
  connect(TestButton, &QPushButton::clicked, this, &ConnectionEditWindow::TestButton_Click);
  resize(460, sizeHint().height());
}

Connection ConnectionEditWindow::connection() const {
  Connection c = original_;
  c.kind = KindCombo->currentIndex() == 0 ? LinkKind::kTcp : LinkKind::kSerial;
  c.address = TextAddress->text().trimmed();
  // Serial connections get port 0, so switching the kind does not leave a stale port behind.
  c.port = c.kind == LinkKind::kTcp ? PortSpin->value() : 0;
  // ok starts true because toInt is skipped for an empty entry. Text such as "96x" or a negative
  // number ends up as -1.
  bool ok = true;
  const QString baud = BaudCombo->currentText().trimmed();
  c.baud = baud.isEmpty() ? 0 : baud.toInt(&ok);
  if (!ok || c.baud < 0) c.baud = -1;  // refused by ConnectionProblem
  c.name = TextName->text().trimmed();
  c.phone = TextPhone->text().trimmed();
  c.modem_setup = TextModemSetup->text().trimmed();
  c.description = TextDescription->text().trimmed();
  return c;
}

void ConnectionEditWindow::accept() {
  // OK keeps the dialog open and shows the problem until ConnectionProblem has nothing left to
  // object to, so exec only ever accepts a checked connection.
  const QString problem = ConnectionProblem(connection(), english_);
  if (!problem.isEmpty()) {
    LabelStatus->setText(problem);
    return;
  }
  QDialog::accept();
}

void ConnectionEditWindow::KindCombo_Changed() {
  const bool tcp = KindCombo->currentIndex() == 0;
  LabelPort->setEnabled(tcp);
  PortSpin->setEnabled(tcp);
  // Only the placeholder changes; the address the user typed is kept when the kind is switched.
  TextAddress->setPlaceholderText(tcp ? Tr(kHost, english_) : Tr(kDevice, english_));
}

void ConnectionEditWindow::TestButton_Click() {
  const Connection c = connection();
  // This is the same check that accept makes, so a test never runs on a connection that could not
  // be saved.
  const QString problem = ConnectionProblem(c, english_);
  if (!problem.isEmpty()) {
    LabelStatus->setText(problem);
    return;
  }
  LabelStatus->setText(Tr(kTesting, english_));
  const BusyScope busy(this);
  LabelStatus->setText(TestConnection(c, english_, ProcessEvents).message);
}

// ---------------------------------------------------------------------------

DeviceSelectWindow::DeviceSelectWindow(ServerApi& server, Handle handle, const QString& caption,
                                       bool english, QWidget* parent)
    : QDialog(parent), server_(server), handle_(handle), english_(english) {
  setWindowTitle(caption);
  ListDevices = Named(new QListWidget(this), "ListDevices");
  // A fixed-width font keeps the device lines aligned.
  ListDevices->setFont(QFont(u"Monospace"_s));
  LabelStatus = Named(new QLabel(this), "LabelStatus");
  SearchButton = Named(new QPushButton(Tr(kSearch, english), this), "SearchButton");
  QDialogButtonBox* box = Buttons(this, english, true);
  box->addButton(SearchButton, QDialogButtonBox::ActionRole);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(ListDevices);
  layout->addWidget(LabelStatus);
  layout->addWidget(box);
  connect(SearchButton, &QPushButton::clicked, this, &DeviceSelectWindow::SearchButton_Click);
  connect(ListDevices, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
  resize(420, 320);
  // A zero-length timer defers the first search, so the window can appear and enter exec before
  // the blocking search starts.
  QTimer::singleShot(0, this, &DeviceSelectWindow::SearchButton_Click);
}

QString DeviceSelectWindow::chosen_device() const {
  const QListWidgetItem* item = ListDevices->currentItem();
  return item ? item->text() : QString();
}

void DeviceSelectWindow::SearchButton_Click() {
  // searching_ keeps this from running again while ProcessEvents is delivering events during the
  // search, and reject checks it too.
  if (searching_) return;
  searching_ = true;
  ListDevices->clear();
  LabelStatus->setText(Tr(kSearching, english_));
  DeviceSearch search;
  {
    // The inner scope ends BusyScope before the results are shown, which re-enables the window and
    // restores the cursor.
    const BusyScope busy(this);
    search = SearchDevices(server_, handle_, ProcessEvents);
  }
  searching_ = false;
  ListDevices->addItems(search.devices);
  // The first device is highlighted, so OK works without a click.
  if (ListDevices->count() > 0) ListDevices->setCurrentRow(0);
  // An error message takes precedence over the counts, even when some devices were found.
  if (!search.error.isEmpty()) {
    LabelStatus->setText(search.error);
  } else if (search.devices.isEmpty()) {
    LabelStatus->setText(Tr(kNoDeviceFound, english_));
  } else {
    LabelStatus->setText(Tr(kDevicesFound, english_) + QString::number(search.devices.size()));
  }
}

void DeviceSelectWindow::reject() {
  // Closing is refused while a search is running, because SearchDevices still returns into this
  // window.
  if (!searching_) QDialog::reject();
}

// ---------------------------------------------------------------------------

WidgetConnectionDialog::WidgetConnectionDialog(QString config_folder, bool english, QWidget* parent)
    : list_file_(ConnectionFilePath(config_folder)), english_(english), parent_(parent) {}

QString WidgetConnectionDialog::ShowConnections() {
  ConnectionListWindow window(ConnectionListWindow::Mode::kChoose, list_file_, english_, parent_);
  // Empty when the user cancels or nothing is highlighted.
  return window.exec() == QDialog::Accepted ? window.chosen_name() : QString();
}

void WidgetConnectionDialog::EditConnections() {
  ConnectionListWindow window(ConnectionListWindow::Mode::kEdit, list_file_, english_, parent_);
  // Edit mode writes each change at once, so the result of exec does not matter.
  window.exec();
}

QString WidgetConnectionDialog::SelectDevice(ServerApi& server, Handle handle,
                                             const QString& caption) {
  DeviceSelectWindow window(server, handle, caption, english_, parent_);
  // Empty when the user cancels or no device is highlighted.
  return window.exec() == QDialog::Accepted ? window.chosen_device() : QString();
}

}  // namespace commlink::widgets
