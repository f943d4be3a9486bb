#pragma once
// Collector's device and file list (`ListDir` of the main window): one entry
// per device that answered the device search, "AA:Station 5  [North]",
// followed after the preselection by the data file it is kept in,
// "    --->   North\AA_Station 5.kdt". The runner owns the list; the window
// shows it.

#include <QString>
#include <vector>

namespace collector::batch {

// Between an entry's device text and its data file.
inline constexpr char kFileArrow[] = "    --->   ";

struct DeviceList {
  struct Entry {
    QString text;
    bool selected = false;
  };
  std::vector<Entry> entries;
  int highlighted = -1;  // ListIndex
  bool enabled = false;
  bool filled = false;  // a device selection has been made
};

// The data file name of a device search line (without extension): the text
// before "  [" with ":" as "_", below a folder named by the bracket text when
// there is one ("North\AA_Station 5"). The parts come from the devices'
// replies and may hold anything: path separators, control characters and
// names made only of dots are replaced by "_", so the name always stays
// inside the data folder.
QString EvalFilenameFromID(const QString& line);

// The device id (upper case, without ":") and the data file of an entry.
struct DeviceFile {
  QString device;
  QString file;
};
DeviceFile ReadDeviceFile(const QString& entry);

// "name.kdt" or "name.txt" -> "name.log" (the device event log beside the
// data file). False, with the name unchanged, for other names.
bool ModifyDlogExtension(QString& file);

}  // namespace collector::batch
