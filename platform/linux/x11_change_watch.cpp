#include "platform/linux/x11_change_watch.h"

#include <algorithm>

#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xfixes.h>

namespace platform::x11 {
namespace {

// How far around the area a pointer move counts: the pointer's image reaches into the area
// from outside it.
constexpr int kPointerReach = 64;
// More parts than this are not worth keeping apart: the whole area counts as changed.
constexpr std::size_t kMostParts = 32;

}  // namespace

ChangeWatch::ChangeWatch(Session& session, ::Drawable drawable, bool pointer) : session_(session) {
  ::Display* d = session_.display();
  int error_base = 0;
  int fixes_events = 0;
  if (!XDamageQueryExtension(d, &damage_events_, &error_base) ||
      !XFixesQueryExtension(d, &fixes_events, &error_base)) {
    return;
  }
  // One event whenever the damage goes from none to some; reading it (XDamageSubtract) asks for
  // the next.
  damage_ = XDamageCreate(d, drawable, XDamageReportNonEmpty);
  if (session_.take_error() != 0) {
    damage_ = 0;
    return;
  }
  if (pointer) {
    int event = 0;
    int error = 0;
    int major = 2;
    int minor = 0;
    if (!XQueryExtension(d, "XInputExtension", &xi_opcode_, &event, &error) ||
        XIQueryVersion(d, &major, &minor) != Success) {
      // Without pointer moves the pointer drawn in would go stale: every look is a change.
      XDamageDestroy(d, damage_);
      damage_ = 0;
      return;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawMotion);
    XIEventMask mask{XIAllMasterDevices, sizeof(bits), bits};
    XISelectEvents(d, session_.root(), &mask, 1);
  }
  watching_ = session_.take_error() == 0;
}

ChangeWatch::~ChangeWatch() {
  if (damage_ != 0) XDamageDestroy(session_.display(), damage_);
}

void ChangeWatch::set_area(int x, int y, unsigned width, unsigned height) {
  whole_ = false;
  x_ = x;
  y_ = y;
  width_ = width;
  height_ = height;
}

bool ChangeWatch::in_area(int x, int y, unsigned width, unsigned height) const {
  if (whole_) return true;
  return x < x_ + static_cast<int>(width_) && x + static_cast<int>(width) > x_ &&
         y < y_ + static_cast<int>(height_) && y + static_cast<int>(height) > y_;
}

void ChangeWatch::add_part(int x, int y, unsigned width, unsigned height) {
  changed_ = true;
  if (everywhere_) return;
  // Clipped to the area, in its pixels.
  const int left = std::max(x, whole_ ? x : x_);
  const int top = std::max(y, whole_ ? y : y_);
  const int right = std::min(x + static_cast<int>(width),
                             whole_ ? x + static_cast<int>(width) : x_ + static_cast<int>(width_));
  const int bottom =
      std::min(y + static_cast<int>(height),
               whole_ ? y + static_cast<int>(height) : y_ + static_cast<int>(height_));
  if (right <= left || bottom <= top) return;
  if (parts_.size() == kMostParts) {
    everywhere_ = true;
    parts_.clear();
    return;
  }
  const int ox = whole_ ? 0 : x_;
  const int oy = whole_ ? 0 : y_;
  parts_.push_back({static_cast<std::uint32_t>(left - ox), static_cast<std::uint32_t>(top - oy),
                    static_cast<std::uint32_t>(right - left),
                    static_cast<std::uint32_t>(bottom - top)});
}

std::optional<std::pair<int, int>> ChangeWatch::pointer_near_area() const {
  ::Window root = 0;
  ::Window child = 0;
  int x = 0;
  int y = 0;
  int wx = 0;
  int wy = 0;
  unsigned int buttons = 0;
  if (!XQueryPointer(session_.display(), session_.root(), &root, &child, &x, &y, &wx, &wy,
                     &buttons) ||
      !in_area(x - kPointerReach, y - kPointerReach, 2 * kPointerReach, 2 * kPointerReach)) {
    return std::nullopt;
  }
  return std::pair(x, y);
}

void ChangeWatch::pointer_drawn(std::optional<std::pair<int, int>> at) {
  if (xi_opcode_ >= 0) pointer_drawn_at_ = at;
}

void ChangeWatch::look_at_pointer() {
  if (!pointer_drawn_at_ || (changed_ && everywhere_)) return;
  if (pointer_near_area() != pointer_drawn_at_) {
    changed_ = true;
    everywhere_ = true;
    parts_.clear();
  }
}

std::vector<CaptureArea> ChangeWatch::reset() {
  std::vector<CaptureArea> parts;
  if (!everywhere_ && watching_) parts.swap(parts_);
  parts_.clear();
  changed_ = false;
  everywhere_ = false;
  return parts;
}

bool ChangeWatch::take(const XEvent& event) {
  ::Display* d = session_.display();
  if (damage_ != 0 && event.type == damage_events_ + XDamageNotify) {
    // The damaged rectangles since the last read, taken off so that new damage reports again.
    XserverRegion parts = XFixesCreateRegion(d, nullptr, 0);
    XDamageSubtract(d, damage_, None, parts);
    int count = 0;
    XRectangle* rects = XFixesFetchRegion(d, parts, &count);
    for (int i = 0; i < count; ++i) {
      if (in_area(rects[i].x, rects[i].y, rects[i].width, rects[i].height)) {
        add_part(rects[i].x, rects[i].y, rects[i].width, rects[i].height);
      }
    }
    if (rects) XFree(rects);
    XFixesDestroyRegion(d, parts);
    return true;
  }
  if (xi_opcode_ >= 0 && event.type == GenericEvent && event.xcookie.extension == xi_opcode_) {
    // A move elsewhere leaves what was drawn meanwhile as changed as it was. One over the area,
    // or away from it after the last read drew the pointer in, changes it wherever the pointer
    // was drawn before and is drawn now: anywhere, as told.
    if ((!changed_ || !everywhere_) && (pointer_drawn_at_ || pointer_near_area())) {
      changed_ = true;
      everywhere_ = true;
      parts_.clear();
    }
    return true;
  }
  return false;
}

}  // namespace platform::x11
