#include "app/services/update/package_install.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "app/services/update/appcast.h"
#include "shared/confined_archive/confined_archive.h"

namespace app::services::update {
namespace {

namespace fs = std::filesystem;

using core::ErrorKind;

// A package or a folder that the rules keep from being installed.
tl::unexpected<core::Error> refused(const QString& text) {
  return core::fail(ErrorKind::Refused, text);
}
tl::unexpected<core::Error> failed(const QString& text) {
  return core::fail(ErrorKind::Failed, text);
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

bool own_install(const fs::path& folder) {
  struct stat mark {};
  return user_owned(folder) && ::lstat((folder / kInstallMark).c_str(), &mark) == 0 &&
         S_ISREG(mark.st_mode) && mark.st_uid == ::geteuid();
}

core::Result<void> unpack_confined(const fs::path& archive_path, const fs::path& target,
                                   const PackageLimits& limits) {
  using Kind = confined_archive::ArchiveError::Kind;
  auto done = confined_archive::unpack(
      archive_path, target, {.maxEntries = limits.maxEntries, .maxBytes = limits.maxBytes});
  if (done) return {};
  switch (done.error().kind) {
    case Kind::NotAnArchive:
      return failed(QStringLiteral("The update package is not an archive"));
    case Kind::Damaged:
      return failed(QStringLiteral("The update package is damaged"));
    case Kind::Outside:
      return refused(QStringLiteral("The update package names a place outside its folder"));
    case Kind::NotAFile:
      return refused(QStringLiteral("The update package holds something other than files"));
    case Kind::TooLarge:
      return refused(QStringLiteral("The update package is larger than allowed"));
    case Kind::Empty:
      return failed(QStringLiteral("The update package is empty"));
    case Kind::Filesystem:
      break;
  }
  return failed(QStringLiteral("The update cannot be unpacked"));
}

namespace {

// Writes what the unpack left in the page cache to the disk, files first and each folder after
// what it holds, so that a crash after the swap never leaves a program of truncated files.
bool sync_tree(const fs::path& folder) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    const auto type = it->symlink_status(error).type();
    if (error) return false;
    if (type != fs::file_type::regular && type != fs::file_type::directory) continue;
    const int fd = ::open(it->path().c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
      if (fd >= 0) ::close(fd);
      return false;
    }
    ::close(fd);
  }
  if (error) return false;
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

void sync_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The version the package's own install mark names: inside the signed package, unlike the feed's.
std::optional<QString> package_version(const fs::path& mark) {
  const int fd = ::open(mark.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[256];
  const ssize_t n = ::read(fd, text, sizeof text);
  ::close(fd);
  if (n <= 0 || static_cast<std::size_t>(n) == sizeof text) return std::nullopt;
  const QString version = QString::fromUtf8(text, n).trimmed();
  if (version.isEmpty() || version.contains(QLatin1Char('\n'))) return std::nullopt;
  return version;
}

std::string hidden_name(const fs::path& install, const char* suffix) {
  return "." + install.filename().string() + suffix;
}

}  // namespace

void finish_earlier_install(const fs::path& install) {
  const fs::path parent = install.parent_path();
  const std::string old = hidden_name(install, ".old");
  const std::string staging = hidden_name(install, ".new-");
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(parent, error)) {
    const std::string name = entry.path().filename().string();
    if (name != old && !name.starts_with(staging)) continue;
    // Only folders of ours: the same checks as the program folder itself.
    if (!user_owned(entry.path())) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

core::Result<void> install_package(const fs::path& archive_path, const fs::path& install,
                                   const QString& current_version, const PackageLimits& limits) {
  if (!own_install(install)) {
    return refused(QStringLiteral("The program folder is not the user's own install"));
  }
  const fs::path parent = install.parent_path();
  std::string staging_pattern = (parent / (hidden_name(install, ".new-") + "XXXXXX")).string();
  if (::mkdtemp(staging_pattern.data()) == nullptr) {
    return failed(QStringLiteral("No folder for the update beside the program"));
  }
  const fs::path staging(staging_pattern);
  std::error_code ignored;
  const auto give_up = [&](ErrorKind kind, const QString& why) {
    fs::remove_all(staging, ignored);
    return core::fail(kind, why);
  };
  if (auto unpacked = unpack_confined(archive_path, staging, limits); !unpacked) {
    fs::remove_all(staging, ignored);
    return unpacked;
  }
  struct stat mark {};
  if (::lstat((staging / kInstallMark).c_str(), &mark) != 0 || !S_ISREG(mark.st_mode)) {
    return give_up(ErrorKind::Refused,
                   QStringLiteral("The update package is not a program folder"));
  }
  const auto version = package_version(staging / kInstallMark);
  if (!version)
    return give_up(ErrorKind::Refused,
                   QStringLiteral("The update package does not say its version"));
  if (compare_versions(*version, current_version) < 0) {
    return give_up(ErrorKind::Refused,
                   QStringLiteral("The update package is older than the installed program"));
  }
  ::chmod(staging.c_str(), 0755);
  if (!sync_tree(staging))
    return give_up(ErrorKind::Failed, QStringLiteral("The update cannot be written"));
  // One atomic exchange: at every moment of a crash there is a whole program folder in place.
  if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, install.c_str(), RENAME_EXCHANGE) != 0) {
    return give_up(ErrorKind::Failed, QStringLiteral("The program folder cannot be replaced"));
  }
  sync_folder(parent);
  // The old program stays beside the new one until the new one has started.
  const fs::path old = parent / hidden_name(install, ".old");
  fs::remove_all(old, ignored);
  if (::rename(staging.c_str(), old.c_str()) == 0) sync_folder(parent);
  return {};
}

}  // namespace app::services::update
