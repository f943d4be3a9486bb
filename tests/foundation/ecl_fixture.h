/*
 * Gives header-query and channel tests a ready ECL_Modul whose server comes from FakeServerFactory
 * over server_. Tests script replies and inspect sent commands through server_, and call Connect
 * before a request that should reach it.
 */
#pragma once
// A command channel wired to a scripted component, dialog and host, with a
// settings store and log file in a temporary folder.

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "foundation/ecl_modul.h"
#include "tests/foundation/fake_server.h"
#include "tests/foundation/test_support.h"

namespace foundation::testing {

using namespace Qt::StringLiterals;

class EclFixture : public ::testing::Test {
 protected:
  // Both the host and the server factory are installed before any test can open the channel.
  EclFixture() {
    settings_.set_host(&host_);
    ecl_.set_server_factory(testing::FakeServerFactory(server_));
  }

  void UseDialog() {
    // Each dialog the channel asks for is a new FakeDialog built on dialog_.
    ecl_.set_dialog_factory([this] { return std::make_unique<FakeDialog>(dialog_); });
  }

  void Connect() {
    ecl_.set_connectionName(u"peer north"_s);
    ASSERT_TRUE(ecl_.OpenServer(true));
    // Resetting the count means tests see only the openings caused by the code under test.
    server_.opens = 0;
  }

  // tries is a reference, so tests can check how many tries are left.
  QString Send(const QString& command, std::int16_t& tries, bool allow_events = false,
               bool show_errors = false) {
    return ecl_.SendCommand(command, allow_events, show_errors, tries);
  }

  QString LogText() const {
    QFile f(log_.path());
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
  }

  // ecl_ is declared last, so it is built after everything it uses and destroyed before it. dir_
  // comes first because store_ takes its folder.
  QTemporaryDir dir_;
  SettingsStore store_{dir_.path() + u"/config"_s};
  ScriptedHost host_;
  AppSettings settings_{store_, u"Collector"_s, dir_.path() + u'/'};
  LogFile log_{settings_};
  ServerScript server_;
  DialogScript dialog_;
  ECL_Modul ecl_{settings_, log_};
};

}  // namespace foundation::testing
