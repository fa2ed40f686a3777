#include "app/features/webxr_browser/webxr_browser_storage.h"

#include <algorithm>

#include "app/features/webxr_browser/log.h"

namespace app::features::webxr_browser {
namespace {

constexpr auto kHistoryKey = "webxr_browser_history";
constexpr auto kSessionSettingsKey = "webxr_session_settings";
constexpr auto kBindingsKey = "webxr_play_mode_bindings";
constexpr auto kIncognitoKey = "incognitoModeEnabled";

void dropPage(HistoryList& list, const QString& normalized) {
  std::erase_if(list, [&](const WebxrHistoryEntry& entry) {
    return WebxrHistoryEntry::normalizeUrl(entry.url) == normalized;
  });
}

template <class Record>
Record readRecord(const core::Preferences& store, const char* key, const char* what) {
  const auto text = store.get_text(QString::fromLatin1(key));
  if (!text || text->isEmpty()) return Record{};
  auto record = Record::fromJsonString(*text);
  if (!record) {
    log()->error(QStringLiteral("Failed to read the WebXR %1: %2").arg(what, record.error().text));
    return Record{};
  }
  return *record;
}

}  // namespace

PreferencesWebxrBrowserStorage::PreferencesWebxrBrowserStorage(
    std::shared_ptr<core::Preferences> store)
    : store_(std::move(store)) {}

HistoryList PreferencesWebxrBrowserStorage::getHistory() const {
  const auto text = store_->get_text(kHistoryKey);
  if (!text || text->isEmpty()) return {};
  auto list = WebxrHistoryEntry::listFromJsonString(*text);
  if (!list) {
    log()->error(
        QStringLiteral("Failed to read the WebXR browser history: %1").arg(list.error().text));
    return {};
  }
  return std::move(*list);
}

StorageResult<HistoryList> PreferencesWebxrBrowserStorage::addHistoryEntry(
    const WebxrHistoryEntry& entry) {
  const QString normalized = WebxrHistoryEntry::normalizeUrl(entry.url);
  HistoryList list = getHistory();
  if (normalized.isEmpty()) return list;
  dropPage(list, normalized);
  list.insert(list.begin(), WebxrHistoryEntry{normalized, entry.title, entry.visitedAt});
  if (list.size() > kMaxHistoryEntries) list.resize(kMaxHistoryEntries);
  auto written = store_->set_text(kHistoryKey, WebxrHistoryEntry::listToJsonString(list));
  if (!written) return tl::unexpected(written.error());
  return list;
}

StorageResult<HistoryList> PreferencesWebxrBrowserStorage::removeHistoryEntry(const QString& url) {
  HistoryList list = getHistory();
  dropPage(list, WebxrHistoryEntry::normalizeUrl(url));
  auto written = list.empty()
                     ? store_->remove(kHistoryKey)
                     : store_->set_text(kHistoryKey, WebxrHistoryEntry::listToJsonString(list));
  if (!written) return tl::unexpected(written.error());
  return list;
}

StorageResult<HistoryList> PreferencesWebxrBrowserStorage::clearHistory() {
  auto removed = store_->remove(kHistoryKey);
  if (!removed) return tl::unexpected(removed.error());
  return HistoryList{};
}

WebxrSessionSettings PreferencesWebxrBrowserStorage::getSessionSettings() const {
  return readRecord<WebxrSessionSettings>(*store_, kSessionSettingsKey, "session settings");
}

StorageResult<void> PreferencesWebxrBrowserStorage::setSessionSettings(
    const WebxrSessionSettings& settings) {
  return store_->set_text(kSessionSettingsKey, settings.toJsonString());
}

WebxrPlayModeBindings PreferencesWebxrBrowserStorage::getPlayModeBindings() const {
  return readRecord<WebxrPlayModeBindings>(*store_, kBindingsKey, "play-mode bindings");
}

StorageResult<void> PreferencesWebxrBrowserStorage::setPlayModeBindings(
    const WebxrPlayModeBindings& bindings) {
  return store_->set_text(kBindingsKey, bindings.toJsonString());
}

bool PreferencesWebxrBrowserStorage::incognitoModeEnabled() const {
  return store_->get_bool(kIncognitoKey).value_or(false);
}

StorageResult<void> PreferencesWebxrBrowserStorage::setIncognitoModeEnabled(bool on) {
  return store_->set_bool(kIncognitoKey, on);
}

}  // namespace app::features::webxr_browser
