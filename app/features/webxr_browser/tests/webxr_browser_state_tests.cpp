// The browser's page bridge, head-pose forwarding, glasses tracking and play mode, with a
// stand-in web view and page: what the page is sent, when, and what the browser makes of its
// answers.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWebEnginePage>
#include <QWindow>

#include <nlohmann/json.hpp>

#include "app/features/webxr_browser/pointer_lock.h"
#include "app/features/webxr_browser/webxr_browser_state.h"
#include "app/features/webxr_browser/webxr_frame_permissions.h"
#include "app/features/webxr_browser/webxr_immersive_presentation.h"
#include "app/features/webxr_browser/webxr_navigation_policy.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::webxr_browser {
namespace {

using Json = nlohmann::ordered_json;
using namespace std::chrono_literals;

class FakeGlasses final : public WebxrGlassesCallbacks {
 public:
  QCoro::Task<core::Result<void>> startGlassesServer(PoseCallback callback) override {
    ++starts;
    onPose = std::move(callback);
    if (failWith) co_return core::fail(core::ErrorKind::Failed, *failWith);
    co_return core::Result<void>{};
  }
  QCoro::Task<void> stopGlassesServer() override {
    ++stops;
    onPose = nullptr;
    co_return;
  }
  bool showGlassesConnectingBanner() const override { return false; }
  bool showGlassesActiveDot() const override { return activeDot; }
  QString connectingBannerText() const override { return {}; }
  QMetaObject::Connection onConnectionChanged(QObject*, std::function<void()>) override {
    return {};
  }

  PoseCallback onPose;
  std::optional<QString> failWith;
  bool activeDot = false;
  int starts = 0;
  int stops = 0;
};

class FakePointerLock final : public PointerLock {
 public:
  bool start(Move m, Ended) override {
    move = std::move(m);
    ++starts;
    return true;
  }
  void stop() override {
    move = nullptr;
    ++stops;
  }
  bool locked() const override { return static_cast<bool>(move); }

  Move move;
  int starts = 0;
  int stops = 0;
};

class FakeWindow final : public PresentationWindow {
 public:
  std::optional<bool> isFullScreen() const override { return full; }
  bool setFullScreen(bool on) override {
    full = on;
    ++switches;
    return true;
  }
  bool full = false;
  int switches = 0;
};

class WebxrBrowserStateTest : public ::testing::Test {
 protected:
  WebxrBrowserStateTest() {
    previousLock = set_pointer_lock(lock);
    WebxrBrowserConfig config;
    config.glasses = &glasses;
    config.storage = &storage;
    config.timings.bridgeFlush = 5ms;
    config.timings.glassesConnection = 50ms;
    config.timings.glassesIdleShutdown = 50ms;
    config.timings.playModeLockRetry = 20ms;
    browser = std::make_unique<WebxrBrowserState>(config);
    view.setProperty("url", QUrl("http://127.0.0.1:8000/xr.html"));
    browser->attachView(QStringLiteral("0"), &view);
    QObject::connect(
        browser->bridgeFor("0"), &WebxrPageBridge::message,
        [this](const QString& text) { sent.push_back(Json::parse(text.toStdString())); });
  }
  ~WebxrBrowserStateTest() override {
    browser.reset();
    set_pointer_lock(previousLock);
  }

  void page(const char* json) { browser->bridgeFor("0")->postMessage(QString::fromUtf8(json)); }
  QStringList types() const {
    QStringList out;
    for (const auto& m : sent) out << QString::fromStdString(m["type"].get<std::string>());
    return out;
  }
  static bool until(const std::function<bool()>& ready) {
    return test_support::eventually([&] {
      QCoreApplication::processEvents();
      return ready();
    });
  }
  void readyWithSession() {
    page(R"({"type":"ready"})");
    page(R"({"type":"sessionstart"})");
    sent.clear();
  }

