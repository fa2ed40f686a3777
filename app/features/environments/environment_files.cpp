#include "app/features/environments/environment_files.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "shared/confined_archive/confined_archive.h"

namespace app::features::environments {
namespace {

namespace fs = std::filesystem;
using Kind = EnvironmentError::Kind;

std::string lower_extension(const fs::path& path) {
  std::string ext = path.extension().string();
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

EnvironmentError fs_error(const std::error_code& error, const fs::path& path) {
  return {Kind::Filesystem, QString::fromStdString(path.string()) + QStringLiteral(": ") +
                                QString::fromStdString(error.message())};
}

QString text_of(const fs::path& path) { return QString::fromStdString(path.string()); }

// Whether `inner` is `outer` or lies below it, both canonical.
bool lies_within(const fs::path& outer, const fs::path& inner) {
  auto o = outer.begin();
  auto i = inner.begin();
  for (; o != outer.end(); ++o, ++i) {
    if (i == inner.end() || *o != *i) return false;
  }
  return true;
}

// The folder of a new environment, created with the assets folder when missing.
EnvironmentResult<fs::path> make_environment_folder(const fs::path& assets, const QString& name) {
  if (clean_asset_name(name) != name || name.isEmpty()) {
    return tl::unexpected(EnvironmentError{Kind::Refused, QStringLiteral("not an asset name")});
  }
  const fs::path folder = assets / name.toStdString();
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return tl::unexpected(fs_error(error, folder));
  return folder;
}

void remove_new_folder(const fs::path& folder, bool existed) {
  if (existed) return;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
}

}  // namespace

bool is_environment_file(const fs::path& path) {
  const std::string ext = lower_extension(path);
  return ext == ".gltf" || ext == ".glb" || ext == ".exr" || ext == ".hdr";
}

bool is_environment_image(const fs::path& path) {
  const std::string ext = lower_extension(path);
  return ext == ".exr" || ext == ".hdr";
}

EnvironmentResult<std::vector<common_kox::data::ImmersiveAsset>> list_environments(
    const fs::path& assets) {
  std::error_code error;
  fs::create_directories(assets, error);
  if (error) return tl::unexpected(fs_error(error, assets));
  std::vector<common_kox::data::ImmersiveAsset> out;
  fs::recursive_directory_iterator it(assets, fs::directory_options::skip_permission_denied, error);
  if (error) return tl::unexpected(fs_error(error, assets));
  for (const fs::recursive_directory_iterator end; it != end; it.increment(error)) {
    if (error) return tl::unexpected(fs_error(error, assets));
    // The entry's own status: a link to a file is not a file of the folder.
    if (!fs::is_regular_file(it->symlink_status()) || !is_environment_file(it->path())) continue;
    const fs::path parent = it->path().parent_path();
    out.push_back({parent.filename().string(), it->path().string()});
  }
  return out;
}

QString clean_asset_name(const QString& suggestion) {
  QString out = suggestion;
  for (QChar& c : out) {
    const char16_t u = c.unicode();
    const bool allowed = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') ||
                         (u >= '0' && u <= '9') || u == '_' || u == '-';
    if (!allowed) c = QLatin1Char('_');
  }
  return out;
}

std::optional<QString> asset_name_error(const QString& name, const fs::path& assets) {
  static const QRegularExpression allowed(QStringLiteral("^[a-zA-Z0-9_-]+$"));
  if (name.isEmpty()) return QStringLiteral("environmentNameRequired");
  if (name.contains(QLatin1Char(' '))) return QStringLiteral("environmentNameNoSpaces");
  if (!allowed.match(name).hasMatch()) return QStringLiteral("environmentNameInvalidChars");
  std::error_code error;
  if (fs::exists(fs::symlink_status(assets / name.toStdString(), error))) {
    return QStringLiteral("environmentNameExists");
  }
  return std::nullopt;
}

EnvironmentResult<bool> folder_has_gltf(const fs::path& folder) {
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return tl::unexpected(fs_error(error, folder));
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return tl::unexpected(fs_error(error, folder));
    if (fs::is_regular_file(it->symlink_status()) && lower_extension(it->path()) == ".gltf") {
      return true;
    }
  }
  return false;
}

EnvironmentResult<void> copy_file_to_assets(const fs::path& file, const QString& name,
                                            const fs::path& assets) {
  std::error_code error;
  const bool existed = fs::exists(assets / name.toStdString(), error);
  auto folder = make_environment_folder(assets, name);
  if (!folder) return tl::unexpected(folder.error());
  if (lower_extension(file) == ".zip") {
    if (auto unpacked = confined_archive::unpack(file, *folder); !unpacked) {
      remove_new_folder(*folder, existed);
      return tl::unexpected(
          EnvironmentError{Kind::Archive, QString::fromStdString(unpacked.error().text)});
    }
    return {};
  }
  fs::copy_file(file, *folder / file.filename(), fs::copy_options::overwrite_existing, error);
  if (error) {
    remove_new_folder(*folder, existed);
    return tl::unexpected(fs_error(error, file));
  }
  return {};
}

EnvironmentResult<void> copy_folder_to_assets(const fs::path& folder, const QString& name,
                                              const fs::path& assets) {
  std::error_code error;
  const fs::path source = fs::canonical(folder, error);
  if (error) return tl::unexpected(fs_error(error, folder));
  fs::create_directories(assets, error);
  if (error) return tl::unexpected(fs_error(error, assets));
  const fs::path target = fs::canonical(assets, error) / name.toStdString();
  if (error) return tl::unexpected(fs_error(error, assets));
  if (lies_within(source, target)) {
    return tl::unexpected(EnvironmentError{
        Kind::Refused, text_of(folder) + QStringLiteral(" holds the assets folder itself")});
  }
  const bool existed = fs::exists(target, error);
  auto made = make_environment_folder(assets, name);
  if (!made) return tl::unexpected(made.error());
  if (auto copied = copy_directory_recursive(source, *made); !copied) {
    remove_new_folder(*made, existed);
    return copied;
  }
  return {};
}

EnvironmentResult<void> copy_directory_recursive(const fs::path& source, const fs::path& target) {
  std::error_code error;
  fs::directory_iterator it(source, error);
  if (error) return tl::unexpected(fs_error(error, source));
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) return tl::unexpected(fs_error(error, source));
    const fs::path to = target / it->path().filename();
    const auto status = it->symlink_status();
    if (fs::is_regular_file(status)) {
      fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, error);
      if (error) return tl::unexpected(fs_error(error, it->path()));
    } else if (fs::is_directory(status)) {
      fs::create_directories(to, error);
      if (error) return tl::unexpected(fs_error(error, to));
      if (auto copied = copy_directory_recursive(it->path(), to); !copied) return copied;
    }
  }
  return {};
}

EnvironmentResult<void> export_file(const fs::path& file, const fs::path& target) {
  QFile in(text_of(file));
  if (!in.open(QIODevice::ReadOnly)) {
    return tl::unexpected(EnvironmentError{
        Kind::Filesystem, text_of(file) + QStringLiteral(": ") + in.errorString()});
  }
  QSaveFile out(text_of(target));
  if (!out.open(QIODevice::WriteOnly)) {
    return tl::unexpected(EnvironmentError{
        Kind::Filesystem, text_of(target) + QStringLiteral(": ") + out.errorString()});
  }
  QByteArray chunk;
  bool written = true;
  while (written && !(chunk = in.read(1 << 20)).isEmpty()) {
    written = out.write(chunk) == chunk.size();
  }
  if (!written || in.error() != QFileDevice::NoError || !out.commit()) {
    out.cancelWriting();
    return tl::unexpected(EnvironmentError{
        Kind::Filesystem, text_of(target) + QStringLiteral(": ") + out.errorString()});
  }
  return {};
}

}  // namespace app::features::environments
