#pragma once
// Tells a capture whether its image may have changed since it was last read: what is drawn into
// a rectangle of a drawable (XDamage) and, when the pointer is drawn in, the pointer's moves over
// it or away from it (XInput 2 raw motion). A server without those extensions counts every look
// as a change.

#include <optional>
#include <utility>
#include <vector>

#include "platform/linux/x11_session.h"
#include "platform/screen_capture.h"

// Last: Xlib's macros must not reach other headers.
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

namespace platform::x11 {

/// One watch per capture session, on the session's connection; used by its thread.
class ChangeWatch {
 public:
  /// Watches `drawable`; `pointer`: its moves count too.
  ChangeWatch(Session& session, ::Drawable drawable, bool pointer);
  ~ChangeWatch();
  ChangeWatch(const ChangeWatch&) = delete;
  ChangeWatch& operator=(const ChangeWatch&) = delete;

  /// The part of the drawable that counts, in its coordinates (the whole when never set).
  void set_area(int x, int y, unsigned width, unsigned height);
  /// Reads one event taken from the connection; true when it was the watch's.
  bool take(const XEvent& event);
  /// Whether the area may differ from the last read; the first look always does.
  bool changed() const { return changed_ || !watching_; }
  /// The area is being read now: later changes count from here. Returns where it changed since
  /// the last read, in the area's own pixels; empty: anywhere (the first read, a pointer move).
  std::vector<CaptureArea> reset();
  /// The read just made drew the pointer in, standing at this point of the drawable; none: its
  /// image lies outside the area.
  void pointer_drawn(std::optional<std::pair<int, int>> at);
  /// Whether the last read drew the pointer in. A pointer put elsewhere by a program (a warp)
  /// sends no move, so a capture holding it looks again with `look_at_pointer` now and then.
  bool holds_pointer() const { return pointer_drawn_at_.has_value(); }
  /// Counts the pointer drawn in as changed when it no longer stands where it was drawn.
  void look_at_pointer();

 private:
  bool in_area(int x, int y, unsigned width, unsigned height) const;
  /// Where the pointer stands when its image reaches into the area; a round trip.
  std::optional<std::pair<int, int>> pointer_near_area() const;
  void add_part(int x, int y, unsigned width, unsigned height);

  Session& session_;
  ::Damage damage_ = 0;
  int damage_events_ = -1;
  int xi_opcode_ = -1;
  bool watching_ = false;
  bool changed_ = true;
  std::optional<std::pair<int, int>> pointer_drawn_at_;  // where the last read drew the pointer in
  bool everywhere_ = true;  // the changes since the last read are not known part by part
  std::vector<CaptureArea> parts_;
  bool whole_ = true;
  int x_ = 0, y_ = 0;
  unsigned width_ = 0, height_ = 0;
};

}  // namespace platform::x11
