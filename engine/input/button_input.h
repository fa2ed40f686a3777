#pragma once
// ButtonInput<T>: which buttons (keys, mouse buttons) are held, and which went down or up in this
// frame. InputPlugin clears the "just" sets at the start of every frame, before it applies the
// frame's input messages; a button pressed and released within one frame is just pressed and
// just released, and not held.

#include <algorithm>
#include <initializer_list>
#include <vector>

namespace engine::input {

/// Held and per-frame button states; T needs only ==. The sets are tiny, so vectors beat hashing.
template <class T>
class ButtonInput {
 public:
  void press(const T& button) {
    if (contains(pressed_, button)) return;
    pressed_.push_back(button);
    if (!contains(just_pressed_, button)) just_pressed_.push_back(button);
  }
  void release(const T& button) {
    if (!erase(pressed_, button)) return;
    if (!contains(just_released_, button)) just_released_.push_back(button);
  }
  /// Releases every held button (the window lost the keyboard focus, say).
  void release_all() {
    for (const T& b : pressed_) {
      if (!contains(just_released_, b)) just_released_.push_back(b);
    }
    pressed_.clear();
  }

  bool pressed(const T& button) const { return contains(pressed_, button); }
  bool just_pressed(const T& button) const { return contains(just_pressed_, button); }
  bool just_released(const T& button) const { return contains(just_released_, button); }
  bool any_pressed(std::initializer_list<T> buttons) const {
    return std::any_of(buttons.begin(), buttons.end(), [&](const T& b) { return pressed(b); });
  }
  bool all_pressed(std::initializer_list<T> buttons) const {
    return std::all_of(buttons.begin(), buttons.end(), [&](const T& b) { return pressed(b); });
  }
  bool any_just_pressed(std::initializer_list<T> buttons) const {
    return std::any_of(buttons.begin(), buttons.end(), [&](const T& b) { return just_pressed(b); });
  }
  bool any_just_released(std::initializer_list<T> buttons) const {
    return std::any_of(buttons.begin(), buttons.end(),
                       [&](const T& b) { return just_released(b); });
  }

  /// Held buttons in the order they went down.
  const std::vector<T>& get_pressed() const { return pressed_; }
  const std::vector<T>& get_just_pressed() const { return just_pressed_; }
  const std::vector<T>& get_just_released() const { return just_released_; }

  /// Takes back this frame's press mark (a system that consumed the press); true if it was set.
  bool clear_just_pressed(const T& button) { return erase(just_pressed_, button); }
  bool clear_just_released(const T& button) { return erase(just_released_, button); }
  /// Forgets everything about one button.
  void reset(const T& button) {
    erase(pressed_, button);
    erase(just_pressed_, button);
    erase(just_released_, button);
  }
  void reset_all() {
    pressed_.clear();
    just_pressed_.clear();
    just_released_.clear();
  }
  /// The start of a frame: nothing went down or up yet.
  void clear() {
    just_pressed_.clear();
    just_released_.clear();
  }

 private:
  static bool contains(const std::vector<T>& v, const T& b) {
    return std::find(v.begin(), v.end(), b) != v.end();
  }
  static bool erase(std::vector<T>& v, const T& b) {
    auto it = std::find(v.begin(), v.end(), b);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
  }

  std::vector<T> pressed_;
  std::vector<T> just_pressed_;
  std::vector<T> just_released_;
};

}  // namespace engine::input
