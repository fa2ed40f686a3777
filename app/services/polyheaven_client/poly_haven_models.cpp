#include "app/services/polyheaven_client/poly_haven_models.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "shared/common_kox/numeric.h"

namespace app::services::polyheaven_client {
namespace {

// Reads the fields of one object; the first value of a wrong type is kept as the error.
class Reader {
 public:
  explicit Reader(const Json& json) : json_(json) {}

  const Json* field(const char* key) const {
    if (!json_.is_object()) return nullptr;
    auto it = json_.find(key);
    return it == json_.end() || it->is_null() ? nullptr : &*it;
  }
  void wrong(const char* key, const char* wanted) {
    if (error_.empty()) error_ = std::string("type error: \"") + key + "\" is not " + wanted;
  }

  std::optional<std::string> text(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_string()) return wrong(key, "a text"), std::nullopt;
    return v->get<std::string>();
  }
  std::optional<std::int64_t> integer(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_number_integer()) return wrong(key, "an integer"), std::nullopt;
    return v->is_number_unsigned()
               ? static_cast<std::int64_t>(std::min<std::uint64_t>(
                     v->get<std::uint64_t>(), std::numeric_limits<std::int64_t>::max()))
               : v->get<std::int64_t>();
  }
  std::optional<bool> boolean(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_boolean()) return wrong(key, "a truth value"), std::nullopt;
    return v->get<bool>();
  }
  std::optional<double> real(const char* key) {
    const Json* v = field(key);
    if (!v) return std::nullopt;
    if (!v->is_number()) return wrong(key, "a number"), std::nullopt;
    return v->get<double>();
  }
  // Rules with a reading rule: a value of another form is no value, not an error.
  std::optional<std::vector<std::string>> texts(const char* key) const {
    const Json* v = field(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::string> out;
    for (const auto& e : *v) out.push_back(as_text(e));
    return out;
  }
  std::optional<std::map<std::string, std::string>> text_map(const char* key) const {
    const Json* v = field(key);
    if (!v || !v->is_object()) return std::nullopt;
    std::map<std::string, std::string> out;
    for (const auto& [k, e] : v->items()) out[k] = as_text(e);
    return out;
  }
  std::optional<std::vector<std::int64_t>> integers(const char* key) const {
    const Json* v = field(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<std::int64_t> out;
    for (const auto& e : *v) {
      if (!e.is_number()) continue;
      const double d = e.get<double>();
      if (!std::isfinite(d)) continue;
      out.push_back(common_kox::saturating_cast<std::int64_t>(d));
    }
    return out;
  }
  std::optional<std::vector<double>> reals(const char* key) const {
    const Json* v = field(key);
    if (!v || !v->is_array()) return std::nullopt;
    std::vector<double> out;
    for (const auto& e : *v) {
      if (e.is_number()) out.push_back(e.get<double>());
    }
    return out;
  }
  std::optional<Json> object(const char* key) const {
    const Json* v = field(key);
    if (!v || !v->is_object()) return std::nullopt;
    return *v;
  }

  const std::string& error() const { return error_; }

 private:
  static std::string as_text(const Json& e) {
    return e.is_string() ? e.get<std::string>() : e.dump();
  }

  const Json& json_;
  std::string error_;
};

template <class T>
void put(Json& out, const char* key, const std::optional<T>& value) {
  if (value) out[key] = *value;
}

PolyHavenApiException type_error(const std::string& text) {
  return {0, QString::fromStdString(text), std::nullopt};
}

}  // namespace

QString PolyHavenApiException::text() const {
  QString out = QStringLiteral("PolyHavenApiException(%1): %2").arg(statusCode).arg(message);
  if (uri) out += QStringLiteral(" (URI: %1)").arg(*uri);
  return out;
}

QString queryValue(AssetType type) {
  switch (type) {
    case AssetType::hdris:
      return QStringLiteral("hdris");
    case AssetType::textures:
      return QStringLiteral("textures");
    case AssetType::models:
      return QStringLiteral("models");
    case AssetType::all:
      break;
  }
  return QStringLiteral("all");
}

int typeCode(AssetType type) {
  switch (type) {
    case AssetType::hdris:
      return 0;
    case AssetType::textures:
      return 1;
    case AssetType::models:
      return 2;
    case AssetType::all:
      break;
  }
  return -1;
}

std::optional<AssetType> assetTypeFromValue(const Json& value) {
  constexpr AssetType members[] = {AssetType::hdris, AssetType::textures, AssetType::models,
                                   AssetType::all};
  if (value.is_number_integer()) {
    const auto code = value.get<std::int64_t>();
    for (AssetType t : members) {
      if (typeCode(t) == code) return t;
    }
    return std::nullopt;
  }
  if (value.is_string()) {
    const QString text = QString::fromStdString(value.get<std::string>()).toLower();
    for (AssetType t : members) {
      if (queryValue(t) == text) return t;
    }
  }
  return std::nullopt;
}

