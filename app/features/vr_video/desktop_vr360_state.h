#pragma once
// What the desktop 360 view does besides drawing: it ties its item's engine to the controller,
// opens each new source once, chooses between the plain video, the fragment program and the
// engine's hook shader, and hands the projection numbers to the program or the hook.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <filesystem>
#include <memory>
#include <optional>

#include "app/features/vr_video/engine_binding.h"
#include "app/features/vr_video/mpv_item.h"
#include "app/features/vr_video/player_controller.h"
#include "app/features/vr_video/projection.h"

namespace app::features::vr_video {

class DesktopVr360State : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(app::features::vr_video::Vr360PlayerController* controller READ controller WRITE
                 setController NOTIFY controllerChanged)
  Q_PROPERTY(app::features::vr_video::MpvItem* item READ item WRITE setItem NOTIFY itemChanged)
  Q_PROPERTY(bool fragmentProgram READ fragmentProgram WRITE setFragmentProgram NOTIFY pathChanged)
  Q_PROPERTY(bool fragmentPathReady READ fragmentPathReady NOTIFY pathChanged)
  Q_PROPERTY(bool plainVideo READ plainVideo NOTIFY plainVideoChanged)
  Q_PROPERTY(double yaw READ yaw NOTIFY paramsChanged)
  Q_PROPERTY(double pitch READ pitch NOTIFY paramsChanged)
  Q_PROPERTY(double roll READ roll NOTIFY paramsChanged)
  Q_PROPERTY(double fov READ fov NOTIFY paramsChanged)
  Q_PROPERTY(double eyeMode READ eyeMode NOTIFY paramsChanged)
  Q_PROPERTY(double coverageMode READ coverageMode NOTIFY paramsChanged)
  Q_PROPERTY(bool split READ split NOTIFY paramsChanged)
  Q_PROPERTY(double videoAspect READ videoAspect NOTIFY paramsChanged)

 public:
  /// The widest frame the fragment program samples.
  static constexpr int kMaxFrameWidth = 2560;
  /// The hook shader waits this long after the last change.
  static constexpr int kHookDebounceMs = 100;

  explicit DesktopVr360State(QObject* parent = nullptr);
  ~DesktopVr360State() override;

  Vr360PlayerController* controller() const { return controller_; }
  void setController(Vr360PlayerController* controller);
  MpvItem* item() const { return item_; }
  void setItem(MpvItem* item);
  /// Whether the UI renderer can run the fragment program; without it, or with
  /// ORVELXR_VR360_HOOK=1, the engine projects through the hook shader.
  bool fragmentProgram() const { return fragmentProgram_; }
  void setFragmentProgram(bool available);
  bool fragmentPathReady() const;
  bool plainVideo() const;

  double yaw() const { return params_.yaw; }
  double pitch() const { return params_.pitch; }
  double roll() const { return params_.roll; }
  double fov() const { return params_.fov; }
  double eyeMode() const { return static_cast<int>(params_.layout); }
  double coverageMode() const { return static_cast<int>(params_.coverage); }
  bool split() const { return params_.split; }
  double videoAspect() const;

  /// How many hook shaders were written and set so far.
  int hookApplies() const { return hookApplies_; }
  /// Where the hook shaders go (tests point it at a folder of their own).
  void setShaderFolder(std::filesystem::path folder) { shaderFolder_ = std::move(folder); }

 Q_SIGNALS:
  void controllerChanged();
  void itemChanged();
  void pathChanged();
  void plainVideoChanged();
  void paramsChanged();

 private:
  void rebind();
  void openCurrentSource();
  void onProjectionChanged();
  void updateParams();
  void applyPath();
  void scheduleHookUpdate();
  void applyHook(bool forced);

  QPointer<Vr360PlayerController> controller_;
  QPointer<MpvItem> item_;
  std::unique_ptr<EngineBinding> binding_;
  QMetaObject::Connection projectionConnection_;
  QMetaObject::Connection controlsConnection_;
  bool fragmentProgram_ = false;
  bool lastPlain_ = false;
  ProjectionParams params_;
  QTimer hookTimer_;
  std::optional<ProjectionParams> lastHook_;
  double lastYaw_ = 0, lastPitch_ = 0, lastRoll_ = 0, lastFov_ = 90;
  int shaderCounter_ = 0;
  int hookApplies_ = 0;
  std::filesystem::path shaderFolder_;
};

}  // namespace app::features::vr_video