  test_support::TempFolder temp;
  std::shared_ptr<core::Preferences> store =
      std::make_shared<core::Preferences>(temp / "ui_preferences.json");
  PreferencesWebxrBrowserStorage storage{store};
  FakeGlasses glasses;
  std::shared_ptr<FakePointerLock> lock = std::make_shared<FakePointerLock>();
  std::shared_ptr<PointerLock> previousLock;
  QObject view;
  std::unique_ptr<WebxrBrowserState> browser;
  std::vector<Json> sent;
};

TEST_F(WebxrBrowserStateTest, each_ready_is_answered_and_gets_the_settings_again) {
  for (int i = 0; i < 2; ++i) page(R"({"type":"ready"})");
  EXPECT_EQ(types(), QStringList({"bridgeconnected", "playmodequery", "keybindings", "fov",
                                  "stereo", "passthrough", "bridgeconnected", "playmodequery",
                                  "keybindings", "fov", "stereo", "passthrough"}));
  EXPECT_TRUE(browser->bridgeReady());
  EXPECT_EQ(sent[2]["bindings"], WebxrPlayModeBindings{}.toBridgeJson());
}

TEST_F(WebxrBrowserStateTest, the_page_cannot_delete_the_bridge) {
  QPointer<WebxrPageBridge> bridge = browser->bridgeFor("0");
  bridge->deleteLater();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(bridge);
  page(R"({"type":"ready"})");
  EXPECT_TRUE(browser->bridgeReady());
}

TEST_F(WebxrBrowserStateTest, session_settings_reach_the_page_clamped) {
  browser->setFov(10);
  browser->setPassthroughFov(200);
  EXPECT_TRUE(sent.empty());  // nothing before the page's bridge is there
  page(R"({"type":"ready"})");
  EXPECT_EQ(sent[3].dump(), R"({"type":"fov","degrees":30.0})");
  EXPECT_EQ(sent[5].dump(), R"({"type":"passthrough","enabled":false,"fov":170.0})");
  EXPECT_EQ(storage.getSessionSettings().fov, 10.0);
}

TEST_F(WebxrBrowserStateTest, messages_that_are_not_objects_or_from_other_schemes_are_dropped) {
  for (const char* text : {"not json", "[1]", R"({"type":5})", R"({"kind":"ready"})"}) page(text);
  view.setProperty("url", QUrl("data:text/html,<p>x</p>"));
  page(R"({"type":"ready"})");
  EXPECT_TRUE(sent.empty());
  EXPECT_FALSE(browser->bridgeReady());
  view.setProperty("url", QUrl("file:///tmp/page.html"));
  page(R"({"type":"ready"})");
  EXPECT_TRUE(browser->bridgeReady());
  // Over the size limit the page is not heard either.
  const QString big = QStringLiteral(R"({"type":"sessionstart","pad":")") +
                      QString(kMaxBridgeMessageBytes, 'x') + QStringLiteral("\"}");
  browser->bridgeFor("0")->postMessage(big);
  EXPECT_FALSE(browser->sessionActive());
  // Nor deeper than any message nests, though it is small.
  const QString deep = QStringLiteral(R"({"type":"sessionstart","pad":)") + QString(300, '[') +
                       QString(300, ']') + QStringLiteral("}");
  browser->bridgeFor("0")->postMessage(deep);
  EXPECT_FALSE(browser->sessionActive());
}

TEST_F(WebxrBrowserStateTest, a_session_tracks_the_glasses_and_forwards_the_latest_pose) {
  readyWithSession();
  ASSERT_EQ(glasses.starts, 1);
  EXPECT_TRUE(browser->glassesTracking());
  WebxrHeadPose pose;
  pose.qy = -0.5;
  pose.qw = 0.8;
  pose.x = 0.1;
  pose.hasPosition = true;
  glasses.onPose(pose);
  ASSERT_TRUE(until([&] { return types().count("imu") >= 2; }));
  EXPECT_EQ(sent[0].dump(),
            R"({"type":"imu","x":0.0,"y":-0.5,"z":0.0,"w":0.8,"px":0.1,"py":0.0,"pz":0.0,)"
            R"("hasPosition":true})");
  EXPECT_FALSE(types().contains("orientation"));
  // A pose that is not a number is dropped, the last good one stays.
  WebxrHeadPose broken = pose;
  broken.qx = std::numeric_limits<double>::quiet_NaN();
  glasses.onPose(broken);
  sent.clear();
  ASSERT_TRUE(until([&] { return !sent.empty(); }));
  EXPECT_EQ(sent[0]["x"], 0.0);
}

TEST_F(WebxrBrowserStateTest, gyro_mode_sends_orientation_before_imu) {
  readyWithSession();
  browser->toggleDeviceOrientation();
  ASSERT_TRUE(browser->deviceOrientationActive());
  EXPECT_EQ(sent.front().dump(), R"({"type":"orientation","active":true})");
  sent.clear();
  glasses.onPose(WebxrHeadPose{});
  ASSERT_TRUE(until([&] { return sent.size() >= 2; }));
  EXPECT_EQ(types().mid(0, 2), QStringList({"orientation", "imu"}));
  EXPECT_TRUE(sent[0].contains("yaw"));
}

TEST_F(WebxrBrowserStateTest, a_session_end_leaves_tracking_until_the_idle_shutdown) {
  readyWithSession();
  page(R"({"type":"sessionend"})");
  EXPECT_TRUE(browser->glassesTracking());
  ASSERT_TRUE(until([&] { return glasses.stops == 1; }));
  EXPECT_FALSE(browser->glassesTracking());
}

TEST_F(WebxrBrowserStateTest, no_pose_in_time_stops_tracking_once) {
  readyWithSession();
  ASSERT_TRUE(until([&] { return glasses.stops == 1; }));
  EXPECT_FALSE(browser->glassesTracking());
  // A first pose in time cancels the wait.
  page(R"({"type":"sessionend"})");
  page(R"({"type":"sessionstart"})");
  ASSERT_EQ(glasses.starts, 2);
  glasses.onPose(WebxrHeadPose{});
  test_support::eventually(
      [] {
        QCoreApplication::processEvents();
        return false;
      },
      150ms);
  EXPECT_EQ(glasses.stops, 1);
}

TEST_F(WebxrBrowserStateTest, a_failed_start_leaves_tracking_off_for_the_next_request) {
  glasses.failWith = QStringLiteral("port in use");
  readyWithSession();
  EXPECT_FALSE(browser->glassesTracking());
  EXPECT_EQ(glasses.stops, 0);
  glasses.failWith.reset();
  browser->toggleDeviceOrientation();
  EXPECT_EQ(glasses.starts, 2);
  EXPECT_TRUE(browser->deviceOrientationActive());
}

TEST_F(WebxrBrowserStateTest, play_mode_locks_the_pointer_and_forwards_moves) {
  readyWithSession();
  browser->togglePlayModeLock();
  EXPECT_EQ(types(),
            QStringList({"inputreset", "keybindings", "playmode", "playmode", "playmodequery"}));
  EXPECT_TRUE(browser->playModeActive());
  ASSERT_EQ(lock->starts, 1);
  sent.clear();
  lock->move(0, 0);
  EXPECT_TRUE(sent.empty());
  lock->move(3, -2);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["dx"], 3.0);
  EXPECT_EQ(sent[0]["shift"], false);
  // The page reports play mode as a text "true": not the JSON value, so not active.
  page(R"({"type":"playmodestate","active":"true","pending":false})");
  EXPECT_FALSE(browser->playModeActive());
  EXPECT_EQ(lock->stops, 1);
}

