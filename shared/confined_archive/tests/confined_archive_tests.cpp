#include "shared/confined_archive/confined_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shared/test_support/archive_file.h"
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
