#include "app/features/vr_video/theater_state.h"

#include <QElapsedTimer>
#include <QQmlEngine>

#include "app/core/locator.h"
#include "app/features/vr_video/log.h"

namespace app::features::vr_video {

TheaterTemplateCache& TheaterTemplateCache::instance() {
  return core::Locator::instance().get_or_add<TheaterTemplateCache>(
      QStringLiteral("TheaterTemplateCache"),
      [] { return std::make_unique<TheaterTemplateCache>(); });
}

QQmlComponent* TheaterTemplateCache::get(QQmlEngine& engine, const QUrl& url, QString& error) {
  if (component_ && url_ == url && component_->engine() == &engine) return component_;
  QElapsedTimer timer;
  timer.start();
  ++loads_;
  // Owned by the engine, so that it lives as long as the scenes made from it.
  auto* component = new QQmlComponent(&engine, url, QQmlComponent::PreferSynchronous, &engine);
  if (component->isError() || !component->isReady()) {
    error = component->errorString().trimmed();
    if (error.isEmpty()) error = QStringLiteral("The cinema did not load");
    component->deleteLater();
    clear();
    return nullptr;
  }
  log()->debug("[VrTheaterView] template load={}ms", timer.elapsed());
  component_ = component;
  url_ = url;
  return component_;
}

void TheaterTemplateCache::clear() {
  component_.clear();
  url_.clear();
}

VrTheaterState::VrTheaterState(QObject* parent) : QObject(parent) {}

void VrTheaterState::setBrightness(double brightness) {
  if (brightness == brightness_) return;
  brightness_ = brightness;
  lighting_ = theater_lighting(brightness);
  Q_EMIT changed();
}

bool VrTheaterState::preload() {
  QQmlEngine* engine = qmlEngine(this);
  if (engine == nullptr) return false;
  QString error;
  return TheaterTemplateCache::instance().get(*engine, templateUrl_, error) != nullptr;
}

void VrTheaterState::start() {
  QQmlEngine* engine = qmlEngine(this);
  if (engine == nullptr) {
    error_ = QStringLiteral("no QML engine");
  } else {
    QString error;
    cinema_ = TheaterTemplateCache::instance().get(*engine, templateUrl_, error);
    error_ = cinema_ ? QString() : error;
  }
  if (!error_.isEmpty()) {
    log()->debug("[VrTheaterView] init failed: {}", error_.toStdString());
  } else if (controller_) {
    controller_->recenterHeading();
  }
  Q_EMIT changed();
}

}  // namespace app::features::vr_video
