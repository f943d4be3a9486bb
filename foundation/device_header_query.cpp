#include "foundation/device_header_query.h"

#include "recorder/device_header.h"

namespace foundation {

using namespace Qt::StringLiterals;

namespace {

// Request fragments, sent behind the device address.
constexpr char kVersionQuery[] = ",VER@|-,dr, !";
constexpr char kHeaderRequest[] = ",fl rec.h";
constexpr char kTypeQuery[] = ",VER";
constexpr char kIdentityTemplate[] = ",gruppe-,station% 'id=%g;name=%n;grp=%$;typ=TRQ-N;ver=1;";
constexpr char kStoredFactorsQuery[] = ",regPN_fac-?,!";
constexpr char kStoredFactors[] =
    ",regPN_fac-,regIN_fac-,regUN_fac-,!+ 'knu1=%&!;knu2=%!;kni1=%&!;kni2=%!;knp1=%&!;knp2=%!'";
constexpr char kDerivedFactors[] =
    ",regknu-,regirange-,regkni-,*,du,pick 3,*,3,sqrt,*,sw,pick 3,!+ "
    "'knu1=%&!;knu2=%!;kni1=%&!;kni2=%!;knp1=%&!;knp2=%!'";
// Old devices of every variant of the basic family (TRQ-NB, TRQ-NK, TRQ-NKB)
// answer the type query with a text beginning like this.
constexpr char kBasicFamily[] = "TRQ-N";
// Versions from this one on deliver the header ready-made.
constexpr double kNewDeviceVersion = 2;

double NumericValue(const QString& reply) {
  return recorder::LeadingNumber(reply.toStdString());
}

bool IsErrorReply(const QString& reply) {
  return reply.endsWith(u">>");
}

}  // namespace

bool IsValidHeader(const QString& header) {
  return !header.trimmed().isEmpty() && !IsErrorReply(header) &&
         !header.startsWith(QLatin1StringView(kRepeatedHeaderReadError));
}

QString QueryDeviceHeader(ECL_Modul& ecl, const QString& address, bool& old_device) {
  const auto send = [&](const char* fragment) {
    std::int16_t tries = kRequestTries;
    return ecl.SendCommand(address + QLatin1StringView(fragment), false, false, tries);
  };
  // Firmware too old to know the version query answers it with an error,
  // whose value 0 leads to the old-device path as well.
  if (NumericValue(send(kVersionQuery)) >= kNewDeviceVersion) {
    old_device = false;
    return send(kHeaderRequest);
  }
  old_device = true;
  const QString type = send(kTypeQuery);
  if (!type.startsWith(QLatin1StringView(kBasicFamily))) {
    return QString::fromLatin1(kHeaderNotCreatable);
  }
  const QString identity = send(kIdentityTemplate);
  // Glued to a good second part, an error reply would no longer end with
  // ">>" and would pass for a header.
  if (IsErrorReply(identity)) return identity;
  // An old firmware without stored factors answers the query with an error
  // (value 0) and gets the derived ones.
  const bool stored = NumericValue(send(kStoredFactorsQuery)) != 0;
  return identity + send(stored ? kStoredFactors : kDerivedFactors);
}

QString ReadDeviceHeader(ECL_Modul& ecl, LogFile& log, const QString& address, bool& old_device) {
  const QString place = u" ("_s + address + ecl.connectionName() + u')';
  for (int disagreements = 0;;) {
    const QString first = QueryDeviceHeader(ecl, address, old_device);
    const QString second = QueryDeviceHeader(ecl, address, old_device);
    if (first == second) return first;
    if (++disagreements < kHeaderReadAttempts) {
      log.WriteLogLine(u"  Note: header read error"_s + place);
      continue;
    }
    const QString result = QString::fromLatin1(kRepeatedHeaderReadError) + place;
    log.ReportMessage(result, Buttons::kOk, Icon::kCritical, QString());
    return result;
  }
}

}  // namespace foundation
