// Deep links: which links are taken and what each one starts, the busy test, the wait for
// glasses, and the URL-scheme registration at start.
#include "app/services/deep_link_service.h"

#include <QCoreApplication>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include "app/core/locator.h"
#include "app/core/preferences.h"
#include "app/core/window_manager.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/storage_service.h"
#include "app/services/tests/service_test_support.h"
#include "platform/fake/fake_url_scheme.h"

namespace app::services {
namespace {

using testing::events_until;
using testing::log_lines_ending_with;
namespace kind = ar_driver_utils::ar_device;

ArDevice device(std::string id, ar_driver_utils::ArDeviceType type) {
  return {std::move(id), "Air 2", "XREAL", 0x3318, 0x0424, std::move(type)};
}

class DeepLinkServiceTest : public ::testing::Test {
 protected:
  DeepLinkServiceTest() { testing::app_log(); }

  std::unique_ptr<DeepLinkService> make_service(std::optional<QString> start = std::nullopt) {
    DeepLinkServiceLinks links;
    links.renderer_busy = [this] { return busy_; };
    links.connected_device = [this] { return connected_; };
    links.set_connected_device = [this](const ArDevice& d) { connected_ = d; };
    links.ar_devices = [this] { return devices_; };
    links.refresh_ar_devices = [this]() -> QCoro::Task<void> {
      ++refreshes_;
      if (refreshes_ == plug_at_refresh_) devices_.push_back(device("glasses", kind::Xreal{}));
      co_return;
    };
    links.present_error = [this](const QString& text) { errors_.push_back(text.toStdString()); };
    links.open_game_mode = [this](const QString& service, const ArDevice& d) {
      opened_.push_back(service.toStdString() + " with " + d.id);
      return has_context_;
    };
    links.after_next_frame = [this](std::function<void()> step) { frame_.push_back(step); };
    links.start_link = [start] { return start; };
    links.executable = "/opt/orvelxr/orvelxr";
    links.url_scheme = scheme_;
    links.device_wait = std::chrono::milliseconds(1);
    return std::make_unique<DeepLinkService>(std::move(links));
  }
  // Draws the next frame: every step waiting for it runs.
  void next_frame() {
    auto steps = std::exchange(frame_, {});
    for (auto& step : steps) step();
  }
  // Hands `link` over as a running instance gets it, lets it run to its end.
  void open(DeepLinkService& service, const QString& link) {
    service.receiveLink(link);
    next_frame();
    events_until([&] { return done(); });
  }
  bool done() const { return !opened_.empty() || !errors_.empty(); }

