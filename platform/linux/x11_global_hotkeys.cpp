#include "platform/linux/x11_global_hotkeys.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <array>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/keyboard_keys.h"
#include "platform/linux/xcb_root.h"

namespace platform::x11 {
namespace {

// The X keycode of an evdev key under the evdev keymap every X server on Linux uses.
constexpr int kEvdevOffset = 8;
constexpr std::uint8_t kBadAccess = 10;
constexpr std::uint32_t kXkAltL = 0xffe9, kXkAltR = 0xffea, kXkSuperL = 0xffeb, kXkSuperR = 0xffec,
                        kXkNumLock = 0xff7f;
constexpr auto kPollTimeout = 100;  // ms: how soon the reader sees a stop request

struct ModifierMasks {
  std::uint16_t alt = XCB_MOD_MASK_1;
  std::uint16_t meta = XCB_MOD_MASK_4;
  std::uint16_t num_lock = XCB_MOD_MASK_2;
};

class X11GlobalHotkeys final : public GlobalHotkeys {
 public:
  ~X11GlobalHotkeys() override {
    if (reader_.joinable()) {
      reader_.request_stop();
      reader_.join();
    }
    if (connection_ != nullptr) {
      xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
      xcb_flush(connection_);
      xcb_disconnect(connection_);
    }
  }

  Result<void> register_hotkey(const std::string& identifier, const HotkeyCombination& combination,
                               KeyDownHandler on_key_down) override {
    std::lock_guard lock(mutex_);
    if (auto connected = connect(); !connected) return connected;
    if ((combination.modifiers & hotkey_modifier::kFn) != 0) {
      return fail(ErrorKind::NotSupported, "the Fn key cannot be grabbed on X11");
    }
    const auto key = physical_key_from_usage(combination.usage);
    const int keycode = key ? key->evdev + kEvdevOffset : 0;
    if (!key || keycode < min_keycode_ || keycode > max_keycode_) {
      return fail(ErrorKind::NotSupported,
                  fmt::format("no X key for USB usage 0x{:08x}", combination.usage));
    }
    Grab grab{identifier, static_cast<xcb_keycode_t>(keycode), mask_of(combination.modifiers),
              (combination.modifiers & hotkey_modifier::kCapsLock) != 0, std::move(on_key_down)};
    std::vector<std::uint16_t> taken;
    for (const std::uint16_t extra : lock_variants(grab.with_caps_lock)) {
      const auto cookie =
          xcb_grab_key_checked(connection_, 1, root_, grab.mods | extra, grab.keycode,
                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
        const auto code = error->error_code;
        std::free(error);
        for (const auto mods : taken) xcb_ungrab_key(connection_, grab.keycode, root_, mods);
        xcb_flush(connection_);
        if (code == kBadAccess) {
          return fail(ErrorKind::Busy, "the key combination is held by another program");
        }
        return fail(ErrorKind::Failed,
                    fmt::format("the X server refused the grab (error {})", code));
      }
      taken.push_back(grab.mods | extra);
    }
    grabs_.push_back(std::move(grab));
    return {};
  }

  Result<void> unregister_all() override {
    std::lock_guard lock(mutex_);
    grabs_.clear();
    if (connection_ == nullptr) return {};
    xcb_ungrab_key(connection_, XCB_GRAB_ANY, root_, XCB_MOD_MASK_ANY);
    if (xcb_flush(connection_) <= 0 || xcb_connection_has_error(connection_) != 0) {
      return fail(ErrorKind::Failed, "the connection to the X server is broken");
    }
    return {};
  }

 private:
  struct Grab {
    std::string identifier;
    xcb_keycode_t keycode = 0;
    std::uint16_t mods = 0;
    bool with_caps_lock = false;
    KeyDownHandler handler;
    bool held = false;
    xcb_timestamp_t last_release = 0;
  };

  std::vector<std::uint16_t> lock_variants(bool with_caps_lock) const {
    if (with_caps_lock) return {0, masks_.num_lock};
    return {0, XCB_MOD_MASK_LOCK, masks_.num_lock,
            static_cast<std::uint16_t>(XCB_MOD_MASK_LOCK | masks_.num_lock)};
  }

  std::uint16_t mask_of(std::uint8_t modifiers) const {
    std::uint16_t mask = 0;
    if (modifiers & hotkey_modifier::kShift) mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & hotkey_modifier::kControl) mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & hotkey_modifier::kCapsLock) mask |= XCB_MOD_MASK_LOCK;
    if (modifiers & hotkey_modifier::kAlt) mask |= masks_.alt;
    if (modifiers & hotkey_modifier::kMeta) mask |= masks_.meta;
    return mask;
  }

