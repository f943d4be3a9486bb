// The export and statistics windows: their settings, their captions in
// English, and one export and one statistics run each as a user makes them,
// through the controls and the keyboard.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

#include "devsim/file_generator.h"
#include "foundation/kardo_settings.h"
#include "kardo/export/widgets/export_form.h"
#include "kardo/export/widgets/statistik_form.h"
#include "test_support.h"

namespace kardo::export_widgets {
namespace {

using namespace Qt::StringLiterals;

// Looks up a child widget by object name; a missing one records a non-fatal failure that names it,
// and the caller still gets the nullptr back.
template <class Widget>
Widget* Find(QWidget* window, const QString& name) {
  auto* w = window->findChild<Widget*>(name);
  EXPECT_NE(w, nullptr) << name.toStdString();
  return w;
}

// Waits until `spy` has seen `count` signals in all.
bool WaitFor(QSignalSpy& spy, int count = 1) {
  // Each successful wait returns at the next signal, so the loop repeats until the total reaches
  // count; with count 2 after one earlier signal it waits for just one more.
  while (spy.count() < count) {
    // Gives up after 60 seconds without a new signal, so a hung run fails the test instead of
    // blocking it.
    if (!spy.wait(60000)) return false;
  }
  return true;
}

// Keyboard shortcuts reach only the active window.
void Activate(QWidget& window) {
  window.show();
  window.activateWindow();
  // A fatal failure here returns only from this helper, so the calling test keeps running.
  ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

class ExportWindows : public ::testing::Test {
 protected:
  // The scripted host is attached before InitSettings runs; the callback passed to InitSettings
  // ignores both strings it receives.
  ExportWindows() {
    settings_.set_host(&host_);
    settings_.InitSettings([](const QString&, const QString&) {});
  }

  // Three days of a regulator at one second, from 2024-05-01.
  QString Generate(int device_kind = 1) {
    devsim::GeneratorOptions options;
    options.device_kind = device_kind;
    options.start = recorder::ToDeviceSeconds({2024, 5, 1, 0, 0, 0});
    // 3 * 86400 seconds covers 2024-05-01 00:00 up to 2024-05-04 00:00.
    options.duration_s = 3 * 86400;
    options.gaps = false;
    // Every call writes the same file name, so a later call replaces the earlier recording.
    const QString path = dir_.filePath(u"station.kdt"_s);
    std::string error;
    // On failure the generator's error text is appended to the test message.
    EXPECT_TRUE(devsim::WriteRecorderFile(path.toStdString(), options, nullptr, &error)) << error;
    return path;
  }

  ViewerLink Viewer(const QString& file, int hours) {
    ViewerLink link;
    link.file = file;
    link.interval_start = recorder::ToDeviceSeconds({2024, 5, 1, 6, 0, 0});
    // The window opens at 06:00 on 2024-05-01; hours = 24 ends it at 06:00 the next day, and 72
    // ends it at 06:00 on 2024-05-04, after the generated data stops.
    link.interval_end = link.interval_start + hours * 3600;
    return link;
  }

  // Members are built in declaration order: the temporary directory exists before the store and
  // settings that use its path, and host_ exists before the constructor body takes its address.
  QTemporaryDir dir_;
  foundation::SettingsStore store_{dir_.path()};
  foundation::AppSettings settings_{store_, u"Kardo"_s, dir_.path() + u'/'};
  foundation::testing::ScriptedHost host_;
};

TEST_F(ExportWindows, ExportSettingsRoundTrip) {
  // These values go straight into the store before any form exists, so the checks below show what
  // a form reads when it is constructed.
  foundation::WriteOption(store_, foundation::kOptionExportWithHeader, 0);
  foundation::WriteOption(store_, foundation::kOptionExportEquidistant, 1);
  foundation::WriteOption(store_, foundation::kOptionExportDeliCode, 1);
  foundation::WriteTextOption(store_, foundation::kOptionExportNil, u"n/a"_s);
  foundation::WriteTextOption(store_, foundation::kOptionExportDateTime, u"yyyy-mm-dd hh:nn"_s);
  {
    ExportForm form(settings_);
    EXPECT_FALSE(Find<QCheckBox>(&form, u"CheckExportHeader"_s)->isChecked());
    EXPECT_TRUE(Find<QCheckBox>(&form, u"CheckExportEqui"_s)->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(&form, u"OptionDeli1"_s)->isChecked());
    EXPECT_EQ(Find<QLineEdit>(&form, u"TextNIL"_s)->text(), u"n/a"_s);
    EXPECT_EQ(Find<QLineEdit>(&form, u"DateFormatEntry"_s)->text(), u"yyyy-mm-dd hh:nn"_s);

    // The defaults change the controls, not the store; Shift+Ctrl+S stores.
    Activate(form);
    QTest::keyClick(&form, Qt::Key_R, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_TRUE(Find<QCheckBox>(&form, u"CheckExportHeader"_s)->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(&form, u"OptionDeli0"_s)->isChecked());
    EXPECT_EQ(Find<QLineEdit>(&form, u"TextNIL"_s)->text(), QString());
    EXPECT_EQ(Find<QLineEdit>(&form, u"DateFormatEntry"_s)->text(),
              SystemDateTimeFormat(settings_));
    // The store still holds the delimiter code 1 written above, even though the controls now show
    // the defaults.
    EXPECT_EQ(foundation::ReadOption(store_, foundation::kOptionExportDeliCode), 1);
    // Editing a control after the reset shows that storing takes the controls' current contents,
    // not only the defaults.
    Find<QLineEdit>(&form, u"TextNIL"_s)->setText(u"-"_s);
    QTest::keyClick(&form, Qt::Key_S, Qt::ShiftModifier | Qt::ControlModifier);
  }
  // The first form was destroyed at the end of the block; this one sees only what Shift+Ctrl+S put
  // in the store.
  ExportForm again(settings_);
  EXPECT_TRUE(Find<QCheckBox>(&again, u"CheckExportHeader"_s)->isChecked());
  EXPECT_FALSE(Find<QCheckBox>(&again, u"CheckExportEqui"_s)->isChecked());
  EXPECT_TRUE(Find<QRadioButton>(&again, u"OptionDeli0"_s)->isChecked());
  EXPECT_EQ(Find<QLineEdit>(&again, u"TextNIL"_s)->text(), u"-"_s);
  EXPECT_EQ(foundation::ReadOption(store_, foundation::kOptionExportWithHeader), 1);
}

TEST_F(ExportWindows, EnglishCaptionsAndToolTips) {
  // Switched before either form is constructed, so every caption checked below is the English one.
  settings_.set_language_english(true);
  ExportForm exp(settings_);
  EXPECT_EQ(exp.windowTitle(), u"Data Export"_s);
  EXPECT_EQ(Find<QGroupBox>(&exp, u"Frame_Source"_s)->title(), u"SOURCE"_s);
  EXPECT_EQ(Find<QGroupBox>(&exp, u"Frame_Dest"_s)->title(), u"DESTINATION"_s);
  // In Qt an ampersand in a caption marks the mnemonic letter, so it is part of the expected text.
  EXPECT_EQ(Find<QPushButton>(&exp, u"ExportFileButton"_s)->text(), u"&Source..."_s);
  EXPECT_EQ(Find<QPushButton>(&exp, u"ExportDestFileButton"_s)->text(), u"&Dest..."_s);
  EXPECT_EQ(Find<QCheckBox>(&exp, u"CheckExportEqui"_s)->text(), u"E&quidistant"_s);
  EXPECT_EQ(Find<QCheckBox>(&exp, u"CheckExportKnx"_s)->text(), u"Apply &Knu, Kni, Knp"_s);
  EXPECT_EQ(Find<QPushButton>(&exp, u"CancelButton"_s)->text(), u"Close"_s);
  EXPECT_EQ(Find<QPushButton>(&exp, u"CommandMem"_s)->toolTip(),
            u"Store Export Settings (Shift+Ctrl+S)"_s);

  StatistikForm stats(settings_);
  EXPECT_EQ(stats.windowTitle(), u"Statistics"_s);
  EXPECT_EQ(Find<QPushButton>(&stats, u"StatistikButton"_s)->text(), u"St&atistics"_s);
  EXPECT_EQ(Find<QPushButton>(&stats, u"SpeichernButton"_s)->text(), u"Sa&ve ..."_s);
  EXPECT_EQ(Find<QPushButton>(&stats, u"CommandModify1"_s)->toolTip(),
            u"Set day to first day in month (01)"_s);
  EXPECT_EQ(Find<QDateTimeEdit>(&stats, u"DTPickerBis"_s)->toolTip(),
            u"End of statistics time window (exclusive)"_s);
  // Only the end of the path is compared; the folder before it is not fixed by this test.
  EXPECT_TRUE(stats.statistics_path().endsWith(u"/Statistics.txt"_s));
}

TEST_F(ExportWindows, AnExportFromTheViewersWindow) {
  ExportForm form(settings_);
  Activate(form);
  QPushButton* start = Find<QPushButton>(&form, u"ExportButton"_s);
  // No source read yet: only a beep.
  form.ExportInit(Viewer(dir_.filePath(u"none.kdt"_s), 1), false);
  start->click();
  EXPECT_EQ(host_.beeps, 1);

  // The file written here is read again by the cancelled run below.
  form.ExportInit(Viewer(Generate(), 1), false);
  form.set_destination_path(dir_.filePath(u"out.csv"_s));
  EXPECT_EQ(Find<QComboBox>(&form, u"ComboGraph1"_s)->currentText(), u"I [A]"_s);
  EXPECT_FALSE(Find<QCheckBox>(&form, u"GraphCheck3"_s)->isChecked());
  QTest::keyClick(&form, Qt::Key_4, Qt::ControlModifier);  // curve 4 on
  Find<QCheckBox>(&form, u"CheckExportHeader"_s)->setChecked(true);
  Find<QCheckBox>(&form, u"CheckExportEqui"_s)->setChecked(true);
  Find<QLineEdit>(&form, u"DateFormatEntry"_s)->setText(u"hh:mm:ss"_s);

  QSignalSpy finished(&form, &ExportForm::ExportFinished);
  start->click();
  // The export runs on after click() returns: the form is busy and the start button acts as the
  // cancel button until ExportFinished arrives.
  EXPECT_TRUE(form.busy());
  EXPECT_EQ(start->text(), u"Abbruch"_s);
  ASSERT_TRUE(WaitFor(finished));
  EXPECT_EQ(start->text(), u"Ex&port"_s);
  EXPECT_EQ(form.last_result().lines_written, 3601);
  EXPECT_EQ(Find<QStatusBar>(&form, u"StatusBar"_s)->currentMessage(), u"Bereit   (3601 Zeilen)"_s);
  QFile out(dir_.filePath(u"out.csv"_s));
  ASSERT_TRUE(out.open(QIODevice::ReadOnly));
  // The header row: tab-separated column captions ending in CRLF, with four curves after DateTime,
  // including the one switched on by Ctrl+4.
  EXPECT_EQ(out.readLine(), "DateTime\tU [V]\tI [A]\tPHI [\xB0]\tSollwert [V]\r\n");
  // The first data row uses the "hh:mm:ss" format entered above and starts at the window's
  // 06:00:00.
  EXPECT_TRUE(out.readLine().startsWith("06:00:00\t"));

  // A second press while it runs cancels; the rows so far stay.
  form.ExportInit(Viewer(dir_.filePath(u"station.kdt"_s), 3 * 24), false);
  start->click();
  start->click();
  // The spy already counted the first export, so a total of 2 means this run has ended.
  ASSERT_TRUE(WaitFor(finished, 2));
  EXPECT_EQ(form.last_result().status, export_engine::ExportStatus::kCancelled);
  EXPECT_TRUE(
      Find<QStatusBar>(&form, u"StatusBar"_s)->currentMessage().startsWith(u"Abgebrochen"_s));
}

TEST_F(ExportWindows, StatisticsShowSaveAndJumpToTheChart) {
  StatistikForm form(settings_);
  // Only shown, not activated, because this test sends no keyboard shortcuts.
  form.show();
  ViewerLink viewer = Viewer(Generate(), 24);
  std::vector<recorder::DeviceSeconds> shown;
  // Records every time the form asks the viewer to show the chart at, without drawing anything.
  viewer.show_chart_at = [&](recorder::DeviceSeconds t) { shown.push_back(t); };
  form.StatistikInit(viewer);

  // "&hms=0" keeps a day's window; "+&7 D" moves both ends.
  form.CommandModify_Click(0);
  // The viewer's window ran from 06:00 to 06:00 the next day; after index 0 both ends read 00:00,
  // so the window is still one day long.
  EXPECT_EQ(ToDeviceSeconds(Find<QDateTimeEdit>(&form, u"DTPickerVon"_s)->dateTime()),
            recorder::ToDeviceSeconds({2024, 5, 1, 0, 0, 0}));
  EXPECT_EQ(ToDeviceSeconds(Find<QDateTimeEdit>(&form, u"DTPickerBis"_s)->dateTime()),
            recorder::ToDeviceSeconds({2024, 5, 2, 0, 0, 0}));

  QSignalSpy finished(&form, &StatistikForm::StatisticsFinished);
  Find<QPushButton>(&form, u"StatistikButton"_s)->click();
  ASSERT_TRUE(WaitFor(finished));
  auto* text = Find<QPlainTextEdit>(&form, u"Text1"_s);
  const QString report = text->toPlainText();
  // One day between the two pickers gives the "1 Tag" heading; inside the widget, lines end in
  // plain "\n".
  EXPECT_TRUE(report.startsWith(u"Statistik im Zeitfenster von 1 Tag\n"_s)) << report.toStdString();
  EXPECT_TRUE(report.contains(u"Gerät  = TRQ-N(B)"_s));

  // A double-click on a line with "{...}" selects the time and shows the chart there.
  const QTextBlock umax = text->document()->find(u"Umax"_s).block();
  ASSERT_TRUE(umax.isValid());
  // The position lies two characters into the Umax line, inside that line's block.
  form.Text1_DoubleClick(umax.position() + 2);
  const QString line = umax.text();
  const qsizetype open = line.indexOf(u'{');
  const QString selected = text->textCursor().selectedText();
  // The expected selection is the text between the first '{' and the first '}' of that line,
  // braces excluded.
  EXPECT_EQ(selected, line.mid(open + 1, line.indexOf(u'}') - open - 1));
  ASSERT_EQ(shown.size(), 1u);
  // The braced text is the time that was passed to the viewer, written in the long date format
  // followed by hh:mm:ss.
  EXPECT_EQ(
      ToDateTime(shown[0]).toString(settings_.date_formats().long_date_format + u" hh:mm:ss"_s),
      selected);

  // Save into a new file, then append to it after declining to overwrite.
  host_.chosen_file = dir_.filePath(u"stats.txt"_s);
  // chosen_file answers the save dialog, so this first click writes a new file, and the two
  // scripted answers below are left for the second click.
  Find<QPushButton>(&form, u"SpeichernButton"_s)->click();
  host_.answers = {foundation::Answer::kCancel, foundation::Answer::kYes};
  Find<QPushButton>(&form, u"SpeichernButton"_s)->click();
  QFile saved(host_.chosen_file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  const QByteArray bytes = saved.readAll();
  // one is everything before the first run of 44 asterisks, that is, the first save.
  const QByteArray one = bytes.left(bytes.indexOf(QByteArray(44, '*')));
  // The whole file must be the first report, then the asterisk line with CRLF, then the same
  // report again, so the second save appended instead of replacing.
  EXPECT_EQ(bytes, one + QByteArray(44, '*') + "\r\n" + one);
  // The saved copy ends its lines with CRLF, unlike the text in the widget.
  EXPECT_TRUE(one.contains("Ger\xE4t  = TRQ-N(B)\r\n"));
  // One message for each scripted answer, both shown during the second save.
  EXPECT_EQ(host_.messages.size(), 2);
}

}  // namespace
}  // namespace kardo::export_widgets
