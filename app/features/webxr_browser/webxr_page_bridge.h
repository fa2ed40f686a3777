#pragma once
// The one object a tab's page reaches over the web channel, as "OrvelXRBridge": the page posts
// JSON texts with `postMessage`, the browser answers through `message`. Only the main frame has
// the channel; texts over 64 KiB are dropped.

#include <QObject>
#include <QString>

#include <functional>

namespace app::features::webxr_browser {

inline constexpr qsizetype kMaxBridgeMessageBytes = 64 * 1024;

class WebxrPageBridge : public QObject {
  Q_OBJECT

 public:
  using Receiver = std::function<void(const QString& text)>;

  explicit WebxrPageBridge(Receiver receiver, QObject* parent = nullptr);

  /// From the page.
  Q_INVOKABLE void postMessage(const QString& text);
  /// To the page.
  void post(const QString& text) { Q_EMIT message(text); }

 protected:
  /// The channel also offers the page QObject's `deleteLater`: a page never ends this object.
  bool event(QEvent* event) override;

 Q_SIGNALS:
  void message(const QString& text);

 private:
  Receiver receiver_;
};

}  // namespace app::features::webxr_browser
