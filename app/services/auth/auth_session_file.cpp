#include "app/services/auth/auth_session_file.h"

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "app/services/auth/log.h"
#include "shared/persistent_store/storage.h"

namespace app::services::auth {
namespace {

using Json = nlohmann::ordered_json;

Json optional_text(const std::optional<QString>& text) {
  return text ? Json(text->toStdString()) : Json(nullptr);
}

std::optional<QString> read_text(const Json& object, const char* key) {
  const auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return QString::fromStdString(it->get<std::string>());
}

bool read_flag(const Json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_boolean() && it->get<bool>();
}

std::optional<FirebaseUser> user_of(const Json& json) {
  if (!json.is_object()) return std::nullopt;
  auto uid = read_text(json, "uid");
  auto token = read_text(json, "refreshToken");
  if (!uid || uid->isEmpty() || !token || token->isEmpty()) return std::nullopt;
  FirebaseUser user;
  user.uid = *uid;
  user.displayName = read_text(json, "displayName");
  user.photoURL = read_text(json, "photoURL");
  user.email = read_text(json, "email");
  user.phoneNumber = read_text(json, "phoneNumber");
  user.isAnonymous = read_flag(json, "isAnonymous");
  user.emailVerified = read_flag(json, "emailVerified");
  user.refreshToken = token;
  user.tenantId = read_text(json, "tenantId");
  if (const auto providers = json.find("providerData");
      providers != json.end() && providers->is_array()) {
    for (const auto& entry : *providers) {
      auto provider = entry.is_object() ? read_text(entry, "providerId") : std::nullopt;
      if (!provider) continue;
      user.providerData.push_back({*provider, read_text(entry, "uid"),
                                   read_text(entry, "displayName"), read_text(entry, "photoURL"),
                                   read_text(entry, "email"), read_text(entry, "phoneNumber")});
    }
  }
  return user;
}

}  // namespace

std::optional<FirebaseUser> AuthSessionFile::load() const {
  if (file_.empty()) return std::nullopt;
  persistent_store::Storage storage{file_};
  if (!storage.occupied()) return std::nullopt;
  auto bytes = storage.read_bytes();
  std::optional<FirebaseUser> user;
  if (bytes) user = user_of(Json::parse(*bytes, nullptr, false));
  if (!user) {
    log()->error("The remembered sign-in cannot be read; it is set aside");
    std::error_code ignored;
    std::filesystem::rename(file_, file_.string() + ".bad", ignored);
  }
  return user;
}

bool AuthSessionFile::save(const FirebaseUser& user) const {
  if (file_.empty()) return false;
  Json providers = Json::array();
  for (const auto& info : user.providerData) {
    providers.push_back({{"providerId", info.providerId.toStdString()},
                         {"uid", optional_text(info.uid)},
                         {"displayName", optional_text(info.displayName)},
                         {"photoURL", optional_text(info.photoURL)},
                         {"email", optional_text(info.email)},
                         {"phoneNumber", optional_text(info.phoneNumber)}});
  }
  const Json json = {{"uid", user.uid.toStdString()},
                     {"displayName", optional_text(user.displayName)},
                     {"photoURL", optional_text(user.photoURL)},
                     {"email", optional_text(user.email)},
                     {"phoneNumber", optional_text(user.phoneNumber)},
                     {"isAnonymous", user.isAnonymous},
                     {"emailVerified", user.emailVerified},
                     {"providerData", providers},
                     {"refreshToken", optional_text(user.refreshToken)},
                     {"tenantId", optional_text(user.tenantId)}};
  std::error_code error;
  // A folder made here is the user's alone; an existing one keeps its mode.
  if (std::filesystem::create_directories(file_.parent_path(), error)) {
    ::chmod(file_.parent_path().c_str(), 0700);
  }
  if (error) return false;
  // The write keeps the mode of the file it replaces, so an old file is made private first.
  ::chmod(file_.c_str(), 0600);
  persistent_store::Storage storage{file_};
  if (auto written = storage.write_bytes(json.dump(2)); !written) {
    log()->error("The sign-in cannot be remembered: {}", written.error().text);
    return false;
  }
  return true;
}

void AuthSessionFile::clear() const {
  if (file_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove(file_, ignored);
}

}  // namespace app::services::auth
