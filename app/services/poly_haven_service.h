#pragma once
// PolyHavenService: the app's way to Poly Haven. Lists or searches assets, turns an asset's
// file tree into a flat list of download choices, and downloads one file with progress: HTTPS
// only, bounded by the file's size, checked against the size (and the MD5 the tree gives) and
// written through a temporary file, so that a failed download never leaves a file to list.

#include <QNetworkAccessManager>
#include <QObject>
#include <QString>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/polyheaven_client/polyheaven_client.h"

namespace app::services {

/// One downloadable file of an asset.
struct PolyHavenDownloadOption {
  QString category;    // the tree's first level ("hdri")
  QString resolution;  // second level ("2k")
  QString format;      // third level, upper case ("EXR")
  QString url;
  std::optional<std::int64_t> size;
  std::optional<QString> md5;  // lower-case hex, when the tree gives one

  /// "" without a size; past 1,048,575 bytes in MB with one decimal, else in KB.
  QString formattedSize() const;
  /// "<category> • " unless the category is empty or "hdri", then "<resolution> - <format>" and
  /// " (<formattedSize>)" when there is one.
  QString label() const;
};

/// The choices of a file tree in its order, preferring HDRI EXR files, then any EXR files.
std::vector<PolyHavenDownloadOption> download_options(const polyheaven_client::Json& files);

/// The API's base URL of this build (a setting; scheme and host, no trailing slash).
QString polyHavenApiBaseUrl();
/// Poly Haven's web site of this build (a setting).
QString polyHavenSiteUrl();

class PolyHavenService : public QObject {
  Q_OBJECT

 public:
  using Progress = std::function<void(std::int64_t received, std::int64_t total)>;

  explicit PolyHavenService(QObject* parent = nullptr);
  PolyHavenService(QString baseUrl, QObject* parent = nullptr);
  ~PolyHavenService() override;

  /// The registered service.
  static PolyHavenService& to();

  polyheaven_client::PolyHavenClient& client() { return *client_; }

  /// Every asset of the type for a blank text; else the details of the first 30 search results,
  /// one after another, skipping those whose details fail.
  QCoro::Task<polyheaven_client::PolyHavenResult<std::vector<polyheaven_client::Asset>>>
  fetchAssets(QString text, polyheaven_client::AssetType type);
  QCoro::Task<polyheaven_client::PolyHavenResult<std::vector<PolyHavenDownloadOption>>>
  getDownloadOptions(QString assetId);
  /// Downloads the option's file to `target` (its folders made on the way). The file appears
  /// only once every byte arrived and checked out.
  QCoro::Task<polyheaven_client::PolyHavenResult<std::filesystem::path>> downloadFile(
      PolyHavenDownloadOption option, std::filesystem::path target, Progress progress);

 private:
  std::unique_ptr<QNetworkAccessManager> network_;
  std::unique_ptr<polyheaven_client::PolyHavenClient> client_;
};

}  // namespace app::services
