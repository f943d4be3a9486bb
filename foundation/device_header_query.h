#pragma once
// The device identity header: the first line of every recorder data file,
// obtained from the device itself. Devices with version 2 or higher hand it
// out ready-made; for older devices of the basic regulator family it is
// assembled from a group and station template and the scaling factors. The
// query also tells which block-read dialect the device needs.

#include <QString>

#include "foundation/ecl_modul.h"
#include "foundation/log_file.h"

namespace foundation {

inline constexpr char kHeaderNotCreatable[] = "<<header not createable / Header nicht erstellbar>>";
inline constexpr char kRepeatedHeaderReadError[] = "<<-Repeated header read error->>";
// Query pairs that may disagree before the header counts as unreadable.
inline constexpr int kHeaderReadAttempts = 3;

// One query of the device at `address` ("AA:"). `old_device` tells whether
// the device's version is below 2. A result ending with ">>" is invalid.
QString QueryDeviceHeader(ECL_Modul& ecl, const QString& address, bool& old_device);

// The header confirmed by two equal answers in a row, or an invalid result:
// a channel or device error, or the repeated-read-error text after three
// disagreeing pairs (each of the first two leaves a note in the log; the
// last is reported as an error).
QString ReadDeviceHeader(ECL_Modul& ecl, LogFile& log, const QString& address, bool& old_device);

// Whether a header result may be written into a file: not an error reply
// (ending with ">>"), not the repeated-read-error result, and not blank (a
// device that answers the header request with nothing has no header).
bool IsValidHeader(const QString& header);

}  // namespace foundation
