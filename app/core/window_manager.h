#pragma once
// The window manager of the UI window: show, hide, title, size, position, always on top, and
// prevent-close, under which a close request is reported as the close event instead of closing.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>
#include <QString>

namespace app::core {

class WindowManager : public QObject {
  Q_OBJECT

 public:
  /// The process's window manager; it has no window until the runner attaches one.
  static WindowManager& shared();

  void attach(QQuickWindow* window);
  QQuickWindow* window() const { return window_; }

  /// Takes the window out of full-screen, maximised or minimised state; false without a window.
  bool ready_to_show();
  void show();
  void hide();
  void focus();
  void set_title(const QString& title);
  /// The window's outer size and top-left, its frame included.
  QSize size() const;
  void set_position(QPoint position);
  void restore();
  void set_always_on_top(bool on);
  void set_prevent_close(bool on) { prevent_close_ = on; }
  bool is_prevent_close() const { return prevent_close_; }
  /// Ends the window and with it the program, with exit code 0.
  void destroy();

  /// What a later launch does to the running one: restored when minimised, still maximised when
  /// maximised, else shown normally; then raised and activated.
  void bring_to_front();

 Q_SIGNALS:
  /// A close request while prevent-close is on.
  void closeRequested();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QPointer<QQuickWindow> window_;
  bool prevent_close_ = false;
};

}  // namespace app::core
