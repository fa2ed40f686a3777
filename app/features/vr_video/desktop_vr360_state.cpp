#include "app/features/vr_video/desktop_vr360_state.h"

#include <cmath>

#include "app/features/vr_video/hook_shader_file.h"
#include "app/features/vr_video/log.h"

namespace app::features::vr_video {

namespace {

bool hook_forced() { return qEnvironmentVariable("ORVELXR_VR360_HOOK") == QLatin1String("1"); }

// The shortest decimal form, as the log line writes the numbers.
std::string shortest(double value) { return QString::number(value, 'g', 15).toStdString(); }

}  // namespace

DesktopVr360State::DesktopVr360State(QObject* parent)
    : QObject(parent), shaderFolder_(hook_shader_folder()) {
  hookTimer_.setSingleShot(true);
  hookTimer_.setInterval(kHookDebounceMs);
  connect(&hookTimer_, &QTimer::timeout, this, [this] { applyHook(false); });
}

DesktopVr360State::~DesktopVr360State() {
  hookTimer_.stop();
  disconnect(projectionConnection_);
  disconnect(controlsConnection_);
  binding_.reset();
}

void DesktopVr360State::setController(Vr360PlayerController* controller) {
  if (controller == controller_) return;
  disconnect(projectionConnection_);
  disconnect(controlsConnection_);
  controller_ = controller;
  if (controller_) {
    projectionConnection_ = connect(controller_, &Vr360PlayerController::projectionChanged, this,
                                    &DesktopVr360State::onProjectionChanged);
    controlsConnection_ = connect(controller_, &Vr360PlayerController::controlsChanged, this,
                                  &DesktopVr360State::applyPath);
  }
  if (binding_) binding_->bind(controller_);
  Q_EMIT controllerChanged();
  updateParams();
  applyPath();
  openCurrentSource();
}

void DesktopVr360State::setItem(MpvItem* item) {
  if (item == item_) return;
  item_ = item;
  rebind();
  Q_EMIT itemChanged();
}

void DesktopVr360State::setFragmentProgram(bool available) {
  if (available == fragmentProgram_) return;
  fragmentProgram_ = available;
  Q_EMIT pathChanged();
  applyPath();
}

bool DesktopVr360State::fragmentPathReady() const { return fragmentProgram_ && !hook_forced(); }

bool DesktopVr360State::plainVideo() const {
  return controller_ && controller_->coverage() == SphereCoverage::flat &&
         controller_->stereoLayout() == StereoLayout::mono &&
         controller_->vrDisplayMode() == VrDisplayMode::normal;
}

double DesktopVr360State::videoAspect() const {
  const QSize size = item_ ? item_->videoSize() : QSize();
  if (size.width() > 1 && size.height() > 1) {
    return static_cast<double>(size.width()) / size.height();
  }
  if (item_ && item_->width() > 0 && item_->height() > 0) return item_->width() / item_->height();
  return 16.0 / 9.0;
}

void DesktopVr360State::rebind() {
  binding_.reset();
  if (!item_ || item_->engine() == nullptr) {
    if (item_) {
      log()->debug("[DesktopVr360View] Failed to initialize player: {}",
                   item_->error().toStdString());
    }
    return;
  }
  connect(item_, &MpvItem::videoSizeChanged, this, &DesktopVr360State::paramsChanged,
          Qt::UniqueConnection);
  binding_ = std::make_unique<EngineBinding>(
      this, *item_->engine(),
      EngineBinding::Hooks{.opened =
                               [this] {
                                 if (!fragmentPathReady()) applyHook(true);
                               },
                           .log =
                               [](const QString& line) {
                                 const QString text =
                                     line.startsWith(QLatin1Char('['))
                                         ? line
                                         : QStringLiteral("[DesktopVr360View] ") + line;
                                 log()->debug("{}", text.toStdString());
                               },
                           .disposed =
                               [this] {
                                 if (item_ && item_->engine()) item_->engine()->stop();
                               }});
  binding_->bind(controller_);
  applyPath();
  openCurrentSource();
}

void DesktopVr360State::openCurrentSource() {
  if (binding_) binding_->openControllerSource();
}

void DesktopVr360State::onProjectionChanged() {
  openCurrentSource();
  updateParams();
  applyPath();
  if (!fragmentPathReady()) scheduleHookUpdate();
}

void DesktopVr360State::updateParams() {
  if (!controller_) return;
  const auto next = projection_params(*controller_);
  if (next == params_) return;
  params_ = next;
  Q_EMIT paramsChanged();
}

void DesktopVr360State::applyPath() {
  const bool plain = plainVideo();
  if (plain != lastPlain_) {
    lastPlain_ = plain;
    Q_EMIT plainVideoChanged();
  }
  if (!item_ || item_->engine() == nullptr) return;
  if (fragmentPathReady()) {
    // The engine draws the raw frame at its own size; the program projects it and covers the
    // item, which therefore paints nothing itself.
    item_->setStretch(false);
    item_->setFrameLimit(plain ? QSize() : QSize(kMaxFrameWidth, 1 << 14));
    item_->setShowFrame(plain);
    item_->setUserShaders(false);
    if (lastHook_) {
      lastHook_.reset();
      (void)item_->engine()->setShaders({});
    }
  } else {
    item_->setFrameLimit(QSize());
    item_->setStretch(true);
    item_->setShowFrame(true);
    item_->setUserShaders(true);
  }
}

void DesktopVr360State::scheduleHookUpdate() {
  if (fragmentPathReady()) return;
  // Restarting the timer delays the regeneration until the changes pause.
  hookTimer_.start();
}

void DesktopVr360State::applyHook(bool forced) {
  if (fragmentPathReady() || !controller_ || !item_ || item_->engine() == nullptr) return;
  const auto fused = controller_->fusedOrientation();
  const double yaw = fused.yawDegrees(), pitch = fused.pitchDegrees(), roll = fused.rollDegrees(),
               fov = controller_->fov();
  const auto params = projection_params(yaw, pitch, roll, fov, controller_->stereoLayout(),
                                        controller_->coverage(), controller_->vrDisplayMode());
  if (!forced && lastHook_ && std::abs(yaw - lastYaw_) < 0.2 &&
      std::abs(pitch - lastPitch_) < 0.2 && std::abs(roll - lastRoll_) < 0.2 &&
      std::abs(fov - lastFov_) < 0.2 && params.layout == lastHook_->layout &&
      params.coverage == lastHook_->coverage && params.split == lastHook_->split) {
    return;
  }
  lastYaw_ = yaw;
  lastPitch_ = pitch;
  lastRoll_ = roll;
  lastFov_ = fov;
  lastHook_ = params;
  log()->debug("[DesktopVr360View] Applying projection: yaw={}°, pitch={}°, roll={}°, fov={}°",
               shortest(params.yaw), shortest(params.pitch), shortest(params.roll),
               shortest(params.fov));
  // libmpv keeps every user shader it read by its path for the player's life, so a text
  // rewritten under a name it has seen is never read again: each apply takes a new name, and
  // the file before the previous one is removed (the engine may still be reading the last).
  const int slot = shaderCounter_++;
  auto written = write_hook_shader(shaderFolder_, slot, hook_shader_text(params));
  if (slot >= 2) remove_hook_shader(shaderFolder_, slot - 2);
  PlayerResult set = written ? item_->engine()->setShaders({*written})
                             : PlayerResult(tl::unexpected(written.error()));
  if (!set) {
    log()->debug("[DesktopVr360View] Error setting glsl-shaders: {}",
                 set.error().text.toStdString());
    // The engine keeps its previous shader; the next change tries again.
    lastHook_.reset();
    return;
  }
  ++hookApplies_;
}

}  // namespace app::features::vr_video
