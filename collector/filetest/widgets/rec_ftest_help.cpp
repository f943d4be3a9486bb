// The text "Enter Help" puts into the activity log.

#include "collector/filetest/widgets/rec_ftest_form.h"

namespace collector::filetest::widgets {
namespace {

using namespace Qt::StringLiterals;

constexpr char kEnglish[] = R"(%1 - Test and Repair of Kardo Recorder Files

The test reads recorder files (*.kdt, *.txt) line by line. It checks every
record line for its form (530 characters, date and time digits, ";" at
character 18, upper-case hex digits) and compares the readable time stamp at
the start of the line with the time coded inside the recorder block. The
content of the blocks is not examined. Files whose first line is not a
recorder header are passed over.

PROCEDURE
- Choose "Path List" to test every file in up to 5 folders, or "File List"
  to test up to 5 single files. "Use Sub-Directories" includes the folders
  below the listed ones.
- Enter the output file and press TEST. ABORT ends a run after the current
  line.
- "Edit" opens the output file in the text editor.
- If files with errors were found and you need a repair file, send the
  output file to %2.

THE OUTPUT FILE
- "<FILE>" and "<HEAD>" start the section of a faulty file.
- "<ERR..": a record line with a formal error.
- "<TIM..": a correct record line whose inner and outer time stamps differ.
- "<OK!..": a correct record line next to faulty ones; the repair uses it to
  find its place in the file.
- "REP.." records (in a repair file): a corrected line that replaces the
  faulty one.

REPAIRING OF RECORDER FILES
REPAIR asks for a control file: the output file of a test, or a repair file
from the support. Each listed file is copied line by line into a new file
while the commands are applied: "<ERR" lines are dropped, "<REP" lines
replace the old ones, "<INS" lines are inserted, "<EXIT>" ends the file. The
old file is kept as "<name>.bak". Any error leaves the old file as it was.
Using the output file of a test as control file deletes ALL faulty records.
A second run with the same control file changes nothing and reports
"file already processed".

ADJUSTMENT OF DIFFERENT INNER AND OUTER TIMESTAMPS
For "<TIM" lines REPAIR asks once per run:
1 : the inner (coded) timestamp becomes the outer (readable) timestamp,
2 : the outer (readable) timestamp becomes the inner (coded) timestamp,
any other entry or Cancel keeps the differences.
If only timestamp differences were found, REPAIR can be used directly with
the output file of the test.
)";

constexpr char kGerman[] = R"(%1 - Test und Reparatur von Kardo Schreiberdateien

Der Test liest Schreiberdateien (*.kdt, *.txt) Zeile für Zeile. Jede
Record-Zeile wird auf ihre Form geprüft (530 Zeichen, Ziffern in Datum und
Uhrzeit, ";" an Zeichen 18, Hex-Ziffern in Großbuchstaben), und der lesbare
Zeitstempel am Zeilenanfang wird mit der im Schreiber-Block codierten Zeit
verglichen. Der Inhalt der Blöcke wird nicht untersucht. Dateien, deren
erste Zeile kein Schreiber-Header ist, werden übergangen.

VORGEHEN
- "Pfad-Liste" wählen, um alle Dateien in bis zu 5 Ordnern zu prüfen, oder
  "Datei-Liste", um bis zu 5 einzelne Dateien zu prüfen. "Unterordner mit
  einbeziehen" nimmt die Ordner unterhalb der genannten hinzu.
- Ausgabe-Datei eintragen und TEST drücken. ABBRECHEN beendet einen Lauf
  nach der aktuellen Zeile.
- "Editieren" öffnet die Ausgabe-Datei im Text-Editor.
- Wurden fehlerhafte Dateien gefunden und wird eine Reparatur-Datei
  benötigt, die Ausgabe-Datei an %2 senden.

DIE AUSGABE-DATEI
- "<FILE>" und "<HEAD>" beginnen den Abschnitt einer fehlerhaften Datei.
- "<ERR..": eine Record-Zeile mit formalem Fehler.
- "<TIM..": eine korrekte Record-Zeile mit abweichendem innerem und äußerem
  Zeitstempel.
- "<OK!..": eine korrekte Record-Zeile neben fehlerhaften; die Reparatur
  findet damit ihre Stelle in der Datei.
- "REP.."-Records (in einer Reparatur-Datei): eine korrigierte Zeile, die
  die fehlerhafte ersetzt.

REPARATUR VON SCHREIBERDATEIEN
REPARIEREN fragt nach einer Steuerdatei: der Ausgabe-Datei eines Tests oder
einer Reparatur-Datei vom Support. Jede genannte Datei wird Zeile für Zeile
in eine neue Datei kopiert, während die Kommandos ausgeführt werden:
"<ERR"-Zeilen entfallen, "<REP"-Zeilen ersetzen die alten, "<INS"-Zeilen
werden eingefügt, "<EXIT>" beendet die Datei. Die alte Datei bleibt als
"<Name>.bak" erhalten. Bei jedem Fehler bleibt die alte Datei unverändert.
Die Ausgabe-Datei eines Tests als Steuerdatei löscht ALLE defekten Records.
Ein zweiter Lauf mit derselben Steuerdatei ändert nichts und meldet
"Datei bereits bearbeitet".

ANPASSUNG UNTERSCHIEDLICHER INNERER UND ÄUSSERER ZEITSTEMPEL
Für "<TIM"-Zeilen fragt REPARIEREN einmal je Lauf:
1 : der innere (codierte) Zeitstempel wird zum äußeren (lesbaren),
2 : der äußere (lesbare) Zeitstempel wird zum inneren (codierten),
jede andere Eingabe oder Abbrechen behält die Abweichungen bei.
Wurden nur Zeitstempel-Abweichungen gefunden, kann REPARIEREN direkt mit der
Ausgabe-Datei des Tests verwendet werden.
)";

}  // namespace

QString RecFTestHelpText(bool english, const QString& support_address) {
  const QString address =
      !support_address.isEmpty()
          ? support_address
          : (english ? u"the support of your supplier"_s : u"den Support Ihres Lieferanten"_s);
  return QString::fromUtf8(english ? kEnglish : kGerman).arg(ToolTitle(), address);
}

}  // namespace collector::filetest::widgets
