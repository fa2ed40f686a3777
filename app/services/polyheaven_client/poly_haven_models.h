#pragma once
// The records of Poly Haven's public API as this app reads them: assets (with the fields of
// HDRIs, textures and models), search results and the library's error. Each record reads the
// API's JSON tolerantly where a field has a reading rule and strictly elsewhere: a value of the
// wrong type fails the whole record. The writers are the readers' reverse, keys in table order.

#include <QString>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace app::services::polyheaven_client {

using Json = nlohmann::ordered_json;

/// The library's error: an answer with a status outside 2xx (or a payload of the wrong form),
/// or, with status 0, a failed transfer or an answer that does not decode.
struct PolyHavenApiException {
  int statusCode = 0;
  QString message;
  std::optional<QString> uri;
  /// No answer came: the host is offline, unknown or did not answer in time.
  bool unreachable = false;

  /// "PolyHavenApiException(<status>): <message>", then " (URI: <uri>)" when there is one.
  QString text() const;
};

template <class T>
using PolyHavenResult = tl::expected<T, PolyHavenApiException>;

/// Asset kinds in the API's order; each with the `t` query value and the code of an asset's
/// "type" field.
enum class AssetType { hdris, textures, models, all };

QString queryValue(AssetType type);
int typeCode(AssetType type);
/// An integer by its code, a text by its query value (compared in lower case); none otherwise.
std::optional<AssetType> assetTypeFromValue(const Json& value);

struct HdriAsset {
  std::optional<std::int64_t> whitebalance;
  std::optional<bool> backplates;
  std::optional<std::int64_t> evsCap;
  std::optional<std::vector<double>> coords;
  std::optional<std::int64_t> dateTaken;
};
struct TextureAsset {
  std::optional<std::vector<std::int64_t>> dimensions;
};
struct ModelAsset {
  std::optional<bool> lods;
  std::optional<bool> geonodes;
};

struct Asset {
  std::string id;
  std::string name;
  std::optional<std::string> description;
  std::optional<AssetType> type;
  std::optional<std::int64_t> datePublished;
  std::optional<std::int64_t> downloadCount;
  std::optional<std::string> filesHash;
  std::optional<std::string> imgVersion;
  std::optional<std::map<std::string, std::string>> authors;
  std::optional<bool> donated;
  std::optional<std::vector<std::string>> categories;
  std::optional<std::string> category;
  std::optional<std::string> categoryId;
  std::optional<std::vector<std::string>> tags;
  std::optional<Json> attributes;
  std::optional<std::vector<std::int64_t>> maxResolution;
  std::optional<std::string> thumbnailUrl;
  /// The fields of the asset's own kind, by its type.
  std::variant<std::monostate, HdriAsset, TextureAsset, ModelAsset> kind;

  /// Reads an asset; `fallbackId` stands in for a missing "id" (and an empty or missing name).
  static PolyHavenResult<Asset> fromJson(const Json& json, const std::string& fallbackId);
  Json toJson() const;
};

struct SearchResultItem {
  std::string slug;
  double score = 0.0;
};

struct SearchResults {
  std::optional<std::string> query;
  std::optional<std::string> type;
  std::optional<std::string> model;
  std::optional<double> minScore;
  std::optional<bool> hybrid;
  std::optional<std::int64_t> keywordMatches;
  std::optional<std::int64_t> total;
  std::optional<std::int64_t> considered;
  std::vector<SearchResultItem> results;

  static PolyHavenResult<SearchResults> fromJson(const Json& json);
  Json toJson() const;
};

}  // namespace app::services::polyheaven_client