  bool busy_ = false;
  bool has_context_ = true;
  std::optional<ArDevice> connected_ = device("glasses", kind::Xreal{});
  std::vector<ArDevice> devices_;
  int refreshes_ = 0;
  int plug_at_refresh_ = -1;
  std::vector<std::string> errors_;
  std::vector<std::string> opened_;
  std::vector<std::function<void()>> frame_;
  std::shared_ptr<platform::FakeUrlScheme> scheme_ = std::make_shared<platform::FakeUrlScheme>();
};

TEST_F(DeepLinkServiceTest, each_link_starts_the_mode_its_host_names) {
  struct Case {
    const char* link;
    std::vector<std::string> opened;
  };
  const Case cases[] = {
      {"orvelxr://steamvr", {"steamvr with glasses"}},
      {"orvelxr://SteamVR", {"steamvr with glasses"}},
      {"ORVELXR://webxr/some/path?auto_start_service=steamvr#x", {"webxr with glasses"}},
      {"orvelxr://webxr.steamvr", {"steamvr with glasses"}},
      {"orvelxr://dashboard", {}},
  };
  for (const auto& c : cases) {
    opened_.clear();
    auto service = make_service();
    service->receiveLink(QString::fromLatin1(c.link));
    EXPECT_TRUE(opened_.empty()) << "handled before the next frame: " << c.link;
    next_frame();
    if (!c.opened.empty()) events_until([&] { return done(); });
    EXPECT_EQ(opened_, c.opened) << c.link;
  }
  EXPECT_TRUE(errors_.empty());
  EXPECT_EQ(log_lines_ending_with(" AppDeepLink: orvelxr://dashboard"), 1);
}

TEST_F(DeepLinkServiceTest, links_too_long_or_that_do_not_parse_are_dropped_unread) {
  const QString long_link = QStringLiteral("orvelxr://steamvr/") + QString(2100, QLatin1Char('a'));
  for (const QString& link :
       {long_link, QStringLiteral("orvelxr://steam vr"), QStringLiteral("https://steamvr"),
        QStringLiteral("steamvr"), QStringLiteral("")}) {
    EXPECT_FALSE(DeepLinkService::acceptedLink(link)) << link.toStdString().substr(0, 40);
    auto service = make_service();
    service->receiveLink(link);
    EXPECT_TRUE(frame_.empty());
  }
  EXPECT_TRUE(DeepLinkService::acceptedLink(
      QString(QStringLiteral("orvelxr://steamvr/") + QString(2000, QLatin1Char('a')))));
}

TEST_F(DeepLinkServiceTest, the_link_is_one_whole_argument_of_a_launch) {
  using Args = QStringList;
  const auto link = [](const Args& args) {
    const auto url = DeepLinkService::linkFromArguments(args);
    return url ? url->toString().toStdString() : std::string("none");
  };
  EXPECT_EQ(link(Args{"--verbose", "orvelxr://steamvr", "orvelxr://webxr"}), "orvelxr://steamvr");
  EXPECT_EQ(link(Args{"orvelxr://steam", "vr"}), "orvelxr://steam");
  EXPECT_EQ(link(Args{"orvelxr://steamvr x"}), "none");
  EXPECT_EQ(link(Args{"file:///tmp/orvelxr://steamvr"}), "none");
  EXPECT_EQ(link(Args{}), "none");

  auto service = make_service();
  service->receiveArguments(Args{"/usr/bin/orvelxr-helper", "orvelxr://webxr"});
  next_frame();
  ASSERT_TRUE(events_until([&] { return done(); }));
  EXPECT_EQ(opened_, std::vector<std::string>{"webxr with glasses"});
}

TEST_F(DeepLinkServiceTest, an_unknown_link_is_dropped_with_its_reason_in_the_log) {
  auto service = make_service();
  service->receiveLink("orvelxr://teleport");
  next_frame();
  ASSERT_TRUE(events_until([&] {
    return log_lines_ending_with(
               "AppDeepLink: no action for \"teleport\"; only steamvr and webxr links act") >= 1;
  }));
  EXPECT_TRUE(opened_.empty());
  EXPECT_TRUE(errors_.empty());
}

TEST_F(DeepLinkServiceTest, a_running_renderer_stops_the_link_with_a_message) {
  busy_ = true;
  auto service = make_service();
  open(*service, "orvelxr://steamvr");
  EXPECT_EQ(errors_, std::vector<std::string>{"Already connected, please stop this first"});
  EXPECT_TRUE(opened_.empty());
}

TEST_F(DeepLinkServiceTest, without_glasses_it_says_why_at_once_looks_ten_times_then_says_so) {
  connected_ = device("virtual", kind::Virtual{});
  devices_ = {device("virtual", kind::Virtual{})};
  auto service = make_service();
  service->receiveLink("orvelxr://webxr");
  next_frame();
  ASSERT_TRUE(events_until([&] { return errors_.size() == 2; }));
  EXPECT_EQ(errors_, (std::vector<std::string>{
                         "SteamVR and WebXR need glasses: the virtual device cannot run them. "
                         "Waiting for glasses to be connected…",
                         "No device connected, please connect a device"}));
  EXPECT_EQ(refreshes_, 10);
  EXPECT_TRUE(opened_.empty());
  EXPECT_GE(log_lines_ending_with(" Waiting for device to be available: 9"), 1);
}

TEST_F(DeepLinkServiceTest, glasses_plugged_in_during_the_wait_are_taken_and_selected) {
  connected_.reset();
  devices_ = {device("virtual", kind::Virtual{})};
  plug_at_refresh_ = 3;
  auto service = make_service();
  open(*service, "orvelxr://steamvr");
  EXPECT_EQ(opened_, std::vector<std::string>{"steamvr with glasses"});
  EXPECT_EQ(refreshes_, 3);
  ASSERT_TRUE(connected_);
  EXPECT_EQ(connected_->id, "glasses");
}

TEST_F(DeepLinkServiceTest, the_service_says_it_waits_for_glasses_only_while_it_does) {
  struct Case {
    const char* what;
    std::optional<ArDevice> in_use;
    int plug_at_refresh;
    bool waits;
  };
  const Case cases[] = {
      {"virtual device, no glasses come", device("virtual", kind::Virtual{}), -1, true},
      {"virtual device, glasses come", device("virtual", kind::Virtual{}), 3, true},
      {"nothing in use, glasses come", std::nullopt, 2, true},
      {"glasses in use", device("glasses", kind::Xreal{}), -1, false},
  };
  for (const auto& c : cases) {
    connected_ = c.in_use;
    devices_ = {device("virtual", kind::Virtual{})};
    refreshes_ = 0;
    plug_at_refresh_ = c.plug_at_refresh;
    errors_.clear();
    opened_.clear();
    auto service = make_service();
    std::vector<bool> told;
    QObject::connect(service.get(), &DeepLinkService::waitingForGlassesChanged,
                     [&] { told.push_back(service->waitingForGlasses()); });
    open(*service, "orvelxr://steamvr");
    events_until([&] { return !service->waitingForGlasses(); });
    EXPECT_FALSE(service->waitingForGlasses()) << c.what;
    const std::vector<bool> expected =
        c.waits ? std::vector<bool>{true, false} : std::vector<bool>{};
    EXPECT_EQ(told, expected) << c.what;
  }
}

TEST_F(DeepLinkServiceTest, without_a_navigator_nothing_opens_and_it_is_logged) {
  has_context_ = false;
  auto service = make_service();
  const int before = log_lines_ending_with("No context found");
  open(*service, "orvelxr://steamvr");
  EXPECT_EQ(log_lines_ending_with("No context found"), before + 1);
}

TEST_F(DeepLinkServiceTest, start_handles_the_start_link_after_a_frame_and_registers_the_scheme) {
  auto service = make_service(QStringLiteral("orvelxr://steamvr"));
  EXPECT_EQ(service->init(), service.get());
  ASSERT_EQ(scheme_->registered().size(), 1u);
  EXPECT_EQ(scheme_->registered()[0].scheme, "orvelxr");
  EXPECT_EQ(scheme_->registered()[0].executable, "/opt/orvelxr/orvelxr");
  EXPECT_TRUE(opened_.empty());
  next_frame();
  ASSERT_TRUE(events_until([&] { return done(); }));
  EXPECT_EQ(opened_, std::vector<std::string>{"steamvr with glasses"});

  // A failed registration is only logged; the start goes on.
  scheme_->fail_with(platform::Error{platform::ErrorKind::Refused, "read-only folder"});
  auto second = make_service();
  EXPECT_EQ(second->init(), second.get());
  EXPECT_GE(log_lines_ending_with(" read-only folder"), 1);
}

TEST_F(DeepLinkServiceTest, without_links_the_glasses_in_use_come_from_the_located_services) {
  struct ClearLocator {
    ~ClearLocator() { core::Locator::instance().clear(); }
  } clear_locator;
  native::testing::FakeNativeCoreApi api;
  auto& storage =
      core::Locator::instance().add(std::make_unique<StorageService>(api), "StorageService");
  test_support::TempFolder folder;
  ASSERT_TRUE(storage.init(std::make_shared<core::Preferences>(folder / "ui_preferences.json")));
  auto& bridge = core::Locator::instance().add(
      std::make_unique<native::NativeBridgeService>(api, storage), "NativeBridgeService");
  bridge.setSelectedDevice(device("located", kind::XrealOne{}));

  DeepLinkServiceLinks links;
  links.open_game_mode = [this](const QString& service, const ArDevice& d) {
    opened_.push_back(service.toStdString() + " with " + d.id);
    return true;
  };
  links.after_next_frame = [this](std::function<void()> step) { frame_.push_back(step); };
  DeepLinkService service(std::move(links));
  open(service, "orvelxr://webxr");
  EXPECT_EQ(opened_, std::vector<std::string>{"webxr with located"});
}

TEST_F(DeepLinkServiceTest, by_default_a_link_waits_for_the_main_windows_next_frame) {
  QQuickWindow window;
  window.resize(200, 100);
  core::WindowManager::shared().attach(&window);
  struct Detach {
    ~Detach() { core::WindowManager::shared().attach(nullptr); }
  } detach;
  DeepLinkServiceLinks links;
  links.connected_device = [this] { return connected_; };
  links.open_game_mode = [this](const QString& service, const ArDevice& d) {
    opened_.push_back(service.toStdString() + " with " + d.id);
    return true;
  };
  links.renderer_busy = [] { return false; };
  DeepLinkService service(std::move(links));
  service.receiveLink(QStringLiteral("orvelxr://steamvr"));
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(opened_.empty()) << "handled before the window drew anything";
  window.show();
  ASSERT_TRUE(events_until([&] { return done(); }));
  EXPECT_EQ(opened_, std::vector<std::string>{"steamvr with glasses"});
}

}  // namespace
}  // namespace app::services
