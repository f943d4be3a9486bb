#include "recorder/atomic_file.h"

#include <gtest/gtest.h>

#include "tests/recorder/temp_folder.h"

namespace recorder {
namespace {

using testing::TempFolder;

std::size_t FilesIn(const std::filesystem::path& folder) {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder))
    ++n;
  return n;
}

TEST(AtomicFile, ReplacesTheTargetAndLeavesNoTemporaryFile) {
  TempFolder dir;
  const auto target = dir.Write("data.kdt", "old");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(
      target,
      [](AtomicFileWriter& out) {
        out.Write("new ");
        out.stream() << "content " << 42;
        return out.ok();
      },
      &error))
      << error;
  EXPECT_EQ(TempFolder::Read(target), "new content 42");
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(AtomicFile, GivingUpOrFailingLeavesTheOldFileUntouched) {
  TempFolder dir;
  const auto target = dir.Write("data.kdt", "old");
  std::string error;
  EXPECT_FALSE(WriteFileAtomically(
      target,
      [](AtomicFileWriter& out) {
        out.Write("half");
        return false;
      },
      &error));
  EXPECT_EQ(TempFolder::Read(target), "old");
  EXPECT_EQ(FilesIn(dir.path()), 1u);

  // A folder that does not exist: the error names the file.
  const auto missing = dir / "no-such-folder" / "x.kdt";
  error.clear();
  EXPECT_FALSE(WriteFileAtomically(
      missing, [](AtomicFileWriter&) { return true; }, &error));
  EXPECT_NE(error.find("x.kdt"), std::string::npos) << error;
}

TEST(AtomicFile, AbandonedWriterRemovesItsTemporaryFile) {
  TempFolder dir;
  const auto target = dir / "new.kdt";
  {
    AtomicFileWriter writer(target);
    ASSERT_TRUE(writer.Open(nullptr));
    writer.Write("never committed");
    EXPECT_TRUE(std::filesystem::exists(writer.temp_path()));
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(FilesIn(dir.path()), 0u);
}

}  // namespace
}  // namespace recorder
