#include "platform/linux/xtest_injector.h"

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include "platform/linux/x11_session.h"

namespace platform::x11 {
namespace {

unsigned int button_number(PointerButton button) {
  switch (button) {
    case PointerButton::Left:
      return Button1;
    case PointerButton::Middle:
      return Button2;
    case PointerButton::Right:
      return Button3;
    case PointerButton::Back:
      return 8;
    case PointerButton::Forward:
      return 9;
  }
  return Button1;
}

unsigned int button_mask(PointerButton button) {
  switch (button) {
    case PointerButton::Left:
      return Button1Mask;
    case PointerButton::Middle:
      return Button2Mask;
    case PointerButton::Right:
      return Button3Mask;
    default:
      return 0;
  }
}

// X has no wheel events: a notch is a click of buttons 4/5 (vertical) or 6/7 (horizontal). A
// step smaller than a notch still turns one notch.
int notches(std::int64_t step) {
  if (step == 0) return 0;
  const std::int64_t n = std::max<std::int64_t>(1, std::llabs(step) / 120);
  return static_cast<int>(std::min<std::int64_t>(n, 100));
}

Error failed(const char* what) { return Error{ErrorKind::Failed, what}; }

// The character of a Latin-1 or Unicode keysym; 0 for the others.
char32_t character_of(std::uint32_t keysym) {
  if (keysym < 0x100) return static_cast<char32_t>(keysym);
  if ((keysym & 0xFF00'0000u) == 0x0100'0000u) return static_cast<char32_t>(keysym & 0xFF'FFFFu);
  return 0;
}

// How many spare keys stay bound at once.
constexpr std::size_t kSpareKeys = 4;

// Modifier keys: held around the keys they modify, never typed on their own; every other key is
// typed (pressed and released at once) when it goes down, so that no key the desktop sees can
// stay down.
// The X keycode of a key event: its own keycode where it has one, else the key of its keysym.
KeyCode key_code(::Display* d, const InputEvent& event) {
  return event.keycode != 0 ? event.keycode : XKeysymToKeycode(d, event.keysym);
}

// Lock and latch keys change the desktop's state as they go down.
bool is_lock_or_latch_keysym(KeySym k) {
  switch (k) {
    case XK_Caps_Lock:
    case XK_Shift_Lock:
    case XK_Num_Lock:
    case XK_Scroll_Lock:
    case XK_ISO_Lock:
    case XK_ISO_Level2_Latch:
    case XK_ISO_Level3_Latch:
    case XK_ISO_Level3_Lock:
    case XK_ISO_Level5_Latch:
    case XK_ISO_Level5_Lock:
    case XK_ISO_Group_Latch:
    case XK_ISO_Group_Lock:
      return true;
    default:
      return k >= XK_ISO_Next_Group && k <= XK_ISO_Last_Group_Lock;
  }
}

// The desktop's keyboard map as the server has it now (a cached one may be stale: this
// connection reads no events).
struct KeyboardMap {
  int first = 8;
  int per_key = 0;
  std::vector<KeySym> keysyms;                // per_key of them for each keycode from `first` on
  std::map<KeyCode, unsigned int> modifiers;  // the modifier bit of each modifier key
  std::set<KeyCode> holdable;  // the modifier keys held around typed keys (no lock keys)

  static KeyboardMap read(::Display* d) {
    KeyboardMap map;
    int last = 255;
    XDisplayKeycodes(d, &map.first, &last);
    KeySym* syms =
        XGetKeyboardMapping(d, static_cast<KeyCode>(map.first), last - map.first + 1, &map.per_key);
    if (syms != nullptr) {
      map.keysyms.assign(syms, syms + static_cast<std::size_t>(last - map.first + 1) *
                                          static_cast<std::size_t>(map.per_key));
      XFree(syms);
    }
    if (XModifierKeymap* mods = XGetModifierMapping(d)) {
      for (int bit = 0; bit < 8; ++bit) {
        for (int i = 0; i < mods->max_keypermod; ++i) {
          const KeyCode k = mods->modifiermap[bit * mods->max_keypermod + i];
          if (k == 0) continue;
          map.modifiers.emplace(k, 1u << bit);
          if (!map.is_lock_or_latch(k)) map.holdable.insert(k);
        }
      }
      XFreeModifiermap(mods);
    }
    return map;
  }

  KeySym keysym(KeyCode k, int index) const {
    const int at = (k - first) * per_key + index;
    if (k < first || index >= per_key || at < 0 || static_cast<std::size_t>(at) >= keysyms.size())
      return NoSymbol;
    return keysyms[static_cast<std::size_t>(at)];
  }
  bool produces_nothing(KeyCode k) const {
    for (int i = 0; i < per_key; ++i) {
      if (keysym(k, i) != NoSymbol) return false;
    }
    return true;
  }
  bool is_lock_or_latch(KeyCode k) const { return is_lock_or_latch_keysym(keysym(k, 0)); }
  // Whether the key types the character with the modifier keys `held` (Shift and the third
  // level as the core map lists them: 1, 2, then 5, 6 for the third level).
  bool types(KeyCode k, char32_t character, const std::set<KeyCode>& held) const {
    unsigned int mask = 0;
    for (const KeyCode m : held) mask |= modifier_of(m);
    const int level = ((mask & Mod5Mask) ? 4 : 0) + ((mask & ShiftMask) ? 1 : 0);
    const KeySym s = keysym(k, level);
    return s != NoSymbol && xkb_keysym_to_utf32(static_cast<xkb_keysym_t>(s)) == character;
  }
  bool is_dead(KeyCode k) const {
    for (int i = 0; i < per_key; ++i) {
      const KeySym s = keysym(k, i);
      if (s >= XK_dead_grave && s <= 0xfe8f) return true;
    }
    return false;
  }
  unsigned int modifier_of(KeyCode k) const {
    const auto it = modifiers.find(k);
    return it == modifiers.end() ? 0 : it->second;
  }
  KeyCode first_key_of(unsigned int x_mask) const {
    for (const KeyCode k : holdable) {
      if (modifier_of(k) & x_mask) return k;
    }
    return 0;
  }
  // The key whose first or second level is `wanted`, unshifted first.
  KeyCode keycode_of(std::uint32_t wanted) const {
    for (int index : {0, 1}) {
      for (std::size_t k = 0; per_key > 0 && k < keysyms.size() / per_key; ++k) {
        const auto code = static_cast<KeyCode>(first + static_cast<int>(k));
        if (keysym(code, index) == wanted) return code;
      }
    }
    return 0;
  }
  // The highest keycode without keysyms and not a modifier; 0 when all have some.
  KeyCode spare() const {
    for (int k = first + static_cast<int>(per_key > 0 ? keysyms.size() / per_key : 0) - 1;
         k >= first; --k) {
      const auto code = static_cast<KeyCode>(k);
      if (produces_nothing(code) && modifiers.count(code) == 0) return code;
    }
    return 0;
  }
};

class XTestInjector final : public InputInjector {
 public:
  explicit XTestInjector(std::unique_ptr<Session> session) : session_(std::move(session)) {}
  ~XTestInjector() override {
    std::lock_guard lock(mutex_);
    let_go();
    for (const KeyCode key : restored_keys_) {
      XTestFakeKeyEvent(session_->display(), key, False, CurrentTime);
    }
    unbind_spares(session_->display());
  }

  Result<VirtualDesktop> virtual_desktop() override {
    std::lock_guard lock(mutex_);
    ::Display* d = session_->display();
    const int screen = DefaultScreen(d);
    return VirtualDesktop{0, 0, DisplayWidth(d, screen), DisplayHeight(d, screen)};
  }

  Result<DesktopPoint> pointer_position() override {
    std::lock_guard lock(mutex_);
    ::Display* d = session_->display();
    ::Window root_back = 0;
    ::Window child = 0;
    int x = 0;
    int y = 0;
    int wx = 0;
    int wy = 0;
    unsigned int mask = 0;
    const bool on_screen =
        XQueryPointer(d, session_->root(), &root_back, &child, &x, &y, &wx, &wy, &mask) != 0;
    if (session_->take_error() != 0 || !on_screen) {
      return tl::unexpected(failed("pointer not on this screen"));
    }
    return DesktopPoint{x, y};
  }

  Result<std::optional<KeyRepeat>> key_repeat(std::uint8_t keycode) override {
    std::lock_guard lock(mutex_);
    ::Display* d = session_->display();
    XKeyboardState keyboard{};
    XGetKeyboardControl(d, &keyboard);
    unsigned int delay = 0;
    unsigned int interval = 0;
    const bool read = XkbGetAutoRepeatRate(d, XkbUseCoreKbd, &delay, &interval) != 0;
    if (session_->take_error() != 0 || !read) {
      return tl::unexpected(failed("the key repeat rate cannot be read"));
    }
    const bool repeats = keyboard.global_auto_repeat == AutoRepeatModeOn &&
                         ((keyboard.auto_repeats[keycode / 8] >> (keycode % 8)) & 1) != 0;
    if (!repeats || interval == 0) return std::optional<KeyRepeat>{};
    return KeyRepeat{std::chrono::milliseconds(delay), std::chrono::milliseconds(interval)};
  }

  bool held_again(std::uint8_t keycode) override {
    std::lock_guard lock(mutex_);
    return restored_keys_.count(keycode) > 0;
  }

  Result<bool> key_held(std::uint8_t keycode) override {
    std::lock_guard lock(mutex_);
    char down[32] = {};
    XQueryKeymap(session_->display(), down);
    if (session_->take_error() != 0) return tl::unexpected(failed("the keyboard cannot be read"));
    return ((down[keycode / 8] >> (keycode % 8)) & 1) != 0;
  }

  Result<void> send(const InputEvent& event) override {
    std::lock_guard lock(mutex_);
    ::Display* d = session_->display();
    bool ok = true;
    switch (event.kind) {
      case InputEvent::Kind::MoveBy:
        ok = XTestFakeRelativeMotionEvent(d, event.x, event.y, CurrentTime) != 0;
        break;
      case InputEvent::Kind::MoveTo:
        ok = XTestFakeMotionEvent(d, -1, event.x, event.y, CurrentTime) != 0;
        break;
      case InputEvent::Kind::ButtonDown:
      case InputEvent::Kind::ButtonUp:
        ok = XTestFakeButtonEvent(d, button_number(event.button),
                                  event.kind == InputEvent::Kind::ButtonDown, CurrentTime) != 0;
        break;
      case InputEvent::Kind::Wheel:
        ok = click_wheel(d, event.wheel_x, 7, 6) && click_wheel(d, event.wheel_y, 4, 5);
        break;
      case InputEvent::Kind::KeyDown:
      case InputEvent::Kind::KeyUp: {
        const KeyCode code = key_code(d, event);
        if (code == 0) return tl::unexpected(failed("key has no key code"));
        ok = XTestFakeKeyEvent(d, code, event.kind == InputEvent::Kind::KeyDown, CurrentTime) != 0;
        break;
      }
    }
    if (session_->take_error() != 0 || !ok)
      return tl::unexpected(failed("XTest refused the event"));
    return {};
  }

  Result<void> post_to_window(std::uint64_t window, const InputEvent& event) override {
    std::lock_guard lock(mutex_);
    ::Display* d = session_->display();
    const ::Window target = static_cast<::Window>(window);
    if (!names_a_window(target)) return tl::unexpected(failed("no such window"));
    if (target != held_for_) let_go();
    // A click in between (as one that takes the lock again) begins anew.
    if (event.kind == InputEvent::Kind::ButtonDown) pending_dead_.reset();
    // Programs may ignore sent events (a default xterm does): where the window can be reached
    // on the screen, the event goes through the desktop's own input instead.
    if (auto delivered = deliver_on_screen(d, target, event)) {
      if (!*delivered) return tl::unexpected(failed("XTest refused the event"));
      return {};
    }
    const bool sent = event.kind == InputEvent::Kind::Wheel ? post_wheel(d, target, event)
                                                            : post_one(d, target, event);
    if (event.kind == InputEvent::Kind::KeyDown || event.kind == InputEvent::Kind::KeyUp) {
      const KeyCode code = key_code(d, event);
      if (event.kind == InputEvent::Kind::KeyDown && sent) {
        sent_keys_.insert(code);
      } else {
        sent_keys_.erase(code);
      }
    }
    if (session_->take_error() != 0 || !sent) return tl::unexpected(failed("post refused"));
    return {};
  }

  Result<WindowIdentity> window_identity(std::uint64_t window) override {
    std::lock_guard lock(mutex_);
    ::Display* d = session_->display();
    const ::Window target = static_cast<::Window>(window);
    if (!names_a_window(target)) return tl::unexpected(failed("no such window"));
    WindowIdentity identity;
    if (auto pid = session_->cardinals(target, "_NET_WM_PID", XA_CARDINAL, 1);
        pid && !pid->empty()) {
      identity.process_id = static_cast<std::uint32_t>((*pid)[0]);
    }
    XClassHint hint{nullptr, nullptr};
    if (XGetClassHint(d, target, &hint) != 0) {
      if (hint.res_class != nullptr) identity.class_name = hint.res_class;
    }
    if (hint.res_name != nullptr) XFree(hint.res_name);
    if (hint.res_class != nullptr) XFree(hint.res_class);
    if (auto title = session_->text(target, "_NET_WM_NAME")) {
      identity.title = *title;
    } else if (auto legacy = session_->text(target, "WM_NAME")) {
      identity.title = *legacy;
    }
    // The window may have gone between the calls.
    if (session_->take_error() != 0) return tl::unexpected(failed("no such window"));
    return identity;
  }

 private:
  bool names_a_window(::Window window) {
    if (window == 0) return false;
    XWindowAttributes attributes;
    const bool described = XGetWindowAttributes(session_->display(), window, &attributes) != 0;
    // Collected either way: a BadWindow left behind would fail the next call.
    return session_->take_error() == 0 && described;
  }

  // ---- delivery through XTest ----

  // True when the event went in through XTest, false when XTest refused it, none when the
  // window cannot be reached that way: not shown, not the window at the point even after it
  // was raised, or the pointer or keyboard held by a grab (which would take the event, and may
  // be this very program's while it forwards input).
  std::optional<bool> deliver_on_screen(::Display* d, ::Window target, const InputEvent& event) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(d, target, &attributes) == 0 || session_->take_error() != 0 ||
        attributes.map_state != IsViewable) {
      return std::nullopt;
    }
    if (event.kind == InputEvent::Kind::KeyDown || event.kind == InputEvent::Kind::KeyUp) {
      return deliver_key(d, target, event);
    }
    const Aim a = aim(d, target, event);
    const int screen = DefaultScreen(d);
    const bool inside = event.x >= 0 && event.y >= 0 && event.x < attributes.width &&
                        event.y < attributes.height && a.root_x >= 0 && a.root_y >= 0 &&
                        a.root_x < DisplayWidth(d, screen) && a.root_y < DisplayHeight(d, screen);
    // While a button of ours is down the window holds the pointer (the grab the press began):
    // the rest of the drag and its release follow that press.
    const bool dragging = held_for_ == target && !held_buttons_.empty();
    // A release whose press was posted is posted too.
    if (event.kind == InputEvent::Kind::ButtonUp &&
        held_buttons_.count(button_number(event.button)) == 0) {
      return std::nullopt;
    }
    if (!dragging && (!inside || !free_to_grab_pointer(d))) return std::nullopt;
    if (!dragging && !shown_at(d, target, a.root_x, a.root_y)) {
      XRaiseWindow(d, top_level(d, target));
      if (session_->take_error() != 0 || !shown_at(d, target, a.root_x, a.root_y)) {
        return std::nullopt;
      }
    }
    bool ok = XTestFakeMotionEvent(d, screen, a.root_x, a.root_y, CurrentTime) != 0;
    switch (event.kind) {
      case InputEvent::Kind::ButtonDown:
      case InputEvent::Kind::ButtonUp: {
        const bool press = event.kind == InputEvent::Kind::ButtonDown;
        const unsigned int button = button_number(event.button);
        ok = ok && XTestFakeButtonEvent(d, button, press, CurrentTime) != 0;
        if (press) {
          held_buttons_.insert(button);
          held_for_ = target;
        } else {
          held_buttons_.erase(button);
        }
        break;
      }
      case InputEvent::Kind::Wheel:
        ok = ok && click_wheel(d, event.wheel_x, 7, 6) && click_wheel(d, event.wheel_y, 4, 5);
        break;
      default:
        break;
    }
    return session_->take_error() == 0 && ok;
  }

  // A key goes to the window that has the keyboard focus: the target gets it for the key, and
  // the window that had it gets it back, so that the forwarding program goes on hearing keys.
  //
  // Keys go as a desktop keyboard sends them: the physical key (its keycode), which the window
  // turns into a character through the user's own keyboard map and the desktop's modifier and
  // group state. Modifier keys (Shift, AltGr as ISO_Level3_Shift, ...) are held by the poster
  // and never typed on their own; lock and latch keys are not sent at all, as the user's own
  // press already changed the desktop's state. Every other key is typed at once (pressed and
  // released) with the modifier keys the poster holds and no others: one let go since is held
  // for that key alone, and one pressed since (for a later key, while forwarding lags behind)
  // is let go for it and pressed again after it. The key's own press, where the desktop already
  // holds it (a press the X server would drop as a repeat), is let go first and made again once
  // the focus is back, so that the key stays held as it was.
  std::optional<bool> deliver_key(::Display* d, ::Window target, const InputEvent& event) {
    if (target != keys_for_) {
      held_modifiers_.clear();
      pending_dead_.reset();
      keys_for_ = target;
    }
    const KeyboardMap map = KeyboardMap::read(d);
    KeyCode code = event.keycode;
    if (code == 0 && event.keysym != 0) code = map.keycode_of(event.keysym);
    const bool press = event.kind == InputEvent::Kind::KeyDown;
    if (code != 0 && map.holdable.count(code) > 0) {
      if (press) {
        held_modifiers_.insert(code);
      } else {
        held_modifiers_.erase(code);
      }
      return true;
    }
    if (code != 0 && map.is_lock_or_latch(code)) return true;
    // A typed key went up when it went down (unless it went down as a sent event); a key held
    // again after it was typed is let go now.
    if (!press) {
      if (code == 0) return true;
      if (restored_keys_.erase(code) > 0) {
        XTestFakeKeyEvent(d, code, False, CurrentTime);
        XFlush(d);
        (void)session_->take_error();
      }
      return sent_keys_.count(code) > 0 ? std::nullopt : std::optional<bool>(true);
    }
    // What the key no longer types (a key a typing tool bound for a moment and bound again), or
    // a keysym of no key, goes on a spare key bound to it for that one key. A key after a dead
    // key typed what the two make together, and goes as it is.
    bool spare = false;
    const char32_t typed_char = character_of(event.keysym);
    const bool after_dead_key = last_typed_dead_;
    last_typed_dead_ = code != 0 && map.is_dead(code) && typed_char == 0;
    const bool typed_elsewhere =
        typed_char != 0 && event.keycode != 0 &&
        !map.types(code, typed_char, wanted_modifiers(map, event.modifiers)) && !after_dead_key;
    if (event.keysym != 0 && (code == 0 || map.produces_nothing(code) || typed_elsewhere)) {
      code = bind_spare(d, map, event.keysym);
      if (code == 0) return false;
      spare = true;
    }
    if (code == 0) return false;
    // A dead key waits for the key it goes with, and both go in one hand-over: some programs
    // (Chromium) forget a dead key when they lose the keyboard focus.
    if (last_typed_dead_) {
      pending_dead_ = PendingDeadKey{code, wanted_modifiers(map, event.modifiers)};
      return true;
    }
    const std::optional<PendingDeadKey> dead = std::exchange(pending_dead_, std::nullopt);
    // The hand-over is one step for the desktop: while it runs no other program's input is
    // taken, so a key the user types meanwhile cannot reach the target ahead of this one.
    XGrabServer(d);
    struct Ungrab {
      ::Display* d;
      ~Ungrab() {
        XUngrabServer(d);
        XFlush(d);
      }
    } ungrab{d};
    // Inside the hold: while the test grab lasts, any key typed would go to it and be lost.
    if (!free_to_grab_keyboard(d)) return std::nullopt;
    ::Window focus = 0;
    int revert = RevertToParent;
    XGetInputFocus(d, &focus, &revert);
    XSetInputFocus(d, target, RevertToParent, CurrentTime);
    ::Window now = 0;
    int now_revert = 0;
    XGetInputFocus(d, &now, &now_revert);
    // Without the focus the key would reach whoever has it (this program, perhaps).
    if (session_->take_error() != 0 || now != target) return std::nullopt;
    char down[32] = {};
    XQueryKeymap(d, down);
    const auto is_down = [&](KeyCode k) { return (down[k / 8] >> (k % 8)) & 1; };
    bool ok = true;
    // Types `key` with the modifier keys `wanted` and no others.
    const auto type_key = [&](KeyCode key, const std::set<KeyCode>& wanted) {
      std::vector<KeyCode> held_for_key;
      std::vector<KeyCode> let_go_for_key;
      for (const KeyCode modifier : map.holdable) {
        const bool want = wanted.count(modifier) > 0;
        if (want && !is_down(modifier)) {
          ok = ok && XTestFakeKeyEvent(d, modifier, True, CurrentTime) != 0;
          held_for_key.push_back(modifier);
        } else if (!want && is_down(modifier)) {
          ok = ok && XTestFakeKeyEvent(d, modifier, False, CurrentTime) != 0;
          let_go_for_key.push_back(modifier);
        }
      }
      if (!let_go_for_key.empty()) {
        // A modifier that another keyboard holds stays down (XTest lets go of its own keys
        // only) and must not be pressed again afterwards, or it would stay down for good.
        XQueryKeymap(d, down);
        std::erase_if(let_go_for_key, is_down);
      }
      ok = ok && XTestFakeKeyEvent(d, key, True, CurrentTime) != 0 &&
           XTestFakeKeyEvent(d, key, False, CurrentTime) != 0;
      for (const KeyCode modifier : held_for_key) {
        XTestFakeKeyEvent(d, modifier, False, CurrentTime);
      }
      for (const KeyCode modifier : let_go_for_key) {
        XTestFakeKeyEvent(d, modifier, True, CurrentTime);
      }
      XQueryKeymap(d, down);
    };
    if (dead) {
      if (is_down(dead->code)) ok = ok && XTestFakeKeyEvent(d, dead->code, False, CurrentTime) != 0;
      type_key(dead->code, dead->modifiers);
    }
    const bool was_down = is_down(code);
    if (was_down) ok = ok && XTestFakeKeyEvent(d, code, False, CurrentTime) != 0;
    type_key(code, spare ? std::set<KeyCode>{} : wanted_modifiers(map, event.modifiers));
    sent_keys_.erase(code);
    const bool typed = session_->take_error() == 0 && ok;
    // The window that had the focus may have gone meanwhile: the key went in all the same.
    XSetInputFocus(d, focus, revert, CurrentTime);
    if (was_down) {
      XTestFakeKeyEvent(d, code, True, CurrentTime);
      restored_keys_.insert(code);
    } else {
      restored_keys_.erase(code);
    }
    (void)session_->take_error();
    return typed;
  }

  // The modifier keys a typed key goes with: those the poster holds, brought in line with the
  // modifiers the key was typed with where the event says (Shift, Control, Alt, Super).
  std::set<KeyCode> wanted_modifiers(const KeyboardMap& map, std::uint8_t modifiers) const {
    std::set<KeyCode> wanted = held_modifiers_;
    for (const auto& [mask, x_mask] : {std::pair{ShiftHeld, ShiftMask},
                                       {ControlHeld, ControlMask},
                                       {AltHeld, Mod1Mask},
                                       {SuperHeld, Mod4Mask}}) {
      const bool typed_with = (modifiers & mask) != 0;
      bool have = false;
      for (auto it = wanted.begin(); it != wanted.end();) {
        const bool of_kind = (map.modifier_of(*it) & x_mask) != 0;
        if (of_kind && !typed_with) {
          it = wanted.erase(it);
          continue;
        }
        have = have || of_kind;
        ++it;
      }
      if (typed_with && !have) {
        if (const KeyCode first = map.first_key_of(x_mask)) wanted.insert(first);
      }
    }
    return wanted;
  }

  // A keycode without keysyms, bound to `keysym`; 0 when there is none. The window reads the
  // binding when it takes the key, which may be after later keys were typed: the last few stay
  // bound, each to its own keycode, and the oldest goes back to no keysym as a new one is bound.
  KeyCode bind_spare(::Display* d, const KeyboardMap& map, std::uint32_t keysym) {
    if (bound_spares_.size() >= kSpareKeys) {
      unbind(d, bound_spares_.front());
      bound_spares_.pop_front();
    }
    const KeyCode spare = map.spare();
    if (spare == 0) return 0;
    KeySym both[2] = {keysym, keysym};
    XChangeKeyboardMapping(d, spare, 2, both, 1);
    if (session_->take_error() != 0) return 0;
    bound_spares_.push_back(spare);
    return spare;
  }

  void unbind(::Display* d, KeyCode spare) {
    KeySym none[2] = {NoSymbol, NoSymbol};
    XChangeKeyboardMapping(d, spare, 2, none, 1);
    (void)session_->take_error();
  }

  void unbind_spares(::Display* d) {
    for (const KeyCode spare : bound_spares_) unbind(d, spare);
    if (!bound_spares_.empty()) XFlush(d);
    bound_spares_.clear();
  }

  // Whether a grab of another program holds the pointer (or keyboard): a grab of our own made
  // and let go at once tells.
  bool free_to_grab_pointer(::Display* d) {
    const int got = XGrabPointer(d, session_->root(), False, 0, GrabModeAsync, GrabModeAsync, None,
                                 None, CurrentTime);
    if (got == GrabSuccess) XUngrabPointer(d, CurrentTime);
    return session_->take_error() == 0 && got == GrabSuccess;
  }
  bool free_to_grab_keyboard(::Display* d) {
    const int got =
        XGrabKeyboard(d, session_->root(), False, GrabModeAsync, GrabModeAsync, CurrentTime);
    if (got == GrabSuccess) XUngrabKeyboard(d, CurrentTime);
    return session_->take_error() == 0 && got == GrabSuccess;
  }

  // Whether the window under the root point is `target` or one inside it.
  bool shown_at(::Display* d, ::Window target, int root_x, int root_y) {
    int x = root_x;
    int y = root_y;
    for (::Window at = child_at(d, session_->root(), x, y);;) {
      if (at == target) return true;
      ::Window root = 0;
      ::Window parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (at == session_->root() || XQueryTree(d, at, &root, &parent, &children, &count) == 0) {
        return false;
      }
      if (children != nullptr) XFree(children);
      at = parent;
    }
  }

  // The window's ancestor just below the root (itself when it is one).
  ::Window top_level(::Display* d, ::Window window) {
    for (int depth = 0; depth < 64; ++depth) {
      ::Window root = 0;
      ::Window parent = 0;
      ::Window* children = nullptr;
      unsigned int count = 0;
      if (XQueryTree(d, window, &root, &parent, &children, &count) == 0) return window;
      if (children != nullptr) XFree(children);
      if (parent == root || parent == 0) return window;
      window = parent;
    }
    return window;
  }

  // Releases what XTest still holds down for a window (a press whose release never came).
  void let_go() {
    ::Display* d = session_->display();
    for (const unsigned int button : held_buttons_)
      XTestFakeButtonEvent(d, button, False, CurrentTime);
    if (!held_buttons_.empty()) XFlush(d);
    held_buttons_.clear();
    held_for_ = 0;
  }

  bool click_wheel(::Display* d, std::int64_t step, unsigned int positive, unsigned int negative) {
    const unsigned int button = step > 0 ? positive : negative;
    for (int i = 0; i < notches(step); ++i) {
      if (XTestFakeButtonEvent(d, button, True, CurrentTime) == 0 ||
          XTestFakeButtonEvent(d, button, False, CurrentTime) == 0) {
        return false;
      }
    }
    return true;
  }

  // The deepest mapped child of `target` under the point, with the point in its pixels.
  ::Window child_at(::Display* d, ::Window target, int& x, int& y) {
    ::Window current = target;
    for (int depth = 0; depth < 32; ++depth) {
      ::Window child = 0;
      int cx = 0;
      int cy = 0;
      if (!XTranslateCoordinates(d, current, current, x, y, &cx, &cy, &child) || child == 0) break;
      int tx = 0;
      int ty = 0;
      ::Window ignored = 0;
      XTranslateCoordinates(d, current, child, x, y, &tx, &ty, &ignored);
      current = child;
      x = tx;
      y = ty;
    }
    return current;
  }

  // The buttons and modifier keys the event says are held, as X's state bits.
  unsigned int held_state(const InputEvent& event) const {
    unsigned int state = 0;
    if (event.modifiers & ShiftHeld) state |= ShiftMask;
    if (event.modifiers & ControlHeld) state |= ControlMask;
    if (event.modifiers & AltHeld) state |= Mod1Mask;
    if (event.modifiers & SuperHeld) state |= Mod4Mask;
    if (event.left_held) state |= Button1Mask;
    if (event.middle_held) state |= Button2Mask;
    if (event.right_held) state |= Button3Mask;
    return state;
  }

  // Where a post at (event.x, event.y) of `target` lands: the deepest child there, with the point
  // in its pixels and on the root.
  struct Aim {
    ::Window to = 0;
    int x = 0;
    int y = 0;
    int root_x = 0;
    int root_y = 0;
  };
  Aim aim(::Display* d, ::Window target, const InputEvent& event) {
    Aim a{0, event.x, event.y};
    a.to = child_at(d, target, a.x, a.y);
    ::Window ignored = 0;
    XTranslateCoordinates(d, a.to, session_->root(), a.x, a.y, &a.root_x, &a.root_y, &ignored);
    return a;
  }

  XButtonEvent button_event(::Display* d, const Aim& a, bool press, unsigned int state,
                            unsigned int button) {
    return XButtonEvent{press ? ButtonPress : ButtonRelease,
                        0,
                        True,
                        d,
                        a.to,
                        session_->root(),
                        0,
                        CurrentTime,
                        a.x,
                        a.y,
                        a.root_x,
                        a.root_y,
                        state,
                        button,
                        True};
  }

  bool post_one(::Display* d, ::Window target, const InputEvent& event) {
    const Aim a = aim(d, target, event);
    XEvent xe{};
    long mask = 0;
    switch (event.kind) {
      case InputEvent::Kind::MoveTo:
      case InputEvent::Kind::MoveBy:
        xe.xmotion = XMotionEvent{
            MotionNotify, 0,   True, d,        a.to,     session_->root(),  0,
            CurrentTime,  a.x, a.y,  a.root_x, a.root_y, held_state(event), NotifyNormal,
            True};
        mask = PointerMotionMask;
        break;
      case InputEvent::Kind::ButtonDown:
      case InputEvent::Kind::ButtonUp: {
        const bool press = event.kind == InputEvent::Kind::ButtonDown;
        const unsigned int state =
            press ? held_state(event) : held_state(event) | button_mask(event.button);
        xe.xbutton = button_event(d, a, press, state, button_number(event.button));
        mask = press ? ButtonPressMask : ButtonReleaseMask;
        break;
      }
      case InputEvent::Kind::KeyDown:
      case InputEvent::Kind::KeyUp: {
        const KeyCode code = key_code(d, event);
        if (code == 0) return false;
        const bool press = event.kind == InputEvent::Kind::KeyDown;
        xe.xkey = XKeyEvent{press ? KeyPress : KeyRelease,
                            0,
                            True,
                            d,
                            a.to,
                            session_->root(),
                            0,
                            CurrentTime,
                            a.x,
                            a.y,
                            a.root_x,
                            a.root_y,
                            held_state(event),
                            code,
                            True};
        mask = press ? KeyPressMask : KeyReleaseMask;
        break;
      }
      case InputEvent::Kind::Wheel:
        return false;
    }
    const bool sent = XSendEvent(d, a.to, True, mask, &xe) != 0;
    XFlush(d);
    return sent;
  }

  bool post_wheel(::Display* d, ::Window target, const InputEvent& event) {
    const Aim a = aim(d, target, event);
    auto clicks = [&](std::int64_t step, unsigned int positive, unsigned int negative) {
      const unsigned int button = step > 0 ? positive : negative;
      for (int i = 0; i < notches(step); ++i) {
        for (const bool press : {true, false}) {
          XEvent xe{};
          xe.xbutton = button_event(d, a, press, held_state(event), button);
          if (XSendEvent(d, a.to, True, press ? ButtonPressMask : ButtonReleaseMask, &xe) == 0) {
            return false;
          }
        }
      }
      return true;
    };
    const bool ok = clicks(event.wheel_x, 7, 6) && clicks(event.wheel_y, 4, 5);
    XFlush(d);
    return ok;
  }

  std::mutex mutex_;
  std::unique_ptr<Session> session_;
  // What XTest holds down for the window `held_for_`.
  std::set<unsigned int> held_buttons_;
  // Keys whose press went as a sent event: their release goes the same way.
  std::set<KeyCode> sent_keys_;
  // Keys held again after they were typed (the desktop held them as they were posted); their
  // posted release lets go of them.
  std::set<KeyCode> restored_keys_;
  // The modifier keys the poster holds for the window `keys_for_`.
  std::set<KeyCode> held_modifiers_;
  ::Window keys_for_ = 0;
  // Whether the last key typed was a dead key.
  bool last_typed_dead_ = false;
  // A dead key typed and not yet delivered: it goes with the next key.
  struct PendingDeadKey {
    KeyCode code;
    std::set<KeyCode> modifiers;
  };
  std::optional<PendingDeadKey> pending_dead_;
  // The spare keys bound for the last keys typed that no key of the map produced, oldest first.
  std::deque<KeyCode> bound_spares_;
  ::Window held_for_ = 0;
};

}  // namespace

Result<std::shared_ptr<InputInjector>> make_input_injector() {
  auto session = std::make_unique<Session>();
  if (!session->ok()) return tl::unexpected(failed("cannot open the X display"));
  int event_base = 0;
  int error_base = 0;
  int major = 0;
  int minor = 0;
  if (!XTestQueryExtension(session->display(), &event_base, &error_base, &major, &minor)) {
    return tl::unexpected(failed("the X display has no XTest extension"));
  }
  return std::make_shared<XTestInjector>(std::move(session));
}

}  // namespace platform::x11
