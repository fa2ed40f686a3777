#include "app/core/preferences.h"

#include <sys/stat.h>

#include <map>
#include <mutex>
#include <system_error>

#include "app/core/locator.h"
#include "app/core/log.h"
#include "shared/common_kox/outside_json.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/persistent_store/storage.h"

namespace app::core {
namespace {

using Json = nlohmann::ordered_json;
constexpr std::string_view kFileName = "ui_preferences.json";

std::string key_text(const QString& key) { return key.toStdString(); }

// Moves an unreadable file aside so that the user's old values are not lost to the defaults.
void keep_unreadable(const std::filesystem::path& file, const std::string& why) {
  auto kept = file;
  kept += ".bad";
  std::error_code error;
  std::filesystem::rename(file, kept, error);
  if (error) {
    log()->error("the unreadable {} ({}) could not be kept aside: {}", file.string(), why,
                 error.message());
    return;
  }
  log()->warn("the unreadable {} ({}) was kept as {}; the defaults replace it", file.string(), why,
              kept.string());
}

Json load(const std::filesystem::path& file) {
  const persistent_store::Storage storage{file};
  if (!storage.occupied()) return Json::object();
  auto bytes = storage.read_bytes();
  if (!bytes) {
    // What is not a settings file at all (a FIFO, a device, an oversized file) would be replaced by
    // the next save: it goes aside. A file only its permissions keep from us stays where it is.
    if (bytes.error().sets_file_aside()) {
      keep_unreadable(file, bytes.error().text);
    } else {
      log()->error("cannot read {}: {}", file.string(), bytes.error().text);
    }
    return Json::object();
  }
  // Bounded like any JSON from outside: another program, or a person, may have written it.
  Json parsed = common_kox::parse_outside_json<Json>(*bytes, persistent_store::kMaxFileBytes);
  if (parsed.is_discarded()) {
    keep_unreadable(file, "not JSON");
    return Json::object();
  }
  if (!parsed.is_object()) {
    keep_unreadable(file, "not a JSON object");
    return Json::object();
  }
  return parsed;
}

// The stores open in this process, by file; the locator holds it.
class OpenPreferences {
 public:
  std::shared_ptr<Preferences> store(const std::filesystem::path& file) {
    std::lock_guard lock(mutex_);
    if (auto existing = stores_[file].lock()) return existing;
    auto store = std::make_shared<Preferences>(file);
    stores_[file] = store;
    return store;
  }

 private:
  std::mutex mutex_;
  std::map<std::filesystem::path, std::weak_ptr<Preferences>> stores_;
};

}  // namespace

Preferences::Preferences(std::filesystem::path file)
    : file_(std::move(file)), values_(load(file_)) {}

PreferencesResult<std::filesystem::path> Preferences::default_file() {
  auto storage = common_kox::storage_manager::base_storage_directory();
  if (!storage) {
    return tl::unexpected(
        PreferencesError{PreferencesError::Kind::NoFolder, storage.error().message});
  }
  // The storage folder is "<config>/orvel_xr/storage"; the preferences sit beside it.
  return std::filesystem::path(*storage).parent_path() / kFileName;
}

std::shared_ptr<Preferences> Preferences::shared(const std::filesystem::path& file) {
  auto& open = Locator::instance().get_or_add<OpenPreferences>(
      QStringLiteral("OpenPreferences"), [] { return std::make_shared<OpenPreferences>(); });
  return open.store(std::filesystem::absolute(file).lexically_normal());
}

PreferencesResult<std::shared_ptr<Preferences>> Preferences::shared_default() {
  return default_file().map([](const std::filesystem::path& file) { return shared(file); });
}

const Json* Preferences::find(const QString& key) const {
  const auto it = values_.find(key_text(key));
  return it == values_.end() ? nullptr : &*it;
}

std::optional<bool> Preferences::get_bool(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_boolean()) return std::nullopt;
  return value->get<bool>();
}

std::optional<std::int64_t> Preferences::get_int(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_number_integer()) return std::nullopt;
  // An unsigned value above the int64 range is not one of ours.
  if (value->is_number_unsigned() &&
      value->get<std::uint64_t>() > static_cast<std::uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  return value->get<std::int64_t>();
}

std::optional<double> Preferences::get_double(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_number_float()) return std::nullopt;
  return value->get<double>();
}

std::optional<QString> Preferences::get_text(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_string()) return std::nullopt;
  return QString::fromStdString(value->get<std::string>());
}

std::optional<QStringList> Preferences::get_text_list(const QString& key) const {
  const Json* value = find(key);
  if (value == nullptr || !value->is_array()) return std::nullopt;
  QStringList items;
  for (const Json& item : *value) {
    if (!item.is_string()) return std::nullopt;
    items.push_back(QString::fromStdString(item.get<std::string>()));
  }
  return items;
}

bool Preferences::contains(const QString& key) const { return find(key) != nullptr; }

QStringList Preferences::keys() const {
  QStringList names;
  for (const auto& [name, value] : values_.items()) names.push_back(QString::fromStdString(name));
  return names;
}

PreferencesResult<void> Preferences::set_bool(const QString& key, bool value) {
  return put(key, Json(value));
}

PreferencesResult<void> Preferences::set_int(const QString& key, std::int64_t value) {
  return put(key, Json(value));
}

PreferencesResult<void> Preferences::set_double(const QString& key, double value) {
  return put(key, Json(value));
}

PreferencesResult<void> Preferences::set_text(const QString& key, const QString& value) {
  return put(key, Json(value.toStdString()));
}

PreferencesResult<void> Preferences::set_text_list(const QString& key, const QStringList& value) {
  Json items = Json::array();
  for (const QString& item : value) items.push_back(item.toStdString());
  return put(key, std::move(items));
}

PreferencesResult<void> Preferences::remove(const QString& key) {
  if (values_.erase(key_text(key)) == 0) return {};
  return write();
}

PreferencesResult<void> Preferences::put(const QString& key, Json value) {
  values_[key_text(key)] = std::move(value);
  return write();
}

PreferencesResult<void> Preferences::write() const {
  const persistent_store::Storage storage{file_};
  std::error_code error;
  // A folder made here is the user's alone; an existing one keeps its mode.
  if (std::filesystem::create_directories(file_.parent_path(), error)) {
    ::chmod(file_.parent_path().c_str(), 0700);
  }
  // Replacement characters rather than an exception for text that is not UTF-8.
  const std::string text = values_.dump(-1, ' ', false, Json::error_handler_t::replace);
  auto written = storage.write_bytes(text);
  if (!written) {
    log()->error("cannot write {}: {}", file_.string(), written.error().text);
    return tl::unexpected(
        PreferencesError{PreferencesError::Kind::WriteFailed, written.error().text});
  }
  return {};
}

}  // namespace app::core
