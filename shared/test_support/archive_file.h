#pragma once
// Writes an archive with exactly the entries a test names, hostile ones included (names with
// "..", absolute names, links, devices), so that a test can show what an unpacker does with them.

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ArchiveEntry {
  enum class Type { File, Folder, SymbolicLink, Device };
  std::string name;
  std::string content;
  Type type = Type::File;
  std::string link;  // where a symbolic link points
};

enum class ArchiveForm { TarGz, Zip };

/// Writes `entries` to `path` in `form`; false when the file cannot be written.
bool write_archive(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries,
                   ArchiveForm form = ArchiveForm::TarGz);

}  // namespace test_support
