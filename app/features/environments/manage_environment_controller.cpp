#include "app/features/environments/manage_environment_controller.h"

#include <QFileInfo>
#include <QStringList>

#include <QCoro/QCoroFuture>
#include <QPointer>

#include "app/common/background_work.h"
#include "app/core/controls/app_links.h"
#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/core/router.h"
#include "app/features/environments/environment_export.h"
#include "app/features/environments/environment_files.h"
#include "app/features/environments/log.h"
#include "app/services/file_service.h"
#include "app/services/riridid_service.h"

namespace app::features::environments {
namespace {

namespace fs = std::filesystem;
using core::dialogs::UI;
using core::l10n::S;

fs::path local_path(const QUrl& url) {
  return (url.isLocalFile() ? url.toLocalFile() : url.toString()).toStdString();
}

QString text_of(const fs::path& path) { return QString::fromStdString(path.string()); }

}  // namespace

ManageEnvironmentController::ManageEnvironmentController(QObject* parent)
    : ManageEnvironmentController(core::Locator::instance().get<services::FileService>(),
                                  core::Locator::instance().get<services::RiRididService>(),
                                  parent) {}

ManageEnvironmentController::ManageEnvironmentController(services::FileService& files,
                                                         services::RiRididService& renderer,
                                                         QObject* parent)
    : QObject(parent), files_(files), renderer_(renderer) {
  connect(&renderer_, &services::RiRididService::immersiveAssetsChanged, this,
          &ManageEnvironmentController::changed);
  loadGtlfFiles();
}

fs::path ManageEnvironmentController::assetsFolder() const {
  return files_.riRididAssetsPath().toStdString();
}

QString ManageEnvironmentController::docsUrl() const {
  return core::controls::AppLinks::immersiveSpace();
}

bool ManageEnvironmentController::isActive(const common_kox::data::ImmersiveAsset& entry) const {
  const auto& active = renderer_.immersiveAssets();
  return std::any_of(active.begin(), active.end(),
                     [&](const auto& a) { return a.path == entry.path; });
}

QVariantList ManageEnvironmentController::entries() const {
  QVariantList out;
  for (const auto& e : entries_) {
    const fs::path path = e.path;
    out.push_back(QVariantMap{{QStringLiteral("name"), QString::fromStdString(e.name)},
                              {QStringLiteral("path"), QString::fromStdString(e.path)},
                              {QStringLiteral("fileName"), text_of(path.filename())},
                              {QStringLiteral("image"), is_environment_image(path)},
                              {QStringLiteral("active"), isActive(e)}});
  }
  return out;
}

void ManageEnvironmentController::setBusy(bool busy) {
  if (busy_ == busy) return;
  busy_ = busy;
  Q_EMIT busyChanged();
}

void ManageEnvironmentController::loadGtlfFiles() {
  entries_.clear();
  auto listed = list_environments(assetsFolder());
  if (listed) {
    entries_ = std::move(*listed);
  } else {
    // The list stays empty (the empty state shows) and the reason is kept in the log.
    log()->error("Error loading immersive assets: {}", listed.error().text.toStdString());
  }
  Q_EMIT changed();
}

void ManageEnvironmentController::toggle(int index) {
  if (index < 0 || std::size_t(index) >= entries_.size()) return;
  setActive(index, !isActive(entries_[std::size_t(index)]));
}

void ManageEnvironmentController::setActive(int index, bool on) {
  if (index < 0 || std::size_t(index) >= entries_.size()) return;
  const auto& entry = entries_[std::size_t(index)];
  if (on) {
    renderer_.setImmersiveAssets({common_kox::data::ImmersiveAsset{entry.name, entry.path}});
  } else {
    renderer_.setImmersiveAssets({});
  }
}

QString ManageEnvironmentController::cleanName(const QString& suggestion) const {
  return clean_asset_name(suggestion);
}

QString ManageEnvironmentController::nameError(const QString& name) const {
  const auto key = asset_name_error(name, assetsFolder());
  return key ? S::instance().text(*key) : QString();
}

QString ManageEnvironmentController::fileSuggestion(const QUrl& file) {
  const QFileInfo info(text_of(local_path(file)));
  if (!info.isFile()) {
    UI::presentError(S::instance().text(QStringLiteral("environmentFileMissing")));
    return {};
  }
  return cleanName(info.completeBaseName());
}

QString ManageEnvironmentController::folderSuggestion(const QUrl& folder) {
  const fs::path path = local_path(folder);
  const QFileInfo info(text_of(path));
  if (!info.isDir()) {
    UI::presentError(S::instance().text(QStringLiteral("environmentDirMissing")));
    return {};
  }
  const auto valid = folder_has_gltf(path);
  if (!valid) {
    UI::presentError(S::instance().format(QStringLiteral("environmentValidateFolderError"),
                                          QStringList{valid.error().text}));
    return {};
  }
  if (!*valid) {
    UI::presentError(S::instance().text(QStringLiteral("environmentNoGltfInFolder")));
    return {};
  }
  return cleanName(info.fileName());
}

void ManageEnvironmentController::importFile(const QUrl& file, const QString& name) {
  handleFileSelection(local_path(file), name.trimmed());
}

void ManageEnvironmentController::importFolder(const QUrl& folder, const QString& name) {
  handleFolderSelection(local_path(folder), name.trimmed());
}

QCoro::Task<bool> ManageEnvironmentController::handleFileSelection(fs::path file, QString name) {
  const fs::path assets = assetsFolder();
  return runImport([file, name, assets] { return copy_file_to_assets(file, name, assets); },
                   QStringLiteral("environmentFileAdded"));
}

QCoro::Task<bool> ManageEnvironmentController::handleFolderSelection(fs::path folder,
                                                                     QString name) {
  const fs::path assets = assetsFolder();
  return runImport([folder, name, assets] { return copy_folder_to_assets(folder, name, assets); },
                   QStringLiteral("environmentFolderAdded"));
}

QCoro::Task<bool> ManageEnvironmentController::runImport(
    std::function<EnvironmentResult<void>()> copy, QString success) {
  QPointer<ManageEnvironmentController> self(this);
  setBusy(true);
  auto work = common::in_background(std::move(copy));
  const auto done = co_await work;
  if (!self) co_return false;
  setBusy(false);
  loadGtlfFiles();
  if (!done) {
    log()->error("Error adding immersive asset: {}", done.error().text.toStdString());
    UI::presentError(S::instance().format(QStringLiteral("environmentImportFailed"),
                                          QStringList{done.error().text}));
    co_return false;
  }
  UI::presentSuccess(S::instance().text(success));
  co_return true;
}

QUrl ManageEnvironmentController::exportTarget(int index) const {
  if (index < 0 || std::size_t(index) >= entries_.size()) return {};
  return export_suggestion(entries_[std::size_t(index)].path, files_.documentsDirectory());
}

void ManageEnvironmentController::exportAsset(int index, const QUrl& target) {
  if (index < 0 || std::size_t(index) >= entries_.size()) return;
  export_and_tell(entries_[std::size_t(index)].path, target);
}

void ManageEnvironmentController::openAssetsFolder() {
  if (auto opened = files_.openFolder(files_.riRididAssetsPath()); !opened) {
    UI::presentError(S::instance().format(QStringLiteral("commonOpenFolderFailed"),
                                          QStringList{files_.riRididAssetsPath()}));
  }
}

void ManageEnvironmentController::browsePolyHaven() { browse(); }

QCoro::Task<void> ManageEnvironmentController::browse() {
  QPointer<ManageEnvironmentController> self(this);
  const QString page = QString::fromLatin1(kPolyHavenBrowserPage);
  if (!core::AppRouter::hasPage(page)) co_return;
  auto closed = core::AppRouter::shared().push(page);
  co_await closed;
  if (self) loadGtlfFiles();
}

}  // namespace app::features::environments
