#include "shared/confined_archive/confined_archive.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "shared/test_support/archive_file.h"
#include "shared/test_support/child_process.h"
#include "shared/test_support/temp_folder.h"

namespace confined_archive {
namespace {

using test_support::ArchiveEntry;
using test_support::ArchiveForm;
using test_support::write_archive;
using Type = ArchiveEntry::Type;

TEST(ConfinedArchive, entries_that_reach_outside_the_folder_fail_the_whole_unpack) {
  test_support::TempFolder temp;
  struct Case {
    const char* name;
    std::vector<ArchiveEntry> entries;
    ArchiveForm form;
    std::optional<ArchiveError::Kind> error;
  };
  const Case cases[] = {
      {"plain files",
       {{"bin/", "", Type::Folder}, {"bin/orvelxr", "program"}, {"README", "x"}},
       ArchiveForm::TarGz,
       std::nullopt},
      {"zip", {{"scene/env.hdr", "pixels"}}, ArchiveForm::Zip, std::nullopt},
      {"parent step", {{"../escaped", "x"}}, ArchiveForm::TarGz, ArchiveError::Kind::Outside},
      {"hidden parent step",
       {{"bin/../../escaped", "x"}},
       ArchiveForm::TarGz,
       ArchiveError::Kind::Outside},
      {"zip parent step", {{"../escaped", "x"}}, ArchiveForm::Zip, ArchiveError::Kind::Outside},
      {"absolute", {{"/tmp/escaped", "x"}}, ArchiveForm::TarGz, ArchiveError::Kind::Outside},
      {"symbolic link",
       {{"lib", "", Type::SymbolicLink, "/etc"}},
       ArchiveForm::TarGz,
       ArchiveError::Kind::NotAFile},
      {"device", {{"dev", "", Type::Device}}, ArchiveForm::TarGz, ArchiveError::Kind::NotAFile},
      {"empty", {}, ArchiveForm::TarGz, ArchiveError::Kind::Empty},
      // As "tar -C folder -czf archive ." writes it: the folder itself first, then "./" names.
      {"dot names",
       {{"./", "", Type::Folder}, {"./bin/", "", Type::Folder}, {"./bin/tool", "t"}},
       ArchiveForm::TarGz,
       std::nullopt},
  };
  int n = 0;
  for (const auto& c : cases) {
    const auto file = temp / ("p" + std::to_string(n));
    const auto target = temp / ("t" + std::to_string(n++));
    std::filesystem::create_directories(target);
    write_archive(file, c.entries, c.form);
    auto done = unpack(file, target);
    EXPECT_EQ(done.has_value(), !c.error) << c.name;
    if (!done && c.error) {
      EXPECT_EQ(done.error().kind, *c.error) << c.name << ": " << done.error().text;
    }
    EXPECT_FALSE(std::filesystem::exists(temp.path().parent_path() / "escaped")) << c.name;
  }
  EXPECT_EQ(temp.read("t0/bin/orvelxr"), "program");
  EXPECT_EQ(temp.read("t1/scene/env.hdr"), "pixels");
  EXPECT_EQ(temp.read("t9/bin/tool"), "t");
}

TEST(ConfinedArchive, an_archive_made_by_tar_from_inside_its_folder_unpacks) {
  test_support::TempFolder temp;
  temp.write("made/lib/engine.so", "engine");
  temp.write("made/README", "read me");
  test_support::ChildProcess tar(
      "/usr/bin/tar", {"-C", (temp / "made").string(), "-czf", (temp / "rt.tar.gz").string(), "."});
  ASSERT_EQ(tar.wait(std::chrono::seconds(30)), std::optional<int>(0)) << tar.err();
  std::filesystem::create_directories(temp / "into");
  const auto done = unpack(temp / "rt.tar.gz", temp / "into");
  ASSERT_TRUE(done) << done.error().text;
  EXPECT_EQ(temp.read("into/lib/engine.so"), "engine");
  EXPECT_EQ(temp.read("into/README"), "read me");
}

TEST(ConfinedArchive, an_archive_cut_short_is_reported_damaged_not_as_a_write_failure) {
  test_support::TempFolder temp;
  std::string noise(256 * 1024, '\0');  // does not compress, so half the file is half the entry
  std::uint32_t state = 1;
  for (auto& byte : noise) byte = static_cast<char>((state = state * 1664525u + 1013904223u) >> 24);
  write_archive(temp / "whole", {{"engine.so", noise}});
  std::filesystem::copy_file(temp / "whole", temp / "cut");
  std::filesystem::resize_file(temp / "cut", std::filesystem::file_size(temp / "whole") / 2);
  std::filesystem::create_directories(temp / "into");
  const auto done = unpack(temp / "cut", temp / "into");
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, ArchiveError::Kind::Damaged) << done.error().text;
  EXPECT_EQ(done.error().text, "a damaged entry: engine.so");
}

TEST(ConfinedArchive, a_sparse_entry_counts_with_its_holes_against_the_budget) {
  test_support::TempFolder temp;
  temp.write("made/holes", "");
  std::filesystem::resize_file(temp / "made/holes", std::uintmax_t{64} << 20);
  test_support::ChildProcess tar("/usr/bin/tar",
                                 {"-C", (temp / "made").string(), "--sparse", "-czf",
                                  (temp / "sparse.tar.gz").string(), "holes"});
  ASSERT_EQ(tar.wait(std::chrono::seconds(30)), std::optional<int>(0)) << tar.err();
  ASSERT_LT(std::filesystem::file_size(temp / "sparse.tar.gz"), 4096u)
      << "the holes are not stored";
  std::filesystem::create_directories(temp / "into");
  const auto done = unpack(temp / "sparse.tar.gz", temp / "into", {.maxBytes = 1 << 20});
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().kind, ArchiveError::Kind::TooLarge) << done.error().text;

  std::filesystem::create_directories(temp / "roomy");
  ASSERT_TRUE(unpack(temp / "sparse.tar.gz", temp / "roomy", {.maxBytes = std::int64_t{65} << 20}));
  EXPECT_EQ(std::filesystem::file_size(temp / "roomy/holes"), std::uintmax_t{64} << 20);
}

TEST(ConfinedArchive, limits_and_files_that_are_no_archive_fail) {
  test_support::TempFolder temp;
  write_archive(temp / "big", {{"a", std::string(5000, 'a')}, {"b", "b"}, {"c", "c"}});
  std::filesystem::create_directories(temp / "t1");
  auto bytes = unpack(temp / "big", temp / "t1", {.maxEntries = 10, .maxBytes = 4096});
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().kind, ArchiveError::Kind::TooLarge);
  std::filesystem::create_directories(temp / "t2");
  auto entries = unpack(temp / "big", temp / "t2", {.maxEntries = 2, .maxBytes = 1 << 20});
  ASSERT_FALSE(entries);
  EXPECT_EQ(entries.error().kind, ArchiveError::Kind::TooLarge);

  temp.write("text", "just some words, no archive at all");
  std::filesystem::create_directories(temp / "t3");
  auto text = unpack(temp / "text", temp / "t3");
  EXPECT_FALSE(text);
  // A file already there is never written through.
  write_archive(temp / "again", {{"x", "new"}});
  temp.write("t4/x", "old");
  EXPECT_FALSE(unpack(temp / "again", temp / "t4"));
  EXPECT_EQ(temp.read("t4/x"), "old");
}

}  // namespace
}  // namespace confined_archive
