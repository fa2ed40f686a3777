#include "app/core/play_mode_input.h"

#include <gtest/gtest.h>

#include "app/core/play_mode_input_channel.h"
#include "platform/fake/fake_pointer_button_grab.h"

namespace app::core {
namespace {

TEST(PlayModeInput, raw_events_become_typed_events_or_nothing) {
  using Event = std::optional<PlayModeInputEvent>;
  const std::pair<QVariant, Event> cases[] = {
      {QVariantMap{{"type", "button"}, {"button", 2}, {"pressed", true}},
       PlayModeButtonEvent{2, true}},
      {QVariantMap{{"type", "button"}, {"button", 1.9}, {"pressed", false}},
       PlayModeButtonEvent{1, false}},
      {QVariantMap{{"type", "button"}, {"button", -1.9}, {"pressed", true}},
       PlayModeButtonEvent{-1, true}},
      {QVariantMap{{"type", "button"}, {"button", 7}, {"pressed", true}},
       PlayModeButtonEvent{7, true}},
      {QVariantMap{{"type", "button"}, {"button", 0}, {"pressed", 1}}, std::nullopt},
      {QVariantMap{{"type", "button"}, {"button", "0"}, {"pressed", true}}, std::nullopt},
      {QVariantMap{{"type", "wheel"}, {"deltaY", -100}}, PlayModeWheelEvent{-100.0}},
      {QVariantMap{{"type", "wheel"}, {"deltaY", 0.5}}, PlayModeWheelEvent{0.5}},
      {QVariantMap{{"type", "wheel"}, {"deltaY", "-100"}}, std::nullopt},
      {QVariantMap{{"type", "move"}}, std::nullopt},
      {QVariantMap{{"button", 1}, {"pressed", true}}, std::nullopt},
      {QVariantMap{{"type", 3}}, std::nullopt},
      {QVariant(42), std::nullopt},
      {QVariant(QVariantList{QVariantMap{{"type", "wheel"}, {"deltaY", 1}}}), std::nullopt},
  };
  for (const auto& [raw, expected] : cases) {
    EXPECT_EQ(PlayModeInput::_parseEvent(raw), expected) << raw.toString().toStdString();
  }
}

TEST(PlayModeInput, keeping_one_is_a_subscription_to_the_channel) {
  auto grab = std::make_shared<platform::FakePointerButtonGrab>();
  PlayModeInputChannel channel(grab);
  std::vector<std::pair<int, bool>> buttons;
  std::vector<double> wheels;
  {
    PlayModeInput input(&channel);
    QObject::connect(&input, &PlayModeInput::buttonEvent,
                     [&](int b, bool p) { buttons.emplace_back(b, p); });
    QObject::connect(&input, &PlayModeInput::wheelEvent, [&](double d) { wheels.push_back(d); });
    EXPECT_EQ(channel.listeners(), 1);
    Q_EMIT channel.event({{"type", "button"}, {"button", 3}, {"pressed", true}});
    Q_EMIT channel.event({{"type", "wheel"}, {"deltaY", 100.0}});
    Q_EMIT channel.event({{"type", "scroll"}});
  }
  EXPECT_EQ(channel.listeners(), 0);
  EXPECT_EQ(grab->release_calls(), 1);
  EXPECT_EQ(buttons, (std::vector<std::pair<int, bool>>{{3, true}}));
  EXPECT_EQ(wheels, (std::vector<double>{100.0}));
}

}  // namespace
}  // namespace app::core