  Result<void> connect() {
    if (connection_ != nullptr) {
      if (xcb_connection_has_error(connection_) == 0) return {};
      return fail(ErrorKind::Failed, "the connection to the X server is broken");
    }
    auto opened = connect_to_root("global hot keys need an X display");
    if (!opened) return tl::unexpected(opened.error());
    connection_ = opened->connection;
    root_ = opened->root;
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    min_keycode_ = setup->min_keycode;
    max_keycode_ = setup->max_keycode;
    masks_ = read_modifier_masks();
    reader_ = std::jthread([this](std::stop_token stop) { read_events(stop); });
    return {};
  }

  // Which of Mod1…Mod5 the server gives Alt, Super and Num Lock; the usual ones when unclear.
  ModifierMasks read_modifier_masks() const {
    ModifierMasks masks;
    const int count = max_keycode_ - min_keycode_ + 1;
    auto* keys = xcb_get_keyboard_mapping_reply(
        connection_, xcb_get_keyboard_mapping(connection_, min_keycode_, count), nullptr);
    auto* mods =
        xcb_get_modifier_mapping_reply(connection_, xcb_get_modifier_mapping(connection_), nullptr);
    if (keys != nullptr && mods != nullptr && keys->keysyms_per_keycode > 0) {
      const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(keys);
      const int syms_length = xcb_get_keyboard_mapping_keysyms_length(keys);
      const xcb_keycode_t* codes = xcb_get_modifier_mapping_keycodes(mods);
      const int per = mods->keycodes_per_modifier;
      ModifierMasks found{0, 0, 0};
      for (int mod = 3; mod < 8; ++mod) {  // Mod1 … Mod5
        for (int k = 0; k < per; ++k) {
          const int code = codes[mod * per + k];
          if (code < min_keycode_ || code > max_keycode_) continue;
          for (int s = 0; s < keys->keysyms_per_keycode; ++s) {
            const int index = (code - min_keycode_) * keys->keysyms_per_keycode + s;
            if (index >= syms_length) break;
            const auto sym = syms[index];
            const auto bit = static_cast<std::uint16_t>(1u << mod);
            if ((sym == kXkAltL || sym == kXkAltR) && found.alt == 0) found.alt = bit;
            if ((sym == kXkSuperL || sym == kXkSuperR) && found.meta == 0) found.meta = bit;
            if (sym == kXkNumLock && found.num_lock == 0) found.num_lock = bit;
          }
        }
      }
      if (found.alt != 0) masks.alt = found.alt;
      if (found.meta != 0) masks.meta = found.meta;
      if (found.num_lock != 0) masks.num_lock = found.num_lock;
    }
    std::free(keys);
    std::free(mods);
    return masks;
  }

  void read_events(const std::stop_token& stop) {
    const int fd = xcb_get_file_descriptor(connection_);
    while (!stop.stop_requested()) {
      pollfd pfd{fd, POLLIN, 0};
      ::poll(&pfd, 1, kPollTimeout);
      std::vector<KeyDownHandler> fired;
      {
        std::lock_guard lock(mutex_);
        if (xcb_connection_has_error(connection_) != 0) return;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
          handle(event, fired);
          std::free(event);
        }
      }
      for (const auto& handler : fired) {
        if (handler) handler();
      }
    }
  }

  void handle(const xcb_generic_event_t* event, std::vector<KeyDownHandler>& fired) {
    const auto type = event->response_type & 0x7f;
    if (type == XCB_KEY_PRESS) {
      const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
      for (auto& grab : grabs_) {
        if (grab.keycode != press->detail || grab.mods != effective_mods(press->state, grab)) {
          continue;
        }
        // A held key repeats either as presses alone or as release-press pairs that share one
        // time stamp; neither is a new press.
        const bool repeat = grab.held || grab.last_release == press->time;
        grab.held = true;
        if (!repeat) fired.push_back(grab.handler);
        break;
      }
    } else if (type == XCB_KEY_RELEASE) {
      const auto* release = reinterpret_cast<const xcb_key_release_event_t*>(event);
      for (auto& grab : grabs_) {
        if (grab.keycode != release->detail) continue;
        grab.held = false;
        grab.last_release = release->time;
      }
    }
  }

  std::uint16_t effective_mods(std::uint16_t state, const Grab& grab) const {
    std::uint16_t mods = state & 0xff;  // no pointer buttons
    mods &= static_cast<std::uint16_t>(~masks_.num_lock);
    if (!grab.with_caps_lock) mods &= static_cast<std::uint16_t>(~XCB_MOD_MASK_LOCK);
    return mods;
  }

  std::mutex mutex_;
  xcb_connection_t* connection_ = nullptr;
  xcb_window_t root_ = 0;
  int min_keycode_ = 8;
  int max_keycode_ = 255;
  ModifierMasks masks_;
  std::vector<Grab> grabs_;
  std::jthread reader_;
};

}  // namespace

std::shared_ptr<GlobalHotkeys> make_global_hotkeys() {
  return std::make_shared<X11GlobalHotkeys>();
}

}  // namespace platform::x11