TEST_F(WebxrBrowserStateTest, a_lock_the_page_did_not_take_is_sent_again) {
  readyWithSession();
  browser->togglePlayModeLock();
  page(R"({"type":"playmodestate","active":false,"pending":false})");
  sent.clear();
  ASSERT_TRUE(until([&] { return sent.size() >= 2; }));
  EXPECT_EQ(types(), QStringList({"playmode", "playmodequery"}));
}

TEST_F(WebxrBrowserStateTest, bound_keys_go_to_the_page_in_play_mode_and_nowhere_else) {
  readyWithSession();
  browser->togglePlayModeLock();
  sent.clear();
  struct Case {
    QEvent::Type type;
    int key;
    bool autoRepeat;
    bool taken;
  } cases[] = {
      {QEvent::KeyPress, Qt::Key_W, false, true},
      {QEvent::KeyPress, Qt::Key_W, true, false},
      {QEvent::KeyRelease, Qt::Key_W, false, true},
      {QEvent::KeyPress, Qt::Key_B, false, false},
  };
  for (const auto& c : cases) {
    QKeyEvent event(c.type, c.key, Qt::NoModifier, 0, 0, 0, QString(), c.autoRepeat);
    EXPECT_EQ(browser->handleKeyEvent(&event), c.taken) << c.key << " " << c.autoRepeat;
  }
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].dump(), R"({"type":"key","code":"KeyW","pressed":true})");
  EXPECT_EQ(sent[1].dump(), R"({"type":"key","code":"KeyW","pressed":false})");
}

