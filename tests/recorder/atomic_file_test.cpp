/*
 * Tests writing a file through a temporary file that replaces the target only when the callback
 * reports success. The callback writes into an AtomicFileWriter and may copy byte ranges of the
 * old target with CopyFileRange. Reading the target inside the callback still gives the old
 * content, because the target is not replaced before the commit. On failure the old content stays,
 * and no extra file is left in the folder.
 */
#include "recorder/atomic_file.h"

#include <gtest/gtest.h>

#include "tests/recorder/temp_folder.h"

namespace recorder {
namespace {

using testing::TempFolder;

// Counts folder entries; a count of one after a write shows that no temporary file was left next
// to the target.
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
  // The callback returns false after writing, so the half-written text is discarded.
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
  // With the folder missing the call fails, and the error text contains the file name.
  EXPECT_NE(error.find("x.kdt"), std::string::npos) << error;
}

TEST(AtomicFile, CopiesARangeOfTheOldFile) {
  TempFolder dir;
  const auto target = dir.Write("data.kdt", "header\r\nline 1\r\nline 2\r\n");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(
      target,
      [&](AtomicFileWriter& out) {
        // Offset 8 is just past "header\r\n", so copying from there to the end (-1) appends both
        // lines, and the range 0, 6 appends "header".
        return out.Write("new header\r\n") && CopyFileRange(out, target, 8, -1, &error) &&
               CopyFileRange(out, target, 0, 6, &error);
      },
      &error))
      << error;
  EXPECT_EQ(TempFolder::Read(target), "new header\r\nline 1\r\nline 2\r\nheader");
  // A range beyond the end is an error, and the file stays.
  EXPECT_FALSE(WriteFileAtomically(
      target, [&](AtomicFileWriter& out) { return CopyFileRange(out, target, 10, 100, &error); },
      &error));
  // A range past the end fails the whole write, the error names the target, and no temporary file
  // remains.
  EXPECT_NE(error.find("data.kdt"), std::string::npos) << error;
  EXPECT_EQ(FilesIn(dir.path()), 1u);
}

TEST(AtomicFile, AbandonedWriterRemovesItsTemporaryFile) {
  TempFolder dir;
  const auto target = dir / "new.kdt";
  {
    AtomicFileWriter writer(target);
    // Open gets a null error pointer here; the writer is destroyed at the end of the block without
    // committing, which removes its temporary file and never creates the target.
    ASSERT_TRUE(writer.Open(nullptr));
    writer.Write("never committed");
    EXPECT_TRUE(std::filesystem::exists(writer.temp_path()));
  }
  EXPECT_FALSE(std::filesystem::exists(target));
  EXPECT_EQ(FilesIn(dir.path()), 0u);
}

}  // namespace
}  // namespace recorder
