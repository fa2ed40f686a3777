#include "app/features/webxr_browser/webxr_tab.h"

#include <QUrl>

#include <algorithm>

#include "app/features/webxr_browser/webxr_history_entry.h"
#include "app/services/localized_text.h"

namespace app::features::webxr_browser {
namespace {

constexpr qsizetype kUrlLabelLength = 28;

QString homeTitle() { return services::localized("webxrTabHome", "Home"); }

}  // namespace

QString WebxrTab::displayTitle() const {
  const QString fresh = WebxrHistoryEntry::defaultTitle();
  if (!title.isEmpty() && title != fresh) return title;
  const QUrl parsed(url, QUrl::TolerantMode);
  if (parsed.isValid() && !parsed.host().isEmpty()) return parsed.host();
  if (!url.isEmpty())
    return url.size() <= kUrlLabelLength ? url : url.left(kUrlLabelLength) + QStringLiteral("…");
  return fresh;
}

void WebxrTab::clearBridge() {
  bridgeReady = sessionActive = playModeActive = playModePending = false;
}

WebxrTabs::WebxrTabs(QString homeUrl) : home_(std::move(homeUrl)) {
  tabs_.push_back(WebxrTab{QStringLiteral("0"), home_, homeTitle()});
}

WebxrTab& WebxrTabs::activeTab() { return tabs_[static_cast<std::size_t>(activeIndex())]; }
const WebxrTab& WebxrTabs::activeTab() const {
  return tabs_[static_cast<std::size_t>(activeIndex())];
}

int WebxrTabs::activeIndex() const {
  const auto it = std::find_if(tabs_.begin(), tabs_.end(),
                               [&](const WebxrTab& tab) { return tab.id == active_; });
  return it == tabs_.end() ? 0 : static_cast<int>(it - tabs_.begin());
}

WebxrTab* WebxrTabs::find(const QString& id) {
  const auto it =
      std::find_if(tabs_.begin(), tabs_.end(), [&](const WebxrTab& tab) { return tab.id == id; });
  return it == tabs_.end() ? nullptr : &*it;
}

WebxrTab& WebxrTabs::add(const QString& url) {
  const QString id = QString::number(next_++);
  tabs_.push_back(WebxrTab{id, url.isEmpty() ? home_ : url, WebxrHistoryEntry::defaultTitle()});
  active_ = id;
  return tabs_.back();
}

std::optional<WebxrTab> WebxrTabs::select(const QString& id) {
  if (id == active_ || !find(id)) return std::nullopt;
  WebxrTab previous = activeTab();
  active_ = id;
  return previous;
}

std::optional<WebxrTabs::Closed> WebxrTabs::close(const QString& id) {
  WebxrTab* tab = find(id);
  if (!tab) return std::nullopt;
  if (tabs_.size() == 1) {
    tab->url = home_;
    tab->title = homeTitle();
    tab->progress = 0.0;
    return Closed{std::nullopt, true};
  }
  const auto index = static_cast<std::size_t>(tab - tabs_.data());
  const bool wasActive = id == active_;
  WebxrTab removed = *tab;
  tabs_.erase(tabs_.begin() + static_cast<std::ptrdiff_t>(index));
  if (!wasActive) return Closed{};
  active_ = tabs_[std::min(index, tabs_.size() - 1)].id;
  return Closed{std::move(removed), false};
}

}  // namespace app::features::webxr_browser
