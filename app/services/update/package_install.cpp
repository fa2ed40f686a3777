#include "app/services/update/package_install.h"

#include <QCoreApplication>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>

namespace app::services::update {
namespace {

namespace fs = std::filesystem;

tl::unexpected<QString> failed(const QString& text) { return tl::unexpected(text); }

// A relative name of plain parts only: no root, no "..", nothing empty but a trailing "/".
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
  if (clean.empty()) return std::nullopt;
  return clean;
}

bool write_file(archive* reader, const fs::path& path, mode_t mode, std::int64_t& budget) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        (mode & 0755) | 0600);
  if (fd < 0) return false;
  const void* block = nullptr;
  size_t size = 0;
  la_int64_t offset = 0;
  bool ok = true;
  for (;;) {
    const int r = archive_read_data_block(reader, &block, &size, &offset);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) {
      ok = false;
      break;
    }
    budget -= static_cast<std::int64_t>(size);
    if (budget < 0 || ::pwrite(fd, block, size, offset) != static_cast<ssize_t>(size)) {
      ok = false;
      break;
    }
  }
  if (::close(fd) != 0) ok = false;
  return ok;
}

}  // namespace

fs::path running_install_folder() {
  const fs::path program = QCoreApplication::applicationDirPath().toStdString();
  if (program.filename() == "bin") return program.parent_path();
  return program;
}

bool user_owned(const fs::path& folder) {
  struct stat own {};
  struct stat parent {};
  if (::lstat(folder.c_str(), &own) != 0 || !S_ISDIR(own.st_mode)) return false;
  if (::stat(folder.parent_path().c_str(), &parent) != 0) return false;
  const uid_t me = ::geteuid();
  return own.st_uid == me && parent.st_uid == me && ::access(folder.c_str(), W_OK) == 0 &&
         ::access(folder.parent_path().c_str(), W_OK) == 0;
}

tl::expected<void, QString> unpack_confined(const fs::path& archive_path, const fs::path& target,
                                            const PackageLimits& limits) {
  std::unique_ptr<archive, int (*)(archive*)> reader(archive_read_new(), archive_read_free);
  archive_read_support_format_tar(reader.get());
  archive_read_support_filter_gzip(reader.get());
  archive_read_support_filter_xz(reader.get());
  archive_read_support_filter_none(reader.get());
  if (archive_read_open_filename(reader.get(), archive_path.c_str(), 64 * 1024) != ARCHIVE_OK) {
    return failed(QStringLiteral("The update package is not an archive"));
  }
  std::int64_t entries = 0;
  std::int64_t budget = limits.maxBytes;
  for (;;) {
    archive_entry* entry = nullptr;
    const int r = archive_read_next_header(reader.get(), &entry);
    if (r == ARCHIVE_EOF) break;
    if (r != ARCHIVE_OK) return failed(QStringLiteral("The update package is damaged"));
    if (++entries > limits.maxEntries) {
      return failed(QStringLiteral("The update package has too many entries"));
    }
    const auto name = confined_name(archive_entry_pathname(entry));
    if (!name) {
      return failed(QStringLiteral("The update package names a place outside its folder"));
    }
    const fs::path path = target / *name;
    const auto type = archive_entry_filetype(entry);
    const mode_t mode = archive_entry_perm(entry);
    std::error_code error;
    if (type == AE_IFDIR) {
      fs::create_directories(path, error);
      if (error) return failed(QStringLiteral("The update cannot be unpacked"));
      continue;
    }
    if (type != AE_IFREG || archive_entry_hardlink(entry) != nullptr) {
      return failed(QStringLiteral("The update package holds something other than files"));
    }
    fs::create_directories(path.parent_path(), error);
    // A folder on the way must be one this unpack made, never a link planted by an entry.
    if (error || fs::is_symlink(path.parent_path()) ||
        !write_file(reader.get(), path, mode, budget)) {
      return failed(budget < 0 ? QStringLiteral("The update package is larger than allowed")
                               : QStringLiteral("The update cannot be unpacked"));
    }
  }
  if (entries == 0) return failed(QStringLiteral("The update package is empty"));
  return {};
}

tl::expected<void, QString> install_package(const fs::path& archive_path, const fs::path& install,
                                            const PackageLimits& limits) {
  if (!user_owned(install)) {
    return failed(QStringLiteral("The program folder is not the user's own"));
  }
  const fs::path parent = install.parent_path();
  std::string staging_pattern =
      (parent / ("." + install.filename().string() + ".new-XXXXXX")).string();
  if (::mkdtemp(staging_pattern.data()) == nullptr) {
    return failed(QStringLiteral("No folder for the update beside the program"));
  }
  const fs::path staging(staging_pattern);
  std::error_code ignored;
  if (auto unpacked = unpack_confined(archive_path, staging, limits); !unpacked) {
    fs::remove_all(staging, ignored);
    return unpacked;
  }
  ::chmod(staging.c_str(), 0755);
  const fs::path old = parent / ("." + install.filename().string() + ".old");
  fs::remove_all(old, ignored);
  if (::rename(install.c_str(), old.c_str()) != 0) {
    fs::remove_all(staging, ignored);
    return failed(QStringLiteral("The program folder cannot be replaced"));
  }
  if (::rename(staging.c_str(), install.c_str()) != 0) {
    ::rename(old.c_str(), install.c_str());
    fs::remove_all(staging, ignored);
    return failed(QStringLiteral("The program folder cannot be replaced"));
  }
  fs::remove_all(old, ignored);
  return {};
}

}  // namespace app::services::update
