#pragma once
// The browser's tabs: one record per tab with its page's bridge state, and the ordered list with
// the active tab, new ids and the close rule (the last tab is reset, never removed).

#include <QString>

#include <optional>
#include <vector>

namespace app::features::webxr_browser {

struct WebxrTab {
  QString id;
  QString url;
  QString title;
  double progress = 0.0;
  /// The page's view exists and can load.
  bool hasController = false;
  /// The page announced its bridge; the reply channel is the tab's own bridge object.
  bool bridgeReady = false;
  bool sessionActive = false;
  bool playModeActive = false;
  bool playModePending = false;
  /// The page's loaded and its history entry carries the page's own title (pages that retitle
  /// themselves often are written to the history once).
  bool loaded = false;
  bool titleRecorded = false;

  /// The title unless it is empty or the fresh-tab title; then the host; then the url, cut to
  /// 28 characters and "…"; then the fresh-tab title.
  QString displayTitle() const;
  void clearBridge();
};

class WebxrTabs {
 public:
  /// One tab "0", titled "Home", on `homeUrl`.
  explicit WebxrTabs(QString homeUrl);

  const std::vector<WebxrTab>& tabs() const { return tabs_; }
  const QString& activeTabId() const { return active_; }
  const QString& homeUrl() const { return home_; }
  WebxrTab& activeTab();
  const WebxrTab& activeTab() const;
  int activeIndex() const;
  WebxrTab* find(const QString& id);

  /// Appends a tab on `url` (home when empty) and makes it active.
  WebxrTab& add(const QString& url = {});
  /// The previously active tab when the selection changed.
  std::optional<WebxrTab> select(const QString& id);

  struct Closed {
    /// The closed tab when it was the active one (the active tab changed).
    std::optional<WebxrTab> previousActive;
    /// The only tab was reset to home instead.
    bool reset = false;
  };
  /// None when no tab has `id`.
  std::optional<Closed> close(const QString& id);

 private:
  QString home_;
  std::vector<WebxrTab> tabs_;
  QString active_ = QStringLiteral("0");
  int next_ = 1;
};

}  // namespace app::features::webxr_browser
