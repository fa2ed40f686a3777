#pragma once
// The client of Poly Haven's public API: read-only JSON requests for the asset list, one
// asset's details, an asset's files and a text search. The base URL (scheme and host) is the
// owner's setting; the paths and query keys are fixed. Nothing is cached, retried or timed out
// beyond the bounds of the app's HTTP layer.

#include <QNetworkAccessManager>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "app/services/polyheaven_client/poly_haven_models.h"

namespace app::services::polyheaven_client {

class PolyHavenClient {
 public:
  /// `network` is the owner's and outlives the client.
  PolyHavenClient(QString baseUrl, QNetworkAccessManager& network);

  const QString& baseUrl() const { return baseUrl_; }

  /// Every asset (of `type` unless none or `all`) by id, in the answer's order.
  QCoro::Task<PolyHavenResult<std::vector<std::pair<std::string, Asset>>>> getAssets(
      std::optional<AssetType> type = std::nullopt);
  QCoro::Task<PolyHavenResult<Asset>> getAssetInfo(std::string id);
  /// The asset's file tree (category, resolution, format) as the API gives it.
  QCoro::Task<PolyHavenResult<Json>> getAssetFiles(std::string id);
  QCoro::Task<PolyHavenResult<SearchResults>> search(QString query,
                                                     std::optional<AssetType> type = std::nullopt);

 private:
  /// One GET of base URL + path with the query (in this order); an empty body gives null.
  QCoro::Task<PolyHavenResult<Json>> get(QString path,
                                         std::vector<std::pair<QString, QString>> query);

  QString baseUrl_;
  QNetworkAccessManager& network_;
};

}  // namespace app::services::polyheaven_client
