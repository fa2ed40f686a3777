#pragma once
// The one-time tooltip of a button: the first press explains the button and its action runs
// when the explanation is closed; from then on, in this run and later ones, it runs at once.

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

#include <functional>

namespace app::core::dialogs {

inline constexpr char kConnectArSpaceTooltip[] = "connect_ar_space_button";

class CustomTooltipController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the button's owner")
  Q_PROPERTY(bool hasDisplay READ hasDisplay CONSTANT)
  Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)

 public:
  using MayShow = std::function<bool(const QString& name)>;
  using SetMayShow = std::function<void(const QString& name, bool may_show)>;

  CustomTooltipController(MayShow may_show, std::function<void()> action, SetMayShow set_may_show,
                          QObject* parent = nullptr);

  QString name() const { return name_; }
  /// Whether the tooltip could still be shown when the controller was made.
  bool hasDisplay() const { return has_display_; }
  bool shown() const { return shown_; }

  /// Shows the tooltip on the first press; runs the action at once on every later one.
  Q_INVOKABLE void showTooltip();
  /// The tooltip was hidden by any means: never again, then the action.
  Q_INVOKABLE void hideTooltip();

 Q_SIGNALS:
  void shownChanged();

 private:
  QString name_;
  MayShow may_show_;
  std::function<void()> action_;
  SetMayShow set_may_show_;
  bool has_display_ = false;
  bool listening_ = false;
  bool shown_ = false;
};

}  // namespace app::core::dialogs