TEST_F(WebxrBrowserStateTest, escape_leaves_play_mode_and_is_passed_on_otherwise) {
  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  EXPECT_FALSE(browser->handleKeyEvent(&escape));
  readyWithSession();
  browser->togglePlayModeLock();
  EXPECT_TRUE(browser->handleKeyEvent(&escape));
  ASSERT_TRUE(until([&] { return !browser->playModeActive(); }));
  EXPECT_EQ(lock->stops, 1);
  EXPECT_TRUE(types().contains("inputreset"));
}

TEST_F(WebxrBrowserStateTest, an_immersive_presentation_turns_play_mode_on_and_off) {
  readyWithSession();
  page(R"({"type":"immersivepresentationstart"})");
  EXPECT_TRUE(browser->playModeActive());
  EXPECT_EQ(lock->starts, 1);
  page(R"({"type":"immersivepresentationend"})");
  EXPECT_FALSE(browser->playModeActive());
  EXPECT_EQ(lock->stops, 1);
}

TEST_F(WebxrBrowserStateTest, play_input_is_dropped_without_a_session) {
  page(R"({"type":"ready"})");
  sent.clear();
  browser->togglePlayModeLock();
  browser->pointerCatcherPressed(true, false);
  QKeyEvent w(QEvent::KeyPress, Qt::Key_W, Qt::NoModifier);
  EXPECT_FALSE(browser->handleKeyEvent(&w));
  EXPECT_TRUE(sent.empty());
  EXPECT_EQ(lock->starts, 0);
}

TEST_F(WebxrBrowserStateTest, visits_are_recorded_outside_incognito_for_web_pages_only) {
  browser->onTabLoadStop("0", QUrl("https://a.org/page"));
  browser->onTabLoadStop("0", QUrl("file:///tmp/x.html"));
  browser->onTabLoadStop("0", QUrl("about:blank"));
  ASSERT_EQ(browser->history().size(), 1u);
  browser->setIncognito(true);
  browser->onTabLoadStop("0", QUrl("https://b.org/"));
  EXPECT_EQ(storage.getHistory().size(), 1u);
  EXPECT_TRUE(storage.incognitoModeEnabled());
}

TEST_F(WebxrBrowserStateTest, tabs_and_their_history_entries_take_the_page_title) {
  const auto label = [&](int index) {
    return browser->tabList().tabs()[static_cast<std::size_t>(index)].displayTitle();
  };
  EXPECT_EQ(label(0), "Home");
  browser->onTabLoadStart("0", QUrl("https://a.org/page"));
  EXPECT_EQ(label(0), "a.org") << "until the page names itself";
  browser->onTabLoadStop("0", QUrl("https://a.org/page"));
  browser->onTabTitleChanged("0", "Page A");
  EXPECT_EQ(label(0), "Page A");
  ASSERT_EQ(browser->history().size(), 1u);
  EXPECT_EQ(browser->history()[0].title, "Page A");
  // A page that retitles itself (a frame counter) is written to the history once.
  browser->onTabTitleChanged("0", "Page A - frame 2");
  EXPECT_EQ(label(0), "Page A - frame 2");
  EXPECT_EQ(storage.getHistory()[0].title, "Page A");

  browser->addTab("https://b.org/");
  const QString second = browser->activeTabId();
  browser->onTabLoadStart(second, QUrl("https://b.org/"));
  browser->onTabTitleChanged(second, "Page B");  // before the load ends
  browser->onTabLoadStop(second, QUrl("https://b.org/"));
  EXPECT_EQ(label(1), "Page B");
  EXPECT_EQ(browser->history()[0].title, "Page B");
}

// A link the tab does not load (mail, another program's scheme) was handed on or dropped: the
// web engine still reports a start and a stop for it, and the page that stays keeps its address,
// title and session.
TEST_F(WebxrBrowserStateTest, a_link_that_is_not_loaded_leaves_the_address_and_page_alone) {
  browser->onTabLoadStart("0", QUrl("https://a.org/page"));
  browser->onTabLoadStop("0", QUrl("https://a.org/page"));
  browser->onTabTitleChanged("0", "Page A");
  for (const char* link : {"mailto:me@a.org", "orvelxr://steamvr", "magnet:?xt=urn:x"}) {
    EXPECT_FALSE(browser->acceptNavigation("0", QUrl(link), true, true)) << link;
    browser->onTabLoadStart("0", QUrl(link));
    browser->onTabLoadStop("0", QUrl(link));
    browser->onTabUrlUpdated("0", QUrl(link));
    EXPECT_EQ(browser->addressText(), "https://a.org/page") << link;
    EXPECT_EQ(browser->tabList().tabs()[0].url, "https://a.org/page") << link;
    EXPECT_EQ(browser->tabList().tabs()[0].displayTitle(), "Page A") << link;
  }
  EXPECT_EQ(browser->history().size(), 1u);
}

