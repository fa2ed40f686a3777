#include "app/services/web_engine/runtime_folder.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>

#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/browser_engine.h"
#include "shared/confined_archive/confined_archive.h"

namespace app::services::web_engine {
namespace {

namespace fs = std::filesystem;

// A runtime is our engine library with a few data files; this bounds a hostile archive.
constexpr confined_archive::Limits kRuntimeLimits{20000, std::int64_t{4} << 30};

QString path_text(const fs::path& path) { return QString::fromStdString(path.string()); }

QString error_text(const QString& what, const std::error_code& error) {
  return what + QStringLiteral(": ") + QString::fromStdString(error.message());
}

}  // namespace

bool holds_runtime(const fs::path& folder) {
  std::error_code error;
  return fs::is_regular_file(folder / platform::kWebEngineLibraryName, error);
}

std::optional<QString> read_installed_version(const fs::path& folder, QString* problem) {
  QFile file(path_text(folder / "version.json"));
  if (!file.exists()) return std::nullopt;
  const auto fail = [&](const QString& why) -> std::optional<QString> {
    if (problem) *problem = why;
    return std::nullopt;
  };
  if (!file.open(QIODevice::ReadOnly)) return fail(file.errorString());
  const auto json = nlohmann::json::parse(file.read(1 << 20).toStdString(), nullptr, false);
  if (json.is_discarded()) return fail(QStringLiteral("not JSON"));
  if (!json.is_object()) return fail(QStringLiteral("not a JSON object"));
  const auto version = json.find("version");
  if (version == json.end() || version->is_null()) return std::nullopt;
  if (!version->is_string()) return fail(QStringLiteral("\"version\" is not a text"));
  return QString::fromStdString(version->get<std::string>());
}

std::optional<QString> write_version_json(const fs::path& folder, const QString& version,
                                          const QString& architecture, const QString& platformKey,
                                          const QString& source) {
  nlohmann::ordered_json record;
  record["version"] = version.toStdString();
  record["arch"] = architecture.toStdString();
  record["platform"] = platformKey.toStdString();
  record["installed_at"] =
      QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs).toStdString();
  record["source_url"] = source.toStdString();
  QSaveFile file(path_text(folder / "version.json"));
  const std::string text = record.dump(2);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(text.data(), static_cast<qint64>(text.size())) !=
          static_cast<qint64>(text.size()) ||
      !file.commit()) {
    return file.errorString();
  }
  return std::nullopt;
}

std::int64_t folder_size(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return 0;
  std::int64_t total = 0;
  fs::recursive_directory_iterator walk(folder, fs::directory_options::none, error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    if (walk->is_symlink(error)) continue;
    if (walk->is_regular_file(error)) total += static_cast<std::int64_t>(walk->file_size(error));
    if (error) return 0;
  }
  return error ? 0 : total;
}

core::Result<void> install_runtime_archive(const fs::path& archive, const fs::path& runtime) {
  std::error_code error;
  fs::create_directories(runtime, error);
  if (error)
    return core::fail(core::ErrorKind::Failed,
                      error_text(QStringLiteral("Cannot create ") + path_text(runtime), error));
  // Beside the runtime, so that the moves into place stay on one file system.
  QTemporaryDir staging(path_text(runtime.parent_path() / ".orvel_web_engine-staging-XXXXXX"));
  if (!staging.isValid()) {
    return core::fail(
        core::ErrorKind::Failed,
        QStringLiteral("Cannot create a staging folder beside ") + path_text(runtime));
  }
  const fs::path staged = staging.path().toStdString();
  if (auto unpacked = confined_archive::unpack(archive, staged, kRuntimeLimits); !unpacked) {
    return core::fail(core::ErrorKind::Failed, QString::fromStdString(unpacked.error().text));
  }
  if (!holds_runtime(staged)) {
    return core::fail(core::ErrorKind::NotFound,
                      QStringLiteral("The archive holds no Orvel Web Engine: %1 is missing "
                                     "at its top level")
                          .arg(QLatin1String(platform::kWebEngineLibraryName)));
  }
  // The engine library is loaded by the renderer.
  fs::permissions(staged / platform::kWebEngineLibraryName,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  error);
  if (error)
    return core::fail(core::ErrorKind::Failed,
                      error_text(QStringLiteral("Cannot set the engine's mode"), error));
  // Each entry replaces its namesake by a rename: a renderer that has the old library mapped
  // keeps its copy, and a reader never sees a half-written file.
  std::vector<fs::directory_entry> entries;
  for (const auto& entry : fs::directory_iterator(staged, error)) entries.push_back(entry);
  if (error)
    return core::fail(core::ErrorKind::Failed,
                      error_text(QStringLiteral("Cannot read the staging folder"), error));
  for (const auto& entry : entries) {
    const fs::path target = runtime / entry.path().filename();
    // A file replaces a file by a rename alone; a folder, or a change of kind, replaces it whole.
    std::error_code absent;  // a target that does not exist yet is no error
    const auto existing = fs::symlink_status(target, absent);
    if (fs::exists(existing) && (entry.is_directory() || fs::is_directory(existing)))
      fs::remove_all(target, error);
    if (error)
      return core::fail(core::ErrorKind::Failed,
                        error_text(QStringLiteral("Cannot replace ") + path_text(target), error));
    fs::rename(entry.path(), target, error);
    if (error) {
      return core::fail(
          core::ErrorKind::Failed,
          error_text(QStringLiteral("Cannot move %1 into place").arg(path_text(target)), error));
    }
  }
  return {};
}

}  // namespace app::services::web_engine
