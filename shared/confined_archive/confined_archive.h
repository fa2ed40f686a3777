#pragma once
// The one way the system unpacks an archive (tar, plain or compressed with gzip or xz; zip): every
// entry is confined to the target folder. Absolute names, "..", links, devices and anything past
// the limits fail the whole unpack; the caller removes what was unpacked before the failure.

#include <cstdint>
#include <filesystem>
#include <string>

#include <tl/expected.hpp>

namespace confined_archive {

struct ArchiveError {
  enum class Kind {
    NotAnArchive,  // the file cannot be read as an archive of a known form
    Damaged,       // an entry cannot be read
    Outside,       // an entry names a place outside the target
    NotAFile,      // a link, a device or anything else than files and folders
    TooLarge,      // more entries or bytes than allowed
    Empty,         // no entry at all
    Filesystem,    // the target cannot be written
  };
  Kind kind = Kind::Damaged;
  std::string text;
};

struct Limits {
  std::int64_t maxEntries = 20000;
  std::int64_t maxBytes = std::int64_t{2} << 30;
};

/// Unpacks `archive` into `target`, an existing folder.
tl::expected<void, ArchiveError> unpack(const std::filesystem::path& archive,
                                        const std::filesystem::path& target,
                                        const Limits& limits = {});

}  // namespace confined_archive
