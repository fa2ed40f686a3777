// The keyboard pad: which keys reach the renderer under which names, one press and one release
// per physical press, and every way a capture ends.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWindow>

#include "app/features/ar_space/keyboard_move_pad_controller.h"
#include "app/features/ar_space/pointer_lock.h"
#include "app/features/ar_space/renderer_key_codes.h"

namespace app::features::ar_space {
namespace {

struct KeyCase {
  LogicalKey key;
  std::optional<QString> name;
};

TEST(RendererKeyCodes, keys_map_by_their_meaning) {
  const std::vector<KeyCase> cases = {
      {{Qt::Key_A}, "KeyA"},
      {{Qt::Key_Z}, "KeyZ"},
      {{Qt::Key_7}, "Digit7"},
      {{Qt::Key_7, true}, "Numpad7"},
      {{Qt::Key_Plus, true}, "NumpadAdd"},
      {{Qt::Key_Plus}, std::nullopt},  // a shifted symbol
      {{Qt::Key_Enter, true}, "NumpadEnter"},
      {{Qt::Key_Return}, "Enter"},
      {{Qt::Key_QuoteDbl}, "Quote"},
      {{Qt::Key_Apostrophe}, std::nullopt},
      {{Qt::Key_QuoteLeft}, "Backquote"},
      {{Qt::Key_Up}, "ArrowUp"},
      {{Qt::Key_F12}, "F12"},
      {{Qt::Key_F13}, std::nullopt},
      {{Qt::Key_Print}, std::nullopt},
      {{Qt::Key_NumLock}, std::nullopt},
      {{Qt::Key_Escape}, std::nullopt},
      {{Qt::Key_Shift, false, 0xffe1}, "ShiftLeft"},
      {{Qt::Key_Shift, false, 0xffe2}, "ShiftRight"},
      {{Qt::Key_Control, false, 0xffe4}, "ControlRight"},
      {{Qt::Key_Alt, false, 0xffe9}, "AltLeft"},
      {{Qt::Key_Meta, false, 0xffec}, "SuperRight"},
      {{Qt::Key_Menu}, "ContextMenu"},
      {{Qt::Key_Space}, "Space"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(renderer_key_code(c.key), c.name) << "key 0x" << std::hex << c.key.key;
  }
}

class FakePointerLock : public PointerLock {
 public:
  bool start(std::function<void()> ended) override {
    on_end = std::move(ended);
    ++starts;
    return can_start;
  }
  void cancel() override { ++cancels; }
  void showPointer() override { ++shows; }
  bool can_start = true;
  int starts = 0, cancels = 0, shows = 0;
  std::function<void()> on_end;
};

class KeyboardPad : public ::testing::Test {
 protected:
  KeyboardPad() {
    set_pointer_lock(lock);
    window.create();
    pad.setEnabled(true);
    QObject::connect(&pad, &KeyboardMovePadController::key,
                     [this](const QString& name, bool pressed) {
                       keys.push_back({name, pressed});
                     });
  }
  ~KeyboardPad() override { set_pointer_lock(nullptr); }

  /// Delivers a key event to the window as the system would; whether the UI still saw it.
  bool key(QEvent::Type type, int k, quint32 scan, Qt::KeyboardModifiers mods = {},
           bool repeat = false) {
    QKeyEvent event(type, k, mods, scan, 0, 0, QString(), repeat);
    event.setAccepted(false);
    return !pad.eventFilter(&window, &event);
  }

  std::shared_ptr<FakePointerLock> lock = std::make_shared<FakePointerLock>();
  QWindow window;
  KeyboardMovePadController pad;
  std::vector<std::pair<QString, bool>> keys;
};

TEST_F(KeyboardPad, a_held_key_goes_once_each_way_and_escape_releases_it) {
  pad.toggleCapture();
  ASSERT_TRUE(pad.active());
  EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_W, 25));
  // Auto-repeat goes to the UI and is not forwarded.
  EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_W, 25, {}, true));
  EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_Print, 107));  // swallowed, not sent
  EXPECT_FALSE(key(QEvent::KeyPress, Qt::Key_Escape, 9));
  EXPECT_FALSE(pad.active());
  EXPECT_EQ(keys, (std::vector<std::pair<QString, bool>>{{"KeyW", true}, {"KeyW", false}}));
  EXPECT_EQ(lock->shows, 1);
  // Escape's key-up reaches the UI: the handler is gone.
  EXPECT_TRUE(key(QEvent::KeyRelease, Qt::Key_Escape, 9));
}

TEST_F(KeyboardPad, a_key_is_released_under_the_name_it_was_pressed_with) {
  pad.toggleCapture();
  key(QEvent::KeyPress, Qt::Key_Shift, 50);
  key(QEvent::KeyPress, Qt::Key_QuoteDbl, 48, Qt::ShiftModifier);
  key(QEvent::KeyRelease, Qt::Key_Shift, 50);
  // Without Shift the same key reads as the apostrophe, which is not mapped.
  key(QEvent::KeyRelease, Qt::Key_Apostrophe, 48);
  EXPECT_EQ(keys,
            (std::vector<std::pair<QString, bool>>{
                {"ShiftLeft", true}, {"Quote", true}, {"ShiftLeft", false}, {"Quote", false}}));
  EXPECT_TRUE(pad.heldKeys().isEmpty());
}

TEST_F(KeyboardPad, disabling_or_losing_the_pointer_lock_ends_the_capture) {
  pad.toggleCapture();
  key(QEvent::KeyPress, Qt::Key_A, 38);
  pad.toggleCapture();  // a press while active changes nothing
  EXPECT_EQ(lock->starts, 1);
  pad.setEnabled(false);
  EXPECT_FALSE(pad.active());
  EXPECT_EQ(keys.back(), (std::pair<QString, bool>{"KeyA", false}));
  EXPECT_EQ(lock->shows, 1);

  pad.setEnabled(true);
  pad.toggleCapture();
  ASSERT_TRUE(pad.active());
  lock->on_end();
  EXPECT_FALSE(pad.active());
  EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_A, 38));
}

TEST_F(KeyboardPad, a_pointer_lock_that_cannot_start_leaves_the_keyboard_alone) {
  lock->can_start = false;
  pad.toggleCapture();
  EXPECT_FALSE(pad.active());
  EXPECT_TRUE(key(QEvent::KeyPress, Qt::Key_W, 25));
  EXPECT_TRUE(keys.empty());
}

}  // namespace
}  // namespace app::features::ar_space
