#include "platform/linux/x11_capture.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "platform/linux/x11_change_watch.h"
#include "platform/linux/x11_image_reader.h"
#include "platform/linux/x11_session.h"
#include "platform/linux/xrandr_monitors.h"

// Last: Xlib's macros must not reach other headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xcomposite.h>
#include <X11/extensions/Xrandr.h>

namespace platform::x11 {
namespace {

using Clock = std::chrono::steady_clock;

// How often a monitor picture that holds the pointer looks whether it still stands there.
constexpr auto kPointerLook = std::chrono::milliseconds(100);

tl::unexpected<Error> no_display() { return fail(ErrorKind::Failed, "cannot open the X display"); }

// Gives the frame the next number of its source and the time it was taken.
void stamp(std::uint64_t& sequence, CaptureFrame& frame) {
  sequence = std::max(sequence, frame.sequence) + 1;
  frame.sequence = sequence;
  frame.captured_at = Clock::now();
}

// True when an event is queued on the connection by `until`.
bool wait_for_event(::Display* d, Clock::time_point until) {
  for (;;) {
    if (XPending(d) > 0) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) return false;
    pollfd p{ConnectionNumber(d), POLLIN, 0};
    poll(&p, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60'000)));
  }
}

/// A monitor: its rectangle of the root window, found again whenever RandR reports a change.
class MonitorSession final : public CaptureSession {
 public:
  static Result<std::unique_ptr<CaptureSession>> open(const CaptureSource& source) {
    auto session = std::make_unique<Session>();
    if (!session->ok()) return no_display();
    std::unique_ptr<MonitorSession> capture(new MonitorSession(std::move(session), source));
    if (auto found = capture->find_monitor(); !found) return tl::unexpected(found.error());
    return capture;
  }

  // Waits for a change of the monitor's picture (or of the layout) since the last read.
  Result<void> grab(CaptureFrame& frame, std::chrono::milliseconds timeout) override {
    const auto deadline = Clock::now() + timeout;
    ::Display* d = session_->display();
    for (;;) {
      if (layout_changed()) {
        if (auto found = find_monitor(); !found) return tl::unexpected(found.error());
        (void)watch_.reset();
        frame.changed.clear();
        whole_ = true;
        break;
      }
      // A picture that holds the pointer looks for it now and then, across grabs: a warp sends
      // no move.
      if (watch_.holds_pointer() && Clock::now() >= next_pointer_look_) {
        watch_.look_at_pointer();
        next_pointer_look_ = Clock::now() + kPointerLook;
      }
      if (watch_.changed()) break;
      const auto until = watch_.holds_pointer() ? std::min(deadline, next_pointer_look_) : deadline;
      if (!wait_for_event(d, until) && Clock::now() >= deadline) {
        return fail(ErrorKind::Timeout, fmt::format("monitor {} did not change", source_.id));
      }
    }
    auto parts = watch_.reset();
    if (whole_) parts.clear();
    auto read = read_monitor(parts, frame);
    if (!read && read.error().kind == ErrorKind::Failed) {
      // The screen may have changed before its event came: look again before giving up.
      if (auto found = find_monitor(); !found) return tl::unexpected(found.error());
      parts.clear();
      read = read_monitor(parts, frame);
    }
    if (!read) {
      whole_ = true;  // the changes taken from the watch were not read
      return read;
    }
    if (source_.with_cursor) watch_.pointer_drawn(reader_.draw_cursor(rect_.x, rect_.y));
    whole_ = false;
    frame.changed = std::move(parts);
    stamp(sequence_, frame);
    return {};
  }

 private:
  MonitorSession(std::unique_ptr<Session> session, const CaptureSource& source)
      : session_(std::move(session)),
        reader_(*session_, DefaultVisual(session_->display(), DefaultScreen(session_->display())),
                DefaultDepth(session_->display(), DefaultScreen(session_->display())),
                source.opaque_padding),
        source_(source),
        watch_(*session_, session_->root(), source.with_cursor) {
    ::Display* d = session_->display();
    int error_base = 0;
    if (XRRQueryExtension(d, &randr_events_, &error_base)) {
      XRRSelectInput(d, session_->root(),
                     RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
    } else {
      randr_events_ = -1;
    }
  }

  Result<void> read_monitor(const std::vector<CaptureArea>& parts, CaptureFrame& frame) {
    return reader_.read(session_->root(), rect_.x, rect_.y, rect_.width, rect_.height, parts,
                        frame);
  }

  // Drains the queued events; true when any of them was RandR's.
  bool layout_changed() {
    ::Display* d = session_->display();
    bool changed = false;
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (watch_.take(event)) continue;
      if (randr_events_ >= 0 && event.type >= randr_events_ &&
          event.type < randr_events_ + RRNumberEvents) {
        XRRUpdateConfiguration(&event);
        changed = true;
      }
    }
    return changed;
  }