TEST(WebxrNavigationPolicy, web_pages_load_and_orvelxr_links_never_leave) {
  struct Case {
    const char* url;
    bool mainFrame;
    bool clicked;
    NavigationDecision decision;
  } cases[] = {
      {"https://a.org/", false, false, NavigationDecision::Load},
      {"file:///tmp/a.html", true, false, NavigationDecision::Load},
      {"about:blank", false, false, NavigationDecision::Load},
      {"orvelxr://webxr", true, true, NavigationDecision::Block},
      {"ORVELXR://steamvr", true, true, NavigationDecision::Block},
      {"mailto:me@a.org", true, true, NavigationDecision::AskToOpenOutside},
      {"mailto:me@a.org", true, false, NavigationDecision::Block},
      {"mailto:me@a.org", false, true, NavigationDecision::Block},
  };
  for (const auto& c : cases)
    EXPECT_EQ(decideNavigation(QUrl(c.url), c.mainFrame, c.clicked), c.decision) << c.url;
}

TEST(WebxrFramePermissions, embedded_frames_of_other_origins_ask_only_for_camera_and_microphone) {
  const QUrl top("https://app.example/page");
  const struct {
    const char* requester;
    QWebEnginePage::Feature feature;
    bool asked;
  } cases[] = {
      {"https://app.example", QWebEnginePage::Geolocation, true},  // the top frame's own origin
      {"https://APP.example:443", QWebEnginePage::Notifications, true},
      {"https://app.example", QWebEnginePage::DesktopVideoCapture, true},
      {"https://embed.example", QWebEnginePage::MediaVideoCapture, true},
      {"https://embed.example", QWebEnginePage::MediaAudioCapture, true},
      {"https://embed.example", QWebEnginePage::MediaAudioVideoCapture, true},
      {"https://embed.example", QWebEnginePage::Geolocation, false},
      {"https://embed.example", QWebEnginePage::Notifications, false},
      {"https://embed.example", QWebEnginePage::MouseLock, false},
      {"https://embed.example", QWebEnginePage::DesktopAudioVideoCapture, false},
      {"http://app.example", QWebEnginePage::Geolocation, false},        // another scheme
      {"https://app.example:8443", QWebEnginePage::Geolocation, false},  // another port
      {"", QWebEnginePage::MediaVideoCapture, false},                    // no origin at all
  };
  for (const auto& c : cases) {
    EXPECT_EQ(permissionMayBeAsked(QUrl(c.requester), top, c.feature), c.asked)
        << c.requester << " " << c.feature;
  }
}

TEST(WebxrNavigationPolicy, typed_text_without_a_scheme_is_searched_for) {
  const QString search = QStringLiteral("https://search.example/search?q=");
  struct Case {
    const char* typed;
    const char* target;
  } cases[] = {
      {"cats", "https://search.example/search?q=cats"},
      {"example.com", "https://search.example/search?q=example.com"},
      {"a+b & c#d", "https://search.example/search?q=a%2Bb%20%26%20c%23d"},
      {"https://immersive.example/vr", "https://immersive.example/vr"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(resolveAddress(QString::fromUtf8(c.typed), search).toString(QUrl::FullyEncoded),
              QString::fromUtf8(c.target))
        << c.typed;
}

TEST(WebxrImmersivePresentation, restores_only_a_fullscreen_it_made) {
  FakeWindow window;
  WebxrImmersivePresentationHost host(window);
  host.enterPresentation();
  host.enterPresentation();
  EXPECT_TRUE(window.full);
  host.exitPresentation();
  host.exitPresentation();
  EXPECT_FALSE(window.full);
  EXPECT_EQ(window.switches, 2);

  window.full = true;
  host.enterPresentation();
  host.exitPresentation();
  EXPECT_TRUE(window.full);
  EXPECT_EQ(window.switches, 2);
}

}  // namespace
}  // namespace app::features::webxr_browser
