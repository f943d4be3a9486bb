// Runs the communication component's tests inside a QCoreApplication (the
// fake peers run event loops), with the configuration folder pointed into a
// temporary folder so that no test reaches the user's connection list.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  QTemporaryDir home;
  if (!home.isValid()) return 1;
  qputenv("MEVANA_CONFIG_DIR", (home.path() + QStringLiteral("/config/Mevana")).toUtf8());
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