PolyHavenResult<Asset> Asset::fromJson(const Json& json, const std::string& fallbackId) {
  Reader r(json);
  Asset a;
  a.id = r.text("id").value_or(fallbackId);
  const auto name = r.text("name");
  a.name = name && !name->empty() ? *name : a.id;
  a.description = r.text("description");
  if (const Json* type = r.field("type")) a.type = assetTypeFromValue(*type);
  a.datePublished = r.integer("date_published");
  a.downloadCount = r.integer("download_count");
  a.filesHash = r.text("files_hash");
  a.imgVersion = r.text("img_version");
  a.authors = r.text_map("authors");
  a.donated = r.boolean("donated");
  a.categories = r.texts("categories");
  a.category = r.text("category");
  a.categoryId = r.text("category_id");
  a.tags = r.texts("tags");
  a.attributes = r.object("attributes");
  a.maxResolution = r.integers("max_resolution");
  a.thumbnailUrl = r.text("thumbnail_url");
  if (a.type == AssetType::hdris) {
    HdriAsset h;
    h.whitebalance = r.integer("whitebalance");
    h.backplates = r.boolean("backplates");
    h.evsCap = r.integer("evs_cap");
    h.coords = r.reals("coords");
    h.dateTaken = r.integer("date_taken");
    a.kind = h;
  } else if (a.type == AssetType::textures) {
    a.kind = TextureAsset{r.integers("dimensions")};
  } else if (a.type == AssetType::models) {
    a.kind = ModelAsset{r.boolean("lods"), r.boolean("geonodes")};
  }
  if (!r.error().empty()) return tl::unexpected(type_error(r.error()));
  return a;
}

Json Asset::toJson() const {
  Json out = Json::object();
  out["id"] = id;
  out["name"] = name;
  put(out, "description", description);
  if (type) out["type"] = typeCode(*type);
  put(out, "date_published", datePublished);
  put(out, "download_count", downloadCount);
  put(out, "files_hash", filesHash);
  put(out, "img_version", imgVersion);
  put(out, "authors", authors);
  put(out, "donated", donated);
  put(out, "categories", categories);
  put(out, "category", category);
  put(out, "category_id", categoryId);
  put(out, "tags", tags);
  put(out, "attributes", attributes);
  put(out, "max_resolution", maxResolution);
  put(out, "thumbnail_url", thumbnailUrl);
  if (const auto* h = std::get_if<HdriAsset>(&kind)) {
    put(out, "whitebalance", h->whitebalance);
    put(out, "backplates", h->backplates);
    put(out, "evs_cap", h->evsCap);
    put(out, "coords", h->coords);
    put(out, "date_taken", h->dateTaken);
  } else if (const auto* t = std::get_if<TextureAsset>(&kind)) {
    put(out, "dimensions", t->dimensions);
  } else if (const auto* m = std::get_if<ModelAsset>(&kind)) {
    put(out, "lods", m->lods);
    put(out, "geonodes", m->geonodes);
  }
  return out;
}

PolyHavenResult<SearchResults> SearchResults::fromJson(const Json& json) {
  SearchResults s;
  if (!json.is_object()) return s;
  Reader r(json);
  s.query = r.text("query");
  s.type = r.text("type");
  s.model = r.text("model");
  s.minScore = r.real("minScore");
  s.hybrid = r.boolean("hybrid");
  s.keywordMatches = r.integer("keywordMatches");
  s.total = r.integer("total");
  s.considered = r.integer("considered");
  if (const Json* results = r.field("results"); results && results->is_array()) {
    for (const auto& e : *results) {
      if (!e.is_object()) continue;
      Reader item(e);
      SearchResultItem out;
      out.slug = item.text("slug").value_or("");
      out.score = item.real("score").value_or(0.0);
      if (!item.error().empty()) return tl::unexpected(type_error(item.error()));
      s.results.push_back(std::move(out));
    }
  }
  if (!r.error().empty()) return tl::unexpected(type_error(r.error()));
  return s;
}

Json SearchResults::toJson() const {
  Json out = Json::object();
  put(out, "query", query);
  put(out, "type", type);
  put(out, "model", model);
  put(out, "minScore", minScore);
  put(out, "hybrid", hybrid);
  put(out, "keywordMatches", keywordMatches);
  put(out, "total", total);
  put(out, "considered", considered);
  Json results = Json::array();
  for (const auto& item : this->results)
    results.push_back(Json{{"slug", item.slug}, {"score", item.score}});
  out["results"] = std::move(results);
  return out;
}

}  // namespace app::services::polyheaven_client
