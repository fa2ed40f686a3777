#include "app/features/webxr_browser/webxr_page_bridge.h"

#include <QEvent>

namespace app::features::webxr_browser {

WebxrPageBridge::WebxrPageBridge(Receiver receiver, QObject* parent)
    : QObject(parent), receiver_(std::move(receiver)) {}

bool WebxrPageBridge::event(QEvent* event) {
  if (event->type() == QEvent::DeferredDelete) return true;
  return QObject::event(event);
}

void WebxrPageBridge::postMessage(const QString& text) {
  if (text.size() > kMaxBridgeMessageBytes || text.toUtf8().size() > kMaxBridgeMessageBytes) return;
  if (receiver_) receiver_(text);
}

}  // namespace app::features::webxr_browser
