#include "app/features/webxr_browser/webxr_page_bridge.h"

namespace app::features::webxr_browser {

WebxrPageBridge::WebxrPageBridge(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {}

void WebxrPageBridge::postMessage(const QString& text) {
  // Counted in UTF-16 units, twice the bytes of the page's ASCII JSON at most.
  if (text.size() > kMaxBridgeMessageBytes) return;
  if (receiver_) receiver_(text);
}

}  // namespace app::features::webxr_browser
