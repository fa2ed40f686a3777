// The shortcut recorder: which physical key a key event names, which modifiers a press records,
// and a sequence of presses as the dialog sees them.
#include "app/common/hotkey_recorder.h"

#include <gtest/gtest.h>

#include "platform/keyboard_keys.h"

namespace app::common {
namespace {

using M = HotkeyModifier;

std::uint32_t usage(std::string_view name) { return platform::physical_key_from_name(name)->usage; }
int xkb(std::string_view name) { return platform::physical_key_from_name(name)->evdev + 8; }

TEST(KeyEventUsage, comes_from_the_scan_code_where_it_is_xkb_else_from_the_logical_key) {
  struct Case {
    std::uint32_t scanCode;
    int qtKey;
    bool xkb;
    std::optional<std::uint32_t> usage;
  };
  const std::vector<Case> cases{
      // A German layout's Z sits where an English Y does: the physical key counts.
      {static_cast<std::uint32_t>(xkb("KeyY")), Qt::Key_Z, true, usage("KeyY")},
      {static_cast<std::uint32_t>(xkb("ControlRight")), Qt::Key_Control, true,
       usage("ControlRight")},
      {0, Qt::Key_K, false, usage("KeyK")},
      {0, Qt::Key_K, true, usage("KeyK")},
      {static_cast<std::uint32_t>(xkb("KeyY")), Qt::Key_Z, false, usage("KeyZ")},
      {0, Qt::Key_unknown, false, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(usageOfKeyEvent(c.scanCode, c.qtKey, c.xkb), c.usage) << c.scanCode << " " << c.qtKey;
  }
}

TEST(RecordKey, takes_the_held_modifiers_in_order_without_the_keys_own) {
  struct Case {
    std::string_view key;
    std::set<M> held;
    std::vector<M> recorded;
  };
  const std::vector<Case> cases{
      {"KeyK", {M::control, M::alt}, {M::alt, M::control}},
      {"ShiftLeft", {M::shift}, {}},
      {"ShiftRight", {}, {}},
      {"ControlLeft", {M::shift, M::control}, {M::shift}},
      {"AltRight", {M::alt, M::meta}, {M::meta}},
      {"CapsLock", {M::capsLock, M::control}, {M::control}},
      {"KeyA", {M::capsLock}, {M::capsLock}},
      {"F5", {M::shift, M::meta, M::control, M::alt}, {M::alt, M::control, M::meta, M::shift}},
  };
  for (const Case& c : cases) {
    const KeyBinding binding = recordKey(std::nullopt, usage(c.key), c.held);
    EXPECT_EQ(binding.usage, usage(c.key)) << c.key;
    EXPECT_EQ(binding.modifiers, c.recorded) << c.key;
    EXPECT_EQ(binding.scope, services::HotkeyScope::system);
    EXPECT_EQ(binding.identifier.size(), 36) << "a new random identifier";
  }
  const KeyBinding pending{"4d4a6a4c-0000-4000-8000-000000000001", usage("KeyJ"),
                           std::vector<M>{M::control}, services::HotkeyScope::inapp};
  const KeyBinding again = recordKey(pending, usage("KeyK"), {M::shift});
  EXPECT_EQ(again.identifier, pending.identifier);
  EXPECT_EQ(again.scope, services::HotkeyScope::inapp);
  EXPECT_EQ(again.modifiers, std::vector<M>{M::shift});
}

TEST(HotkeyRecorder, the_last_key_pressed_decides_and_a_held_caps_lock_counts) {
  HotkeyRecorder recorder;
  int changes = 0;
  QObject::connect(&recorder, &HotkeyRecorder::pendingChanged, [&] { ++changes; });
  EXPECT_FALSE(recorder.hasPending());

  // Ctrl, then Alt, then K while holding both (no XKB scan codes here: the logical keys count).
  EXPECT_TRUE(recorder.keyPressed(0, Qt::Key_Control, 0));
  EXPECT_TRUE(recorder.keyPressed(0, Qt::Key_Alt, Qt::ControlModifier));
  EXPECT_TRUE(recorder.keyPressed(0, Qt::Key_K, Qt::ControlModifier | Qt::AltModifier));
  ASSERT_TRUE(recorder.hasPending());
  auto recorded = recorder.pending().value<KeyBinding>();
  EXPECT_EQ(recorded.usage, usage("KeyK"));
  EXPECT_EQ(recorded.modifiers, (std::vector<M>{M::alt, M::control}));
  EXPECT_EQ(recorder.caps(), QStringList({"Alt", "Control", "K"}));
  const QString identifier = recorded.identifier;

  EXPECT_TRUE(recorder.keyPressed(0, Qt::Key_CapsLock, 0));
  EXPECT_TRUE(recorder.keyPressed(0, Qt::Key_A, 0));
  recorded = recorder.pending().value<KeyBinding>();
  EXPECT_EQ(recorded.modifiers, std::vector<M>{M::capsLock});
  EXPECT_EQ(recorded.identifier, identifier) << "one recording keeps its identifier";
  recorder.keyReleased(0, Qt::Key_CapsLock);
  EXPECT_TRUE(recorder.keyPressed(0, Qt::Key_A, 0));
  EXPECT_EQ(recorder.pending().value<KeyBinding>().modifiers, std::vector<M>{});

  EXPECT_FALSE(recorder.keyPressed(0, Qt::Key_unknown, 0)) << "a key without a physical key";
  EXPECT_EQ(changes, 6);

  const KeyBinding given{"given-id", usage("KeyR"), std::vector<M>{M::meta},
                         services::HotkeyScope::system};
  recorder.setGiven(QVariant::fromValue(given));
  EXPECT_EQ(recorder.pending().value<KeyBinding>(), given);
  recorder.setGiven(QVariant());
  EXPECT_FALSE(recorder.hasPending());
}

}  // namespace
}  // namespace app::common