  // The monitor's rectangle as the monitor facility lists it; a monitor no longer listed is
  // gone, and no other one takes its place.
  Result<void> find_monitor() {
    auto monitors = xrandr::make_monitor_facility()->monitors();
    if (!monitors) return fail(ErrorKind::Failed, monitors.error().text);
    auto it = std::find_if(monitors->begin(), monitors->end(),
                           [&](const MonitorInfo& m) { return m.id == source_.id; });
    if (it == monitors->end() || it->rect.width == 0 || it->rect.height == 0) {
      return fail(ErrorKind::NotFound, fmt::format("monitor {} is not attached", source_.id));
    }
    rect_ = it->rect;
    watch_.set_area(rect_.x, rect_.y, rect_.width, rect_.height);
    return {};
  }

  std::unique_ptr<Session> session_;
  ImageReader reader_;
  CaptureSource source_;
  ChangeWatch watch_;
  bool whole_ = true;  // the next frame counts as changed everywhere (the first, a new layout)
  DesktopRect rect_;
  int randr_events_ = -1;
  std::uint64_t sequence_ = 0;
  Clock::time_point next_pointer_look_{};
};

/// A window: with XComposite its own contents even where other windows cover it, else what it
/// shows on the screen. Followed through its structure events (resize, unmap, destroy); a grab
/// waits for a change of its contents (or a pointer move), as a monitor's does.
class WindowSession final : public CaptureSession {
 public:
  static Result<std::unique_ptr<CaptureSession>> open(const CaptureSource& source) {
    auto session = std::make_unique<Session>();
    if (!session->ok()) return no_display();
    ::Display* d = session->display();
    const auto window = static_cast<::Window>(source.id);
    XWindowAttributes attributes{};
    if (window == 0 || window == session->root() ||
        XGetWindowAttributes(d, window, &attributes) == 0 || session->take_error() != 0) {
      return fail(ErrorKind::NotFound, fmt::format("window {} does not exist", source.id));
    }
    if (attributes.c_class == InputOnly) {
      return fail(ErrorKind::NotSupported, fmt::format("window {} has no contents", source.id));
    }
    XSelectInput(d, window, StructureNotifyMask);
    // A window destroyed between the two requests makes the selection fail.
    if (session->take_error() != 0) {
      return fail(ErrorKind::NotFound, fmt::format("window {} does not exist", source.id));
    }
    return std::unique_ptr<CaptureSession>(
        new WindowSession(std::move(session), source, window, attributes));
  }

  ~WindowSession() override {
    ::Display* d = session_->display();
    if (pixmap_ != 0) XFreePixmap(d, pixmap_);
    // Errors (the window is already gone) are trapped by the session.
    if (redirected_) XCompositeUnredirectWindow(d, window_, CompositeRedirectAutomatic);
  }

  Result<void> grab(CaptureFrame& frame, std::chrono::milliseconds timeout) override {
    const auto deadline = Clock::now() + timeout;
    ::Display* d = session_->display();
    for (;;) {
      take_events();
      if (gone_) return gone();
      if (viewable_ && (whole_ || watch_.changed())) break;
      // An unmapped window has no contents to read until it is shown again.
      if (!wait_for_event(d, deadline)) {
        return fail(ErrorKind::Timeout, viewable_
                                            ? fmt::format("window {} did not change", source_.id)
                                            : fmt::format("window {} is not shown", source_.id));
      }
    }
    if (redirected_ && pixmap_ == 0) {
      pixmap_ = XCompositeNameWindowPixmap(d, window_);
      if (session_->take_error() != 0) pixmap_ = 0;
    }
    const ::Drawable drawable = pixmap_ != 0 ? pixmap_ : window_;
    auto parts = watch_.reset();
    if (whole_) parts.clear();
    whole_ = true;  // until this read is done
    auto read = reader_.read(drawable, 0, 0, width_, height_, parts, frame);
    if (!read && read.error().kind == ErrorKind::Failed) return explain_failure();
    if (!read) return read;
    whole_ = false;
    frame.changed = std::move(parts);
    if (source_.with_cursor) {
      int x = 0;
      int y = 0;
      ::Window child = 0;
      if (XTranslateCoordinates(d, window_, session_->root(), 0, 0, &x, &y, &child) == 0) {
        return gone();
      }
      reader_.draw_cursor(x, y);
    }
    stamp(sequence_, frame);
    return {};
  }

