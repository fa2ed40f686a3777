// The play-mode channel: the first listener takes the buttons and the last one gives them back,
// events travel as the maps the UI reads, and a refused grab leaves it listening without input.
#include <QCoreApplication>

#include <gtest/gtest.h>

#include "app/core/play_mode_input_channel.h"
#include "platform/fake/fake_pointer_button_grab.h"
#include "shared/test_support/eventually.h"

namespace app::core {
namespace {

using Kind = platform::PointerButtonEvent::Kind;

TEST(PlayModeInputChannel, events_become_the_maps_the_ui_reads) {
  struct Case {
    platform::PointerButtonEvent event;
    QVariantMap map;
  };
  const std::vector<Case> cases{
      {{Kind::Button, 0, true}, {{"type", "button"}, {"button", 0}, {"pressed", true}}},
      {{Kind::Button, 2, false}, {{"type", "button"}, {"button", 2}, {"pressed", false}}},
      {{Kind::Button, 4, true}, {{"type", "button"}, {"button", 4}, {"pressed", true}}},
      {{Kind::Wheel, 0, false, -100.0}, {{"type", "wheel"}, {"deltaY", -100.0}}},
  };
  for (const auto& c : cases) {
    const auto map = PlayModeInputChannel::event_map(c.event);
    EXPECT_EQ(map, c.map);
    if (c.event.kind == Kind::Button) {
      EXPECT_EQ(map.value("button").typeId(), QMetaType::Int);
    }
    if (c.event.kind == Kind::Wheel) {
      EXPECT_EQ(map.value("deltaY").typeId(), QMetaType::Double);
    }
  }
}

TEST(PlayModeInputChannel, the_first_listener_takes_the_buttons_and_the_last_gives_them_back) {
  auto grab = std::make_shared<platform::FakePointerButtonGrab>();
  PlayModeInputChannel channel(grab);
  std::vector<QVariantMap> events;
  QObject::connect(&channel, &PlayModeInputChannel::event,
                   [&](const QVariantMap& e) { events.push_back(e); });

  channel.listen();
  channel.listen();
  EXPECT_EQ(grab->grab_calls(), 1);
  ASSERT_TRUE(grab->send({Kind::Button, 1, true}));
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return events.size() == 1;
  }));
  EXPECT_EQ(events.at(0).value("button"), 1);

  channel.cancel();
  EXPECT_TRUE(grab->grabbed());
  channel.cancel();
  EXPECT_FALSE(grab->grabbed());
  // A cancel with nobody listening changes nothing.
  channel.cancel();
  EXPECT_EQ(grab->release_calls(), 1);
}

TEST(PlayModeInputChannel, a_refused_grab_is_tried_again_by_the_next_first_listener) {
  auto grab = std::make_shared<platform::FakePointerButtonGrab>();
  grab->refuse(platform::Error{platform::ErrorKind::Busy, "held"});
  PlayModeInputChannel channel(grab);
  channel.listen();
  EXPECT_EQ(channel.listeners(), 1);
  EXPECT_FALSE(grab->grabbed());
  channel.cancel();

  grab->refuse(std::nullopt);
  channel.listen();
  EXPECT_TRUE(grab->grabbed());
  EXPECT_EQ(grab->grab_calls(), 2);
}

TEST(PlayModeInputChannel, a_channel_gone_while_listened_to_gives_the_buttons_back) {
  auto grab = std::make_shared<platform::FakePointerButtonGrab>();
  {
    PlayModeInputChannel channel(grab);
    channel.listen();
    ASSERT_TRUE(grab->grabbed());
  }
  EXPECT_FALSE(grab->grabbed());
}

}  // namespace
}  // namespace app::core
