/*
 * Turns the single command-line text into a CommandLine. A leading ':' yields inline commands. Any
 * other start that is not an option names a batch file. Otherwise the options are found as
 * substrings of the lower-cased text before "-v".
 */
#include "collector/batch/command_line.h"

#include "foundation/paths.h"

namespace collector::batch {

using namespace Qt::StringLiterals;

namespace {

// Options may begin with "/" where no path does.
#ifdef Q_OS_WIN
constexpr bool kSlashOptions = true;
#else
// Elsewhere a leading '/' is the start of an absolute path and goes to the file branch.
constexpr bool kSlashOptions = false;
#endif

}  // namespace

QString InlineText(const QString& text) {
  // "A\:B" becomes "A", CR LF, "B", so that one command-line argument can hold several program
  // lines.
  return QString(text).replace(u"\\:"_s, u"\r\n"_s);
}

CommandLine ParseCommandLine(const QString& raw, const QString& app_path) {
  CommandLine cl;
  // Tabs become spaces first, so leading tabs are stripped together with leading spaces.
  QString line = QString(raw).replace(u'\t', u' ');
  while (line.startsWith(u' '))
    line.remove(0, 1);
  // A blank line returns the defaults, with batchMode 0 and no program.
  if (line.trimmed().isEmpty()) return cl;

  if (line[0] == u':') {
    // ":-X" runs quietly (batchMode 2, tag kTagInlineQuiet followed by "X"); ":X" gives batchMode
    // 1 with kTagInline.
    const bool quiet = line.size() > 1 && line[1] == u'-';
    cl.batchMode = quiet ? 2 : 1;
    cl.tag = QLatin1StringView(quiet ? kTagInlineQuiet : kTagInline) +
             InlineText(line.mid(quiet ? 2 : 1));
    return cl;
  }
  if (line[0] != u'-' && !(line[0] == u'/' && kSlashOptions)) {
    // Quotes are removed wherever they stand. A relative name is appended directly to app_path,
    // which is why app_path must end with a separator.
    QString file = QString(line).remove(u'"').trimmed();
    if (!foundation::IsAbsolutePath(file)) file = app_path + file;
    cl.programFile = file;
    cl.batchMode = 1;
    cl.tag = QLatin1StringView(kTagProgramFile);
    return cl;
  }

  // Options: everything after "-v" is the connection's name and is not
  // searched for options.
  QString options = line.toLower();
  const qsizetype v = options.indexOf(u"-v"_s);
  if (v >= 0) {
    // The name is taken from the original text, so its letter case is kept.
    QString name = line.mid(v + 2).trimmed();
    if (name.startsWith(u'"')) name = name.remove(u'"').trimmed();
    cl.connectionName = name;
    // Cutting the copy here keeps option-like text inside the connection name from being read as
    // options.
    options.truncate(v);
  }
  // This is a plain substring test: "-b1" also contains "-b", so both tests below fire and the
  // later one leaves pendingAutoAction at 1.
  const auto has = [&](const char* option) { return options.contains(QLatin1StringView(option)); };
  if (has("-f0")) cl.suggestExistingOnly = false;
  if (has("-f1")) cl.suggestExistingOnly = true;
  if (has("-e")) cl.exitAfterUpdate = true;
  if (has("-mi")) cl.minimized = true;
  const char* const header_modes[] = {"-h0", "-h1", "-h2", "-h3"};
  // All four are tested in turn and the last match wins: "-h0 -h3" gives 3, and "-ho" or "-hq"
  // override any of them.
  for (std::int16_t mode = 0; mode <= 3; ++mode) {
    if (has(header_modes[mode])) cl.headerMode = mode;
  }
  if (has("-ho")) cl.headerMode = 1;
  if (has("-hq")) cl.headerMode = 2;
  if (has("-t2r")) cl.timeSyncToDevice = true;
  if (has("-ft1")) cl.completeFileTest = true;
  if (has("-ft0")) cl.completeFileTest = false;
  if (has("-dlog0")) cl.devLogUpdateOnUpdate = false;
  if (has("-dlog1")) cl.devLogUpdateOnUpdate = true;
  if (has("-b")) cl.pendingAutoAction = 3;
  if (has("-b1")) cl.pendingAutoAction = 1;
  return cl;
}

}  // namespace collector::batch
