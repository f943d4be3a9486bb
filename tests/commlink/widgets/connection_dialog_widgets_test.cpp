// The connection dialog's windows: that they show the list, hand the form's
// fields to the component, write each change and search the devices. The
// user's part is played through the controls, with modal windows answered
// as they open.

#include "commlink/widgets/connection_dialog_widgets.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include "commlink/server.h"
#include "devsim/server/server_thread.h"

namespace commlink::widgets {
namespace {

using namespace Qt::StringLiterals;

template <class Widget>
Widget* Find(QWidget* window, const char* name) {
  // Looks a child up by object name. A missing child fails the test with that name but still
  // returns null to the caller.
  auto* w = window->findChild<Widget*>(QString::fromLatin1(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// Runs `answer` on the next modal window that opens.
template <class Window>
void WhenModalOpens(std::function<void(Window*)> answer) {
  // A zero-delay timer fires only once the event loop runs, which happens inside the modal window
  // that the following click opens. The call must therefore come before that click.
  QTimer::singleShot(0, [answer] {
    auto* window = qobject_cast<Window*>(QApplication::activeModalWidget());
    // ASSERT only returns from this lambda, so answer is skipped when no window of that type is
    // modal.
    ASSERT_NE(window, nullptr);
    answer(window);
  });
}

class ConnectionWindows : public ::testing::Test {
 protected:
  ConnectionWindows() {
    Connection a;
    a.address = u"127.0.0.1"_s;
    a.port = 4001;
    a.name = u"Nord"_s;
    Connection b;
    // The serial entry carries a phone number and an extra field the form never shows; later tests
    // check that both survive.
    b.kind = LinkKind::kSerial;
    b.address = u"/dev/ttyS1"_s;
    b.name = u"Süd"_s;
    b.phone = u"0301234"_s;
    b.extra_fields = {u"kept"_s};
    EXPECT_EQ(WriteConnectionFile(path_, {a, b}, true), QString());
  }

  QStringList NamesInFile() const {
    QStringList names;
    for (const Connection& c : ReadConnectionFile(path_).connections)
      names << c.name;
    return names;
  }

  QTemporaryDir dir_;
  // Depends on dir_ being declared and built before it.
  QString path_ = ConnectionFilePath(dir_.path());
};

TEST_F(ConnectionWindows, ChooseShowsTheListAndReturnsTheHighlightedName) {
  ConnectionListWindow window(ConnectionListWindow::Mode::kChoose, path_, true);
  auto* list = Find<QTreeWidget>(&window, "ListConnections");
  ASSERT_EQ(list->topLevelItemCount(), 2);
  EXPECT_EQ(list->topLevelItem(1)->text(0), u"Süd"_s);
  // Column 3 shows the phone number.
  EXPECT_EQ(list->topLevelItem(1)->text(3), u"0301234"_s);
  list->setCurrentItem(list->topLevelItem(1));
  EXPECT_EQ(window.chosen_name(), u"Süd"_s);
  // Choose mode has no button for adding entries.
  EXPECT_EQ(window.findChild<QPushButton*>(u"AddButton"_s), nullptr);
}

TEST_F(ConnectionWindows, EditorRefusesUnusableEntriesAndKeepsHiddenFields) {
  Connection serial = ReadConnectionFile(path_).connections[1];
  ConnectionEditWindow editor(serial, true);
  Find<QLineEdit>(&editor, "TextName")->setText(u"  "_s);
  // A blank name stops accept() from ending the dialog with Accepted, and the status label gives
  // the reason.
  editor.accept();
  EXPECT_NE(editor.result(), QDialog::Accepted);
  EXPECT_FALSE(Find<QLabel>(&editor, "LabelStatus")->text().isEmpty());

  // The spaces around the name are trimmed away when the entry is built.
  Find<QLineEdit>(&editor, "TextName")->setText(u" Süd 2 "_s);
  Find<QComboBox>(&editor, "BaudCombo")->setCurrentText(u"19200"_s);
  editor.accept();
  EXPECT_EQ(editor.result(), QDialog::Accepted);
  const Connection c = editor.connection();
  EXPECT_EQ(c.name, u"Süd 2"_s);
  EXPECT_EQ(c.kind, LinkKind::kSerial);
  EXPECT_EQ(c.baud, 19200);
  EXPECT_EQ(c.phone, u"0301234"_s);
  // The entry given to the editor keeps its hidden fields, and the fields the form does not show
  // are kept in connection().
  EXPECT_EQ(c.extra_fields, QStringList{u"kept"_s});

  Find<QComboBox>(&editor, "BaudCombo")->setCurrentText(u"fast"_s);
  // A baud rate that is not a number is only reported by ConnectionProblem.
  EXPECT_FALSE(ConnectionProblem(editor.connection(), true).isEmpty());
}

TEST_F(ConnectionWindows, EditModeWritesEveryChangeAndRefusesATwinName) {
  ConnectionListWindow window(ConnectionListWindow::Mode::kEdit, path_, true);
  WhenModalOpens<ConnectionEditWindow>([](ConnectionEditWindow* editor) {
    Find<QLineEdit>(editor, "TextName")->setText(u"West"_s);
    Find<QLineEdit>(editor, "TextAddress")->setText(u"10.0.0.9"_s);
    editor->accept();
  });
  Find<QPushButton>(&window, "AddButton")->click();
  // The list file is written as soon as the editor is accepted, with no separate save step.
  EXPECT_EQ(NamesInFile(), (QStringList{u"Nord"_s, u"Süd"_s, u"West"_s}));

  // A second "nord": the list file stays as it was and the window says why.
  WhenModalOpens<ConnectionEditWindow>([](ConnectionEditWindow* editor) {
    // Differs from "Nord" only in case, which is enough to be refused as the same name.
    Find<QLineEdit>(editor, "TextName")->setText(u"NORD"_s);
    editor->accept();
  });
  Find<QPushButton>(&window, "AddButton")->click();
  EXPECT_EQ(NamesInFile(), (QStringList{u"Nord"_s, u"Süd"_s, u"West"_s}));
  EXPECT_TRUE(Find<QLabel>(&window, "LabelStatus")->text().contains(u"NORD"_s));

  auto* list = Find<QTreeWidget>(&window, "ListConnections");
  list->setCurrentItem(list->topLevelItem(0));
  // Deleting asks for confirmation; the box is answered with Yes.
  WhenModalOpens<QMessageBox>([](QMessageBox* box) { box->button(QMessageBox::Yes)->click(); });
  Find<QPushButton>(&window, "DeleteButton")->click();
  // "Nord" is gone, so entry 0 in the file is now "Süd", the entry that holds the extra field.
  EXPECT_EQ(NamesInFile(), (QStringList{u"Süd"_s, u"West"_s}));
  // The fields the form does not show survive the rewrite.
  EXPECT_EQ(ReadConnectionFile(path_).connections[0].extra_fields, QStringList{u"kept"_s});
}

TEST(DeviceSelectWindow, ListsTheDevicesThatAnswer) {
  devsim::server::ServerThread sim;
  devsim::server::ServerOptions options;
  // Two simulated devices in group G1; their names come back in the device list below.
  options.devices = {"AA:name=Nord,grp=G1,days=0.1", "AB:name=Sued,grp=G1,days=0.1"};
  std::string error;
  ASSERT_TRUE(sim.Start(options, &error)) << error;
  QTemporaryDir dir;
  Server server(dir.path());
  Connection c;
  c.address = u"127.0.0.1"_s;
  c.port = sim.port();
  c.name = u"Sim"_s;
  const OpenResult opened = server.OpenConnection(c);
  ASSERT_TRUE(opened.ok());

  DeviceSelectWindow window(server, opened.handle, u"Select Device"_s, true);
  // Runs the search directly instead of clicking, so the list is filled before the checks below.
  window.SearchButton_Click();
  auto* list = Find<QListWidget>(&window, "ListDevices");
  ASSERT_EQ(list->count(), 2);
  EXPECT_EQ(list->item(1)->text(), u"AB:Sued  [G1]"_s);
  // With no row picked, the first device found counts as the chosen one.
  EXPECT_EQ(window.chosen_device(), u"AA:Nord  [G1]"_s);
  EXPECT_EQ(Find<QLabel>(&window, "LabelStatus")->text(), u"Devices found: 2"_s);
}

}  // namespace
}  // namespace commlink::widgets
