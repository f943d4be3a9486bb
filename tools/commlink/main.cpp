// commlink: the communication component on the command line, for engineers
// debugging a link. No display needed.
//
//   commlink list
//   commlink probe NAME
//   commlink send NAME COMMAND
//   commlink terminate-apps
//
// The connection list is the one the programs use ("cmmconn.dat" in the
// configuration folder, $MEVANA_CONFIG_DIR when set).

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

#include "commlink/connection_file.h"
#include "commlink/server.h"
#include "foundation/app_settings.h"
#include "foundation/ecl_modul.h"
#include "foundation/log_file.h"
#include "foundation/settings_store.h"

namespace {

using namespace Qt::StringLiterals;

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

const char kUsage[] =
    "usage: commlink list\n"
    "       commlink probe NAME\n"
    "       commlink send NAME COMMAND\n"
    "       commlink terminate-apps\n"
    "Options: --timeout SECONDS (reply timeout, default 10), --tries N (transmissions\n"
    "while checksum errors come back, default 3), --lang de|en (texts of the\n"
    "component, default en).\n"
    "The connection list is cmmconn.dat in $MEVANA_CONFIG_DIR or ~/.config/Mevana.\n";

void Print(std::FILE* to, const QString& text) {
  std::fputs(text.toUtf8().constData(), to);
  std::fputc('\n', to);
}

int Usage(const QString& problem) {
  Print(stderr, u"commlink: "_s + problem);
  std::fputs(kUsage, stderr);
  return kExitUsage;
}

int Fail(const QString& text) {
  Print(stderr, u"commlink: "_s + text);
  return kExitFailure;
}

QString KindText(const commlink::Connection& c) {
  if (c.dial_up()) return u"dial-up"_s;
  return c.kind == commlink::LinkKind::kTcp ? u"tcp"_s : u"serial"_s;
}

int List(const QString& folder) {
  const QString path = commlink::ConnectionFilePath(folder);
  const commlink::ConnectionFile file = commlink::ReadConnectionFile(path);
  for (const QString& warning : file.warnings)
    Print(stderr, u"commlink: "_s + warning);
  if (!file.exists) return Fail(u"no connection list: "_s + path);
  for (const commlink::Connection& c : file.connections) {
    QString where = c.address;
    if (c.kind == commlink::LinkKind::kTcp) where += u':' + QString::number(c.port);
    if (c.baud > 0) where += u" @"_s + QString::number(c.baud);
    if (c.dial_up()) where += u" dial "_s + c.phone;
    Print(stdout, c.name + u'\t' + KindText(c) + u'\t' + where +
                      (c.description.isEmpty() ? QString() : u'\t' + c.description));
  }
  return kExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = app.arguments().mid(1);
  int timeout_s = foundation::kWorkTimeoutS;
  int tries = foundation::kRequestTries;
  bool english = true;
  for (qsizetype i = 0; i < args.size();) {
    const QString option = args[i];
    if (!option.startsWith(u"--"_s)) {
      ++i;
      continue;
    }
    if (i + 1 >= args.size()) return Usage(option + u" needs a value"_s);
    const QString value = args[i + 1];
    bool ok = true;
    if (option == u"--timeout") {
      timeout_s = value.toInt(&ok);
      ok = ok && timeout_s > 0;
    } else if (option == u"--tries") {
      tries = value.toInt(&ok);
      ok = ok && tries > 0 && tries < 100;
    } else if (option == u"--lang") {
      ok = value == u"de" || value == u"en";
      english = value == u"en";
    } else {
      return Usage(u"unknown option "_s + option);
    }
    if (!ok) return Usage(u"bad value for "_s + option + u": "_s + value);
    args.remove(i, 2);
  }
  if (args.isEmpty()) return Usage(u"no command"_s);
  const QString command = args[0];
  const QString folder = commlink::DefaultConfigFolder();

  if (command == u"list" && args.size() == 1) return List(folder);
  if (command == u"terminate-apps" && args.size() == 1) {
    return commlink::RequestTerminateApps(folder)
               ? kExitOk
               : Fail(u"cannot write the request into "_s + folder);
  }
  const bool probe = command == u"probe" && args.size() == 2;
  const bool send = command == u"send" && args.size() == 3;
  if (!probe && !send) return Usage(u"unknown command or wrong arguments: "_s + args.join(u' '));

  // The programs' own command channel, without a window to ask.
  foundation::SettingsStore store(folder);
  foundation::AppSettings settings(store, u"commlink"_s);
  settings.set_language_english(english);
  foundation::LogFile log(settings);
  foundation::ECL_Modul ecl(settings, log);
  const QString name = args[1];
  ecl.set_connectionName(name);
  if (!ecl.OpenServer(true)) {
    const commlink::OpenResult& e = ecl.last_open_error();
    return Fail(name + u": error "_s + QString::number(e.error) + u": "_s + e.description);
  }
  if (probe) {
    if (!ecl.ProbeDevice()) return Fail(ecl.connectionName() + u": no device answers"_s);
    Print(stdout, ecl.connectionName() + u": a device answers"_s);
    return kExitOk;
  }
  ecl.ServerObject()->SetCTimeout(ecl.ConnectionHandle(), timeout_s);
  auto left = static_cast<std::int16_t>(tries);
  const QString reply = ecl.SendCommand(args[2], false, false, left);
  if (reply.endsWith(u">>")) return Fail(reply);
  Print(stdout, reply);
  return kExitOk;
}
