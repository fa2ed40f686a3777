#include "shared/confined_archive/confined_archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <optional>

namespace confined_archive {
namespace {

namespace fs = std::filesystem;

tl::unexpected<ArchiveError> failed(ArchiveError::Kind kind, std::string text) {
  return tl::unexpected(ArchiveError{kind, std::move(text)});
}

// A relative name of plain parts only: no root, no "..", nothing empty but a trailing "/". "."
// parts name the folder they stand in ("./" is the target itself: an empty name).
std::optional<fs::path> confined_name(const char* raw) {
  if (raw == nullptr || *raw == '\0') return std::nullopt;
  const fs::path name(raw);
  if (name.is_absolute() || name.has_root_name()) return std::nullopt;
  fs::path clean;
  for (const auto& part : name) {
    const std::string text = part.string();
    if (text.empty() || text == ".") continue;
    if (text == "..") return std::nullopt;
    clean /= part;
  }
  return clean;
}

enum class Written { Ok, Damaged, Failed, TooLarge };

// `declared` is the length the entry's header gives, -1 when it gives none: a sparse entry that
// ends in a hole carries no data up to its end.
Written write_file(archive* reader, const fs::path& path, mode_t mode, std::int64_t declared,
                   std::int64_t& budget) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        (mode & 0755) | 0600);
  if (fd < 0) return Written::Failed;
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  Written result = Written::Ok;
  // The file's length so far, holes of a sparse entry included: that is what it takes from the
  // budget, not only the data blocks it carries.
  std::int64_t length = 0;
  for (;;) {
    const int r = archive_read_data_block(reader, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) {  // cut short or corrupt: the archive's fault, not the disk's
      result = Written::Damaged;
      break;
    }
    if (offset < 0 || offset - length > budget ||
        static_cast<std::int64_t>(size) > budget - (offset - length)) {
      result = Written::TooLarge;
      break;
    }
    const std::int64_t end = offset + static_cast<std::int64_t>(size);
    if (end > length) {
      budget -= end - length;
      length = end;
    }
    if (::pwrite(fd, block, size, offset) != static_cast<ssize_t>(size)) {
      result = Written::Failed;
      break;
    }
  }
  if (result == Written::Ok && declared > length) {
    if (declared - length > budget) {
      result = Written::TooLarge;
    } else if (::ftruncate(fd, declared) != 0) {
      result = Written::Failed;
    } else {
      budget -= declared - length;
    }
  }
  if (::close(fd) != 0 && result == Written::Ok) result = Written::Failed;
  return result;
}

}  // namespace

tl::expected<void, ArchiveError> unpack(const fs::path& archive_path, const fs::path& folder,
                                        const Limits& limits) {
  // Without a trailing separator, so that the walk up from an entry meets it.
  const fs::path target = (folder / "").parent_path();
  std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
  archive_read_support_format_tar(reader.get());
  archive_read_support_format_zip(reader.get());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_filter_xz(reader.get());
  archive_read_support_filter_none(reader.get());
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return failed(ArchiveError::Kind::NotAnArchive, "not an archive");
  }
  std::int64_t entries = 0;
  std::int64_t budget = limits.maxBytes;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return failed(ArchiveError::Kind::Damaged, "a damaged entry");
    if (++entries > limits.maxEntries) {
      return failed(ArchiveError::Kind::TooLarge, "too many entries");
    }
    const char* raw_name = archive_entry_pathname(entry);
    const auto name = confined_name(raw_name);
    if (!name) {
      return failed(ArchiveError::Kind::Outside,
                    std::string("an entry outside its folder: ") + (raw_name ? raw_name : ""));
    }
    const auto type = archive_entry_filetype(entry);
    if (name->empty()) {
      if (type == AE_IFDIR) continue;  // the target folder itself
      return failed(ArchiveError::Kind::Outside,
                    std::string("an entry outside its folder: ") + (raw_name ? raw_name : ""));
    }
    const fs::path path = target / *name;
    std::error_code error;
    if (type == AE_IFDIR) {
      fs::create_directories(path, error);
      if (error) return failed(ArchiveError::Kind::Filesystem, error.message());
      continue;
    }
    if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
      return failed(ArchiveError::Kind::NotAFile, "an entry that is not a file: " + name->string());
    }
    fs::create_directories(path.parent_path(), error);
    if (error) return failed(ArchiveError::Kind::Filesystem, error.message());
    // The folders on the way are ones this unpack made; never a link put there by other hands.
    for (fs::path step = path.parent_path(); step != target && step.has_relative_path();
         step = step.parent_path()) {
      if (fs::is_symlink(step)) return failed(ArchiveError::Kind::Outside, "a linked folder");
    }
    // The length the entry declares counts too: a sparse entry can end in a hole.
    const std::int64_t declared = archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1;
    if (declared > budget) return failed(ArchiveError::Kind::TooLarge, "more bytes than allowed");
    switch (write_file(reader.get(), path, archive_entry_perm(entry), declared, budget)) {
      case Written::Ok:
        break;
      case Written::TooLarge:
        return failed(ArchiveError::Kind::TooLarge, "more bytes than allowed");
      case Written::Damaged:
        return failed(ArchiveError::Kind::Damaged, "a damaged entry: " + name->string());
      case Written::Failed:
        return failed(ArchiveError::Kind::Filesystem, "cannot write " + name->string());
    }
  }
  if (entries == 0) return failed(ArchiveError::Kind::Empty, "no entries");
  return {};
}

}  // namespace confined_archive
