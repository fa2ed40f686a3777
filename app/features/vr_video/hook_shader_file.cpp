#include "app/features/vr_video/hook_shader_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QSaveFile>

#include "app/services/file_service.h"

namespace app::features::vr_video {

namespace {

PlayerError failure(const QString& text) { return {PlayerError::Kind::Engine, text}; }

std::filesystem::path shader_path(const std::filesystem::path& folder, int slot) {
  return folder / ("vr360_proj_" + std::to_string(slot) + ".glsl");
}

}  // namespace

std::filesystem::path hook_shader_folder() { return services::UserFolders::of_this_user().cache; }

tl::expected<QString, PlayerError> write_hook_shader(const std::filesystem::path& folder, int slot,
                                                     const QString& text) {
  std::error_code error;
  if (std::filesystem::create_directories(folder, error)) ::chmod(folder.c_str(), 0700);
  if (error) return tl::unexpected(failure(QString::fromStdString(error.message())));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid() ||
      (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return tl::unexpected(failure(QStringLiteral("The shader folder is not private: ") +
                                  QString::fromStdString(folder.string())));
  }
  const QString path = QString::fromStdString(shader_path(folder, slot).string());
  // The temporary file and the rename replace whatever lies under the name, a link included.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return tl::unexpected(failure(file.errorString()));
  file.write(text.toUtf8());
  if (!file.commit()) return tl::unexpected(failure(file.errorString()));
  return path;
}

void remove_hook_shader(const std::filesystem::path& folder, int slot) {
  std::error_code ignored;
  std::filesystem::remove(shader_path(folder, slot), ignored);
}

}  // namespace app::features::vr_video
