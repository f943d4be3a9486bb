/*
 * Holds the German and English texts that both programs share, as Bilingual pairs of UTF-8
 * literals. Each pair is a compile-time constant made of two pointers to string literals, so the
 * constants need no start-up work and live for the whole run. Pick turns one half into a QString;
 * nothing here depends on which language is active.
 */
#pragma once
// Every user-visible text exists in German and English. A text is written
// once, as a pair, at the place that owns it, and picked by the program's
// language flag with Pick (or AppSettings::Text, which supplies the flag).
// The pairs below are the ones both programs share.

#include <QString>

namespace foundation {

// Two pointers to string literals; the struct owns nothing, so each pair must point at storage
// that outlives every use, as literals do.
struct Bilingual {
  const char* german;  // UTF-8
  // Pick decodes this half as UTF-8 too, though the English texts shown are plain ASCII.
  const char* english;
};

// Decodes the chosen half again on every call, so a caller in a loop may keep the result.
QString Pick(const Bilingual& text, bool english);

namespace text {

// Program names and help files.
inline constexpr Bilingual kKardo{"Kardo", "Kardo"};
// Program names read the same in both languages; they are still pairs, so Pick handles them like
// any other text.
inline constexpr Bilingual kCollector{"Collector", "Collector"};
// A plain file name, while kHelpFolderFile names a file inside a language folder, with "/" as the
// separator.
inline constexpr Bilingual kHelpFile{"KardoHilfe.htm", "KardoHelp.htm"};
inline constexpr Bilingual kHelpFolderFile{"Deutsch/Kardo.htm", "English/Kardo.htm"};

// Words and messages.
inline constexpr Bilingual kNoDevice{"Kein Gerät angeschlossen! Bitte Verbindung überprüfen",
                                     "No device connected! Please check connection"};
inline constexpr Bilingual kRecorder{"Schreiber", "Recorder"};
// The German word here differs from kCollector, which stays "Collector" in both languages.
inline constexpr Bilingual kCollectorWord{"Sammler", "Collector"};
inline constexpr Bilingual kFile{"Datei", "File"};
inline constexpr Bilingual kPath{"Pfad", "Path"};
inline constexpr Bilingual kAllFilesWord{"Alle Dateien", "All files"};
inline constexpr Bilingual kCopying{"Kopieren", "Copying"};
inline constexpr Bilingual kAbort{"Abbruch", "Abort"};
inline constexpr Bilingual kAborting{"Abbrechen", "Aborting"};
inline constexpr Bilingual kAborted{"Abgebrochen", "Aborted"};
inline constexpr Bilingual kAbortUpdating{"Update abbrechen", "Abort Updating"};
inline constexpr Bilingual kError{"Fehler", "Error"};
inline constexpr Bilingual kReady{"Bereit", "Ready"};
// kStation and kDevice both read "Device" in English, so English output cannot tell them apart,
// while German keeps "Station" and "Gerät".
inline constexpr Bilingual kStation{"Station", "Device"};
inline constexpr Bilingual kDevice{"Gerät", "Device"};
inline constexpr Bilingual kSelectDevice{"Gerät auswählen", "Select Device"};
inline constexpr Bilingual kSearching{"Suchen", "Searching"};
inline constexpr Bilingual kReading{"Lesen", "Reading"};
inline constexpr Bilingual kUpdating{"Updaten", "Updating"};
inline constexpr Bilingual kNewCreation{"Neuerstellung", "New Creation"};
inline constexpr Bilingual kTesting{"Prüfen", "Testing"};
inline constexpr Bilingual kWith{"mit", "with"};
inline constexpr Bilingual kBegin{"Beginn", "Begin"};
inline constexpr Bilingual kEnd{"Ende", "End"};
inline constexpr Bilingual kSetpoint{"Sollwert", "Setpoint"};
inline constexpr Bilingual kTolerance{"Toleranz", "Tolerance"};
// Unlike the capitalised words above, the English halves of kPoints, kDensity and kLines are lower
// case, while their German halves are capitalised nouns.
inline constexpr Bilingual kPoints{"Punkte", "points"};
inline constexpr Bilingual kDensity{"Dichte", "densitiy"};
inline constexpr Bilingual kLines{"Zeilen", "lines"};
inline constexpr Bilingual kNoRecorderData{"Keine Schreiberdaten verfügbar!",
                                           "No recorder data available!"};
inline constexpr Bilingual kNotImplemented{"Leider noch nicht implementiert!",
                                           "Sorry, not yet implemented!"};
inline constexpr Bilingual kCreated{"wurde erstellt", "created"};
inline constexpr Bilingual kGeneratingGraphic{"Erstellen der Grafik", "Generating graphic"};
inline constexpr Bilingual kTextFiles{"Textdateien", "Text files"};
inline constexpr Bilingual kCsvFiles{"CSV-Dateien", "CSV files"};
inline constexpr Bilingual kRecordNotReadable{"Record nicht lesbar", "Record not readable"};
inline constexpr Bilingual kNameOfSetting{"Name der Einstellung", "Name of setting"};
inline constexpr Bilingual kProgramStarted{"Programm gestartet", "Program started"};
inline constexpr Bilingual kProgramTerminated{"Programm beendet", "Program terminated"};
inline constexpr Bilingual kProgramAborted{"Programm abgebrochen", "Program aborted"};
inline constexpr Bilingual kUpdatePerformed{"Update durchgeführt", "Update performed"};
inline constexpr Bilingual kUpdatePerformedPartly{"Update teilweise durchgeführt",
                                                  "Update performed partly"};
inline constexpr Bilingual kCreationPerformed{"Neuerstellung durchgeführt", "Creation performed"};
inline constexpr Bilingual kCreationPerformedPartly{"Neuerstellung teilweise durchgeführt",
                                                    "Creation performed partly"};

// Settings dialogs and warnings.
inline constexpr Bilingual kCareWarning{
    "Achtung: Änderungen an dieser Einstellung nur mit Bedacht durchführen !",
    "Warning: Perform changes to this setting with care only !"};
inline constexpr Bilingual kDataPathInfo{"Der Collector bearbeitet Kardo-Dateien in diesem Pfad.",
                                         "The Collector processes Kardo files in this path."};
inline constexpr Bilingual kIniPathInfo{
    "Kardo sucht die INI-Datei mit Geräte-Zuordnungen in diesem Pfad.",
    "Kardo searches for the INI file with device associations in this path."};
// The quotes and "<AppPath>" are part of the text itself, escaped within the literal.
inline constexpr Bilingual kAppPathInfo{"\"<AppPath>\" steht für den Programm-Ordner.",
                                        "\"<AppPath>\" stands for the program folder."};
// The escaped backslash shows the user a single "\" in both languages.
inline constexpr Bilingual kRelativePathRefused{
    "Relative Pfadangaben mit \"..\" oder beginnendem \"\\\" nicht erlaubt!",
    "Relative path statements with \"..\" or beginning \"\\\" not allowed!"};
inline constexpr Bilingual kDataExtTitle{"Kardo Datei-Erweiterung", "Kardo File Extension"};
inline constexpr Bilingual kDataExtQuestion{
    "Soll das Collector-Programm ab jetzt Dateien mit der Erweiterung  ????  bearbeiten?",
    "Should the Collector program process files with extension  ????  from now on?"};
// kDataExtRename and kDataExtRenameEnd are two halves of one sentence; the first neither ends with
// nor the second begins with a space, so whatever joins them must supply the break or space
// between them.
inline constexpr Bilingual kDataExtRename{
    "Bereits existierende Dateien mit der bisherigen Erweiterung ???? werden",
    "Already existing files with the previous extension ???? will be renamed"};
inline constexpr Bilingual kDataExtRenameEnd{"beim Update umbenannt (wenn möglich).",
                                             "during update (if possible)."};
inline constexpr Bilingual kEditorTitle{"Text-Editor Programm-Datei", "Text Editor Program File"};
inline constexpr Bilingual kEditorPrompt{"Programm-Datei des Text-Editors:",
                                         "Program file of the text editor:"};
inline constexpr Bilingual kEditorDefaultHint{"\"-\" wählt das Standard-Programm NOTEPAD.EXE",
                                              "\"-\" selects default program NOTEPAD.EXE"};
// Starts with a space and ends with "!", so it reads as a sentence when appended directly to a
// name.
inline constexpr Bilingual kDoesNotExist{" existiert nicht !", " does not exist !"};
// Adjacent string literals join into one, so each half is a single sentence despite the line
// breaks.
inline constexpr Bilingual kNoShortDateFormat{
    "Warnung: kein passendes \"kurzes Datumsformat\" gefunden, bitte die "
    "Ländereinstellungen des Systems prüfen !",
    "Warning: no appropriate \"short date format\" found, please check country specific "
    "system settings !"};

// Log file.
inline constexpr Bilingual kLogShortened{"LOG-DATEI GEKÜRZT UM ", "LOG FILE SHORTENED BY "};

// Settings export and import.
inline constexpr Bilingual kDefaultNotOverwritable{"Default-Datei nicht überschreibbar !",
                                                   "Default file is not overwriteable !"};
inline constexpr Bilingual kOverwriteFile{"Existierende Datei überschreiben ?",
                                          "Overwrite existing file ?"};
inline constexpr Bilingual kOverwriteSettings{"Aktuelle Einstellungen überschreiben ?",
                                              "Overwrite current settings ?"};
// Ends with ": ", so a file name can be appended without a separator; kCannotRead ends the same
// way.
inline constexpr Bilingual kCannotWrite{"Datei kann nicht geschrieben werden: ",
                                        "Cannot write file: "};
inline constexpr Bilingual kCannotRead{"Datei kann nicht gelesen werden: ", "Cannot read file: "};

}  // namespace text
}  // namespace foundation
