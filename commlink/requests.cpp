/*
 * Request drives one command through the polling calls of ServerApi: it sends, calls the caller's
 * hook and then waits at most 10 ms, for as long as CStatus reports the link busy, reads the
 * reply, and sends again only while CErrStatus reports a checksum error. SearchDevices and
 * TestConnection build on it. TestConnection uses a Server of its own, so the probe does not touch
 * the handles of the caller's server.
 */
#include "commlink/requests.h"

#include "commlink/server.h"
#include "commlink/text.h"

namespace commlink {

using namespace Qt::StringLiterals;

namespace {

// Longest wait between two calls of the caller's event hook.
constexpr int kPollSliceMs = 10;

constexpr Text kLinkWorks{"Verbindung in Ordnung, ein Gerät antwortet.",
                          "The connection works and a device answers."};
constexpr Text kNoDevice{"Die Verbindung steht, aber kein Gerät antwortet: ",
                         "The link is open, but no device answers: "};

}  // namespace

QString Request(ServerApi& server, Handle handle, const QString& command, int tries,
                const BetweenPolls& between_polls) {
  QString reply;
  // Zero or negative tries still give one transmission.
  for (int i = 0; i < std::max(tries, 1); ++i) {
    // A refused send (unknown handle, or a request still running) is not waited for; with Server
    // the caller gets the not-open text or an empty string.
    if (!server.CSend(handle, command)) return server.CReceive(handle);
    while (server.CStatus(handle) != 0) {
      if (between_polls) between_polls();
      server.WaitForReply(handle, kPollSliceMs);
    }
    reply = server.CReceive(handle);
    // No reply or a lost link is returned at once; only checksum errors are sent again, and after
    // the last try the damaged reply itself is returned.
    if (!server.CErrStatus(handle)) break;
  }
  return reply;
}

DeviceSearch SearchDevices(ServerApi& server, Handle handle, const BetweenPolls& between_polls) {
  DeviceSearch search;
  const QString reply = Request(server, handle, QString::fromLatin1(kDeviceSearchCommand),
                                kOwnRequestTries, between_polls);
  // Every error text of the component ends with ">>", for example "<<No reply from the device>>",
  // and no device line does.
  if (reply.endsWith(u">>")) {
    search.error = reply;
    return search;
  }
  // "01:A  [g]\r\n\r\n02:B  [h]\r\n" gives two entries: the CR is chopped and blank lines are
  // dropped.
  for (QString line : reply.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    if (!line.trimmed().isEmpty()) search.devices << line;
  }
  return search;
}

ConnectionTest TestConnection(const Connection& connection, bool english,
                              const BetweenPolls& between_polls) {
  ConnectionTest test;
  Server server;
  server.set_english(english);
  const OpenResult opened = server.OpenConnection(connection);
  if (!opened.ok()) {
    test.message = opened.description;
    return test;
  }
  test.link_open = true;
  // The timeout is set before the first send, because CSend passes the handle's timeout to the
  // link.
  server.SetCTimeout(opened.handle, connection.dial_up() ? kProbeTimeoutDialUpS : kProbeTimeoutS);
  const QString reply = Request(server, opened.handle, QString::fromLatin1(kProbeCommand),
                                kOwnRequestTries, between_polls);
  test.device_answers = reply == QLatin1StringView(kProbeReply);
  test.message = test.device_answers ? Tr(kLinkWorks, english) : Tr(kNoDevice, english) + reply;
  // Closing the handle destroys its link, which hangs up a dial-up call.
  server.CClose(opened.handle);
  return test;
}

}  // namespace commlink