 private:
  WindowSession(std::unique_ptr<Session> session, const CaptureSource& source, ::Window window,
                const XWindowAttributes& attributes)
      : session_(std::move(session)),
        reader_(*session_, attributes.visual, attributes.depth, source.opaque_padding),
        source_(source),
        window_(window),
        width_(static_cast<unsigned>(attributes.width)),
        height_(static_cast<unsigned>(attributes.height)),
        viewable_(attributes.map_state == IsViewable),
        watch_(*session_, window, source.with_cursor) {
    ::Display* d = session_->display();
    int event_base = 0;
    int error_base = 0;
    int major = 0;
    int minor = 0;
    // Naming the window's pixmap needs Composite 0.2.
    if (XCompositeQueryExtension(d, &event_base, &error_base) &&
        XCompositeQueryVersion(d, &major, &minor) && (major > 0 || minor >= 2)) {
      XCompositeRedirectWindow(d, window_, CompositeRedirectAutomatic);
      redirected_ = session_->take_error() == 0;
    }
  }

  void take_events() {
    ::Display* d = session_->display();
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
      if (watch_.take(event)) continue;
      switch (event.type) {
        case DestroyNotify:
          if (event.xdestroywindow.window == window_) gone_ = true;
          break;
        case UnmapNotify:
          if (event.xunmap.window == window_) set_viewable(false);
          break;
        case MapNotify:
          if (event.xmap.window == window_) set_viewable(true);
          break;
        case ConfigureNotify:
          if (event.xconfigure.window == window_ &&
              (static_cast<unsigned>(event.xconfigure.width) != width_ ||
               static_cast<unsigned>(event.xconfigure.height) != height_)) {
            width_ = static_cast<unsigned>(event.xconfigure.width);
            height_ = static_cast<unsigned>(event.xconfigure.height);
            drop_pixmap();  // it keeps the old size
          }
          break;
        default:
          break;
      }
    }
  }

  void set_viewable(bool viewable) {
    viewable_ = viewable;
    drop_pixmap();  // a window shown again gets a new pixmap
  }

  // A new pixmap, or none, is read whole.
  void drop_pixmap() {
    if (pixmap_ != 0) XFreePixmap(session_->display(), pixmap_);
    pixmap_ = 0;
    whole_ = true;
  }

  // Why a read failed: the window went away or was hidden meanwhile, or the server failed.
  Result<void> explain_failure() {
    drop_pixmap();
    (void)session_->take_error();  // the failed read's own error, which says nothing of why
    XWindowAttributes attributes{};
    const bool described = XGetWindowAttributes(session_->display(), window_, &attributes) != 0;
    if (session_->take_error() != 0 || !described) {
      gone_ = true;
      return gone();
    }
    if (attributes.map_state != IsViewable) {
      return fail(ErrorKind::Timeout, fmt::format("window {} is not shown", source_.id));
    }
    // Still there and shown: it changed size under the read (or, without Composite, lies partly
    // off the screen). The next grab reads it at its new size.
    width_ = static_cast<unsigned>(attributes.width);
    height_ = static_cast<unsigned>(attributes.height);
    return fail(ErrorKind::Timeout, fmt::format("window {} changed while it was read", source_.id));
  }

  tl::unexpected<Error> gone() const {
    return fail(ErrorKind::NotFound, fmt::format("window {} was closed", source_.id));
  }

  std::unique_ptr<Session> session_;
  ImageReader reader_;
  CaptureSource source_;
  ::Window window_;
  unsigned width_;
  unsigned height_;
  bool viewable_;
  ChangeWatch watch_;
  bool whole_ = true;  // the next read counts as changed everywhere
  bool redirected_ = false;
  bool gone_ = false;
  ::Pixmap pixmap_ = 0;
  std::uint64_t sequence_ = 0;
};

class X11Capture final : public ScreenCapture {
 public:
  Result<std::unique_ptr<CaptureSession>> open(const CaptureSource& source) override {
    return source.kind == CaptureSource::Kind::Monitor ? MonitorSession::open(source)
                                                       : WindowSession::open(source);
  }
};

}  // namespace

std::shared_ptr<ScreenCapture> make_screen_capture() { return std::make_shared<X11Capture>(); }

}  // namespace platform::x11
