#pragma once
// What the WebXR browser keeps across runs (history, session settings, play-mode bindings, the
// incognito switch) and its one implementation over the application's preferences store.

#include <memory>
#include <vector>

#include <tl/expected.hpp>

#include "app/core/preferences.h"
#include "app/features/webxr_browser/webxr_history_entry.h"
#include "app/features/webxr_browser/webxr_play_mode_bindings.h"
#include "app/features/webxr_browser/webxr_session_settings.h"

namespace app::features::webxr_browser {

using HistoryList = std::vector<WebxrHistoryEntry>;
template <class T>
using StorageResult = core::PreferencesResult<T>;

/// At most this many entries are kept.
inline constexpr std::size_t kMaxHistoryEntries = 50;

class WebxrBrowserStorage {
 public:
  virtual ~WebxrBrowserStorage() = default;

  virtual HistoryList getHistory() const = 0;
  /// Moves the page to the front (one entry per normalised URL) and gives the new list.
  virtual StorageResult<HistoryList> addHistoryEntry(const WebxrHistoryEntry& entry) = 0;
  virtual StorageResult<HistoryList> removeHistoryEntry(const QString& url) = 0;
  virtual StorageResult<HistoryList> clearHistory() = 0;
  virtual WebxrSessionSettings getSessionSettings() const = 0;
  virtual StorageResult<void> setSessionSettings(const WebxrSessionSettings& settings) = 0;
  virtual WebxrPlayModeBindings getPlayModeBindings() const = 0;
  virtual StorageResult<void> setPlayModeBindings(const WebxrPlayModeBindings& bindings) = 0;
  virtual bool incognitoModeEnabled() const = 0;
  virtual StorageResult<void> setIncognitoModeEnabled(bool on) = 0;
};

class PreferencesWebxrBrowserStorage final : public WebxrBrowserStorage {
 public:
  explicit PreferencesWebxrBrowserStorage(std::shared_ptr<core::Preferences> store);

  HistoryList getHistory() const override;
  StorageResult<HistoryList> addHistoryEntry(const WebxrHistoryEntry& entry) override;
  StorageResult<HistoryList> removeHistoryEntry(const QString& url) override;
  StorageResult<HistoryList> clearHistory() override;
  WebxrSessionSettings getSessionSettings() const override;
  StorageResult<void> setSessionSettings(const WebxrSessionSettings& settings) override;
  WebxrPlayModeBindings getPlayModeBindings() const override;
  StorageResult<void> setPlayModeBindings(const WebxrPlayModeBindings& bindings) override;
  bool incognitoModeEnabled() const override;
  StorageResult<void> setIncognitoModeEnabled(bool on) override;

 private:
  std::shared_ptr<core::Preferences> store_;
};

}  // namespace app::features::webxr_browser
