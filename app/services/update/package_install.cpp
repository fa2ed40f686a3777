#include "app/services/update/package_install.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "shared/confined_archive/confined_archive.h"

namespace app::services::update {
namespace {

namespace fs = std::filesystem;

tl::unexpected<QString> failed(const QString& text) { return tl::unexpected(text); }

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

tl::expected<void, QString> unpack_confined(const fs::path& archive_path, const fs::path& target,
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
      return failed(QStringLiteral("The update package names a place outside its folder"));
    case Kind::NotAFile:
      return failed(QStringLiteral("The update package holds something other than files"));
    case Kind::TooLarge:
      return failed(QStringLiteral("The update package is larger than allowed"));
    case Kind::Empty:
      return failed(QStringLiteral("The update package is empty"));
    case Kind::Filesystem:
      break;
  }
  return failed(QStringLiteral("The update cannot be unpacked"));
}

tl::expected<void, QString> install_package(const fs::path& archive_path, const fs::path& install,
                                            const PackageLimits& limits) {
  if (!own_install(install)) {
    return failed(QStringLiteral("The program folder is not the user's own install"));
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
  struct stat mark {};
  if (::lstat((staging / kInstallMark).c_str(), &mark) != 0 || !S_ISREG(mark.st_mode)) {
    fs::remove_all(staging, ignored);
    return failed(QStringLiteral("The update package is not a program folder"));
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
