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

#include <QCommandLineParser>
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

// Exit codes: 0 success, 1 when the connection list, the link or the device fails, 2 for bad
// arguments.
constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// What the commands do; QCommandLineParser adds the options.
const char kDescription[] =
    "The communication component on the command line, for debugging a device link.\n"
    "\n"
    "Commands:\n"
    "  list                   the connections of the list\n"
    "  probe NAME             open connection NAME and ask whether a device answers\n"
    "  send NAME COMMAND      send one command string, print the reply\n"
    "  terminate-apps         ask the running programs to end\n"
    "\n"
    "The connection list is cmmconn.dat in $MEVANA_CONFIG_DIR or ~/.config/Mevana.";

void Print(std::FILE* to, const QString& text) {
  std::fputs(text.toUtf8().constData(), to);
  std::fputc('\n', to);
}

// Writes the problem and then the whole help text, both to standard error, and returns the usage
// exit code.
int Usage(const QCommandLineParser& parser, const QString& problem) {
  Print(stderr, u"commlink: "_s + problem);
  Print(stderr, parser.helpText());
  return kExitUsage;
}

int Fail(const QString& text) {
  Print(stderr, u"commlink: "_s + text);
  return kExitFailure;
}

// Dial-up is reported before the link kind, and any kind other than TCP is shown as serial.
QString KindText(const commlink::Connection& c) {
  if (c.dial_up()) return u"dial-up"_s;
  return c.kind == commlink::LinkKind::kTcp ? u"tcp"_s : u"serial"_s;
}

// Warnings from reading the list are printed before the missing-file check, so they appear even
// when the run fails. Each connection becomes one tab-separated line: name, kind, where, and the
// description only when it is set. For example, a TCP entry gets "address:port", a positive baud
// rate appends " @9600", and dial-up appends " dial " and the phone number.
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
  // A QCoreApplication needs no display. Arguments are parsed from app.arguments() after it
  // exists, unlike the two window tools.
  QCoreApplication app(argc, argv);
  QCommandLineParser parser;
  parser.setApplicationDescription(QString::fromLatin1(kDescription));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption timeout_option(u"timeout"_s, u"Reply timeout in seconds (default 10)."_s,
                                          u"seconds"_s);
  const QCommandLineOption tries_option(
      u"tries"_s, u"Transmissions while checksum errors come back (default 3)."_s, u"n"_s);
  const QCommandLineOption lang_option(
      u"lang"_s, u"Texts of the component: de or en (default en)."_s, u"de|en"_s);
  parser.addOptions({timeout_option, tries_option, lang_option});
  parser.addPositionalArgument(u"command"_s, u"list, probe, send or terminate-apps."_s,
                               u"command [NAME [COMMAND]]"_s);
  if (!parser.parse(app.arguments())) return Usage(parser, parser.errorText());
  if (parser.isSet(help)) {
    Print(stdout, parser.helpText());
    return kExitOk;
  }
  // Defaults come from foundation. --tries is limited to 1..99, and it is later narrowed to
  // std::int16_t for SendCommand.
  int timeout_s = foundation::kWorkTimeoutS;
  int tries = foundation::kRequestTries;
  bool english = true;
  bool ok = true;
  if (parser.isSet(timeout_option)) {
    timeout_s = parser.value(timeout_option).toInt(&ok);
    if (!ok || timeout_s <= 0) return Usage(parser, u"bad value for --timeout"_s);
  }
  if (parser.isSet(tries_option)) {
    tries = parser.value(tries_option).toInt(&ok);
    if (!ok || tries <= 0 || tries >= 100) return Usage(parser, u"bad value for --tries"_s);
  }
  if (parser.isSet(lang_option)) {
    const QString lang = parser.value(lang_option);
    if (lang != u"de" && lang != u"en") return Usage(parser, u"bad value for --lang"_s);
    english = lang == u"en";
  }
  // Each command checks its exact operand count, so an extra operand falls through to the usage
  // error below.
  const QStringList args = parser.positionalArguments();
  if (args.isEmpty()) return Usage(parser, u"no command"_s);
  const QString command = args[0];
  const QString folder = commlink::DefaultConfigFolder();

  if (command == u"list" && args.size() == 1) return List(folder);
  if (command == u"terminate-apps" && args.size() == 1) {
    // The request is written into the configuration folder. Exit code 1 if that fails.
    return commlink::RequestTerminateApps(folder)
               ? kExitOk
               : Fail(u"cannot write the request into "_s + folder);
  }
  const bool probe = command == u"probe" && args.size() == 2;
  const bool send = command == u"send" && args.size() == 3;
  if (!probe && !send) {
    return Usage(parser, u"unknown command or wrong arguments: "_s + args.join(u' '));
  }

  // The programs' own command channel, without a window to ask.
  foundation::SettingsStore store(folder);
  foundation::AppSettings settings(store, u"commlink"_s);
  settings.set_language_english(english);
  foundation::LogFile log(settings);
  foundation::ECL_Modul ecl(settings, log);
  const QString name = args[1];
  ecl.set_connectionName(name);
  // On failure, both the numeric error and its description from the last open are printed.
  if (!ecl.OpenServer(true)) {
    const commlink::OpenResult& e = ecl.last_open_error();
    return Fail(name + u": error "_s + QString::number(e.error) + u": "_s + e.description);
  }
  if (probe) {
    if (!ecl.ProbeDevice()) return Fail(ecl.connectionName() + u": no device answers"_s);
    Print(stdout, ecl.connectionName() + u": a device answers"_s);
    return kExitOk;
  }
  // The reply timeout is set on the open connection before the one command is sent.
  ecl.ServerObject()->SetCTimeout(ecl.ConnectionHandle(), timeout_s);
  auto left = static_cast<std::int16_t>(tries);
  const QString reply = ecl.SendCommand(args[2], false, false, left);
  // A reply ending in ">>" counts as failure. It goes to standard error with exit code 1 instead
  // of to standard output.
  if (reply.endsWith(u">>")) return Fail(reply);
  Print(stdout, reply);
  return kExitOk;
}
