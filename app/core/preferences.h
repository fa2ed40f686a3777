#pragma once
// The UI's per-user preferences store: one JSON object in
// "$XDG_CONFIG_HOME/orvel_xr/ui_preferences.json" mapping each key to a bool, a 64-bit integer, a
// real, a text or a list of texts. Every value is cached; every change rewrites the file
// atomically. Used from the UI's event loop only.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>
#include <tl/expected.hpp>

namespace app::core {

struct PreferencesError {
  enum class Kind {
    NoFolder,     // the user's configuration folder cannot be found or made
    WriteFailed,  // the file could not be written; the cached value stays for this run
  };
  Kind kind = Kind::WriteFailed;
  std::string text;
};

template <class T>
using PreferencesResult = tl::expected<T, PreferencesError>;

class Preferences {
 public:
  /// Reads `file`. A file that cannot be parsed as a JSON object is kept beside it as
  /// `file` + ".bad" and the store starts empty; a missing file is an empty store.
  explicit Preferences(std::filesystem::path file);
  Preferences(const Preferences&) = delete;
  Preferences& operator=(const Preferences&) = delete;

  /// "$XDG_CONFIG_HOME/orvel_xr/ui_preferences.json" ($XDG_CONFIG_HOME defaults to ~/.config).
  static PreferencesResult<std::filesystem::path> default_file();

  /// The process's one store of `file`: every caller asking for the same file while the store
  /// lives shares it, so no two stores overwrite each other's keys.
  static std::shared_ptr<Preferences> shared(const std::filesystem::path& file);
  /// The shared store of `default_file()`.
  static PreferencesResult<std::shared_ptr<Preferences>> shared_default();

  // A key that is absent or holds a value of another kind reads as none.
  std::optional<bool> get_bool(const QString& key) const;
  std::optional<std::int64_t> get_int(const QString& key) const;
  std::optional<double> get_double(const QString& key) const;
  std::optional<QString> get_text(const QString& key) const;
  std::optional<QStringList> get_text_list(const QString& key) const;
  bool contains(const QString& key) const;
  QStringList keys() const;

  // Each change is in the cache before it returns; the result tells whether the file followed.
  PreferencesResult<void> set_bool(const QString& key, bool value);
  PreferencesResult<void> set_int(const QString& key, std::int64_t value);
  PreferencesResult<void> set_double(const QString& key, double value);
  PreferencesResult<void> set_text(const QString& key, const QString& value);
  PreferencesResult<void> set_text_list(const QString& key, const QStringList& value);
  PreferencesResult<void> remove(const QString& key);

  const std::filesystem::path& file() const { return file_; }

 private:
  const nlohmann::ordered_json* find(const QString& key) const;
  PreferencesResult<void> put(const QString& key, nlohmann::ordered_json value);
  PreferencesResult<void> write() const;

  std::filesystem::path file_;
  nlohmann::ordered_json values_ = nlohmann::ordered_json::object();
};

}  // namespace app::core
