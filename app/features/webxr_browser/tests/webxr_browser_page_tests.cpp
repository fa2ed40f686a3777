// The browser with real web views: a WebXR page served from 127.0.0.1 enters an immersive
// session and its viewer pose follows the datagrams sent to the pose listener; frames of other
// origins and pages of other schemes do not reach the bridge.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QQuickItem>
#include <QUdpSocket>

#include <bit>
#include <cmath>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQuickWindow>

#include "app/core/l10n/s.h"
#include "app/features/webxr_browser/tests/under_xvfb.h"
#include "app/features/webxr_browser/webxr_browser_state.h"
#include "app/services/tests/local_http_server.h"
#include "app/services/webxr_imu_udp_listener.h"
#include "app/testing/offscreen_window.h"
#include "app/testing/opentrack_datagram.h"
#include "app/testing/quick_screens.h"
#include "shared/test_support/temp_folder.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

#ifdef __SANITIZE_ADDRESS__
// Chromium inside Qt WebEngine frees some objects through a base type of another size, which
// AddressSanitizer reports as a new/delete type mismatch; that check is off for this program only,
// the one that embeds the web engine. The sanitizer run's ASAN_OPTIONS leave it unset, so this
// default holds.
extern "C" const char* __asan_default_options() { return "new_delete_type_mismatch=0"; }
#endif

namespace app::features::webxr_browser {
namespace {

using services::testing::HttpReply;
using services::testing::LocalHttpServer;
using namespace std::chrono_literals;

constexpr char kScreen[] = R"(
import QtQuick
import OrvelXr

AppWindow {
    width: 1100
    height: 720
    visible: true
    WebxrBrowser { anchors.fill: parent; browser: webxrState }
}
)";

// Enters an immersive session as soon as the bridge answers, and writes the viewer's
// orientation and what its cross-origin frame could see into the title.
// Wider than the window, as a page whose canvas keeps its size can become: the title also tells
// whether a horizontal scroll bar shows.
constexpr char kXrPage[] = R"(<!doctype html><html><body style="background:#263238;color:#eceff1">
<h1>WebXR test scene</h1><canvas id="c" width="64" height="64"></canvas>
<iframe src="FRAME"></iframe><div style="width:3000px;height:4px"></div><script>
let pose = 'none', frame = 'waiting';
const bar = () => window.innerHeight > document.documentElement.clientHeight;
const show = () => {
  document.title = 'frame=' + frame + ' pose=' + pose + ' bar=' + bar();
};
window.addEventListener('message', (e) => { frame = e.data; show(); });
async function enter() {
  const session = await navigator.xr.requestSession('immersive-vr');
  const gl = document.getElementById('c').getContext('webgl', { xrCompatible: true });
  session.updateRenderState({ baseLayer: new XRWebGLLayer(session, gl) });
  const space = await session.requestReferenceSpace('local');
  const onFrame = (time, xrFrame) => {
    const viewer = xrFrame.getViewerPose(space);
    if (viewer) {
      const o = viewer.transform.orientation;
      pose = [o.x, o.y, o.z, o.w].map((v) => v.toFixed(3)).join(',');
      show();
    }
    session.requestAnimationFrame(onFrame);
  };
  session.requestAnimationFrame(onFrame);
}
OrvelXRBridge.addEventListener('message', (e) => {
  if (JSON.parse(e.data).type === 'bridgeconnected' && !window.entered) {
    window.entered = true;
    enter().catch((error) => { pose = 'error ' + error; show(); });
  }
});
show();
</script></body></html>)";

// Tells its parent what of the bridge it can see.
constexpr char kFramePage[] = R"(<!doctype html><html><body><script>
parent.postMessage([typeof qt, typeof window.OrvelXRBridge,
                    typeof window.__OrvelWebXRAnnounceReady].join('/'), '*');
</script></body></html>)";

/// The host's glasses link, with the real pose listener on a free loopback port.
class LoopbackGlasses final : public WebxrGlassesCallbacks {
 public:
  QCoro::Task<core::Result<void>> startGlassesServer(PoseCallback callback) override {
    ++starts;
    co_return listener.start(std::move(callback), 0);
  }
  QCoro::Task<void> stopGlassesServer() override {
    listener.stop();
    co_return;
  }
  bool showGlassesConnectingBanner() const override { return false; }
  bool showGlassesActiveDot() const override { return listener.listening(); }
  QString connectingBannerText() const override { return {}; }
  QMetaObject::Connection onConnectionChanged(QObject*, std::function<void()>) override {
    return {};
  }

  services::WebxrImuUdpListener listener;
  int starts = 0;
};

QByteArray poseDatagram(double yaw) {
  return app::testing::opentrack_datagram({0, 0, 0, yaw, 0, 0});
}

class WebxrBrowserPage : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::onOwnDisplay()) return;  // the test body runs it again in a child
    other = std::make_unique<LocalHttpServer>([](const auto&) {
      return HttpReply{200, kFramePage, "text/html"};
    });
    site = std::make_unique<LocalHttpServer>([this](const auto&) {
      QByteArray page(kXrPage);
      page.replace("FRAME", other->url("/frame.html").toUtf8());
      return HttpReply{200, page, "text/html"};
    });
    WebxrBrowserConfig config;
    config.glasses = &glasses;
    config.storage = &storage;
    browser = std::make_unique<WebxrBrowserState>(config);
    core::l10n::S::instance().preheat(QStringLiteral("en"));
    engine.rootContext()->setContextProperty("webxrState", browser.get());
    // Web views draw through OpenGL, not the software renderer of the other screen tests.
    window = app::testing::load_window(engine, kScreen, QSGRendererInterface::OpenGL);
    ASSERT_TRUE(window);
    ASSERT_TRUE(until([&] { return window->isExposed(); }, 10s));
  }

  /// Popups (drawer, sheets) included: their overlay is an item of the window's root.
  QQuickItem* find(const char* name) {
    return app::testing::find_item(window, QString::fromLatin1(name));
  }
  void click(const char* name) {
    QQuickItem* item = find(name);
    ASSERT_TRUE(item) << name;
    QMetaObject::invokeMethod(item, "clicked");
  }

  bool save(const QString& name) {
    app::testing::settle();
    return window->grabWindow().save(app::testing::screenshot_folder() + "/" + name + ".png");
  }

  QString title() {
    QQuickItem* view = find("webView_0");
    return view ? view->property("title").toString() : QString();
  }

  bool until(const std::function<bool()>& ready, std::chrono::milliseconds limit = 30s) {
    return test_support::eventually(
        [&] {
          QCoreApplication::processEvents();
          return ready();
        },
        limit);
  }

  test_support::TempFolder temp;
  PreferencesWebxrBrowserStorage storage{
      std::make_shared<core::Preferences>(temp / "ui_preferences.json")};
  LoopbackGlasses glasses;
  std::unique_ptr<LocalHttpServer> other;
  std::unique_ptr<LocalHttpServer> site;
  std::unique_ptr<WebxrBrowserState> browser;
  QQmlApplicationEngine engine;
  QQuickWindow* window = nullptr;
};

TEST_F(WebxrBrowserPage, an_immersive_session_follows_the_pose_datagrams) {
  if (!testing::onOwnDisplay()) return testing::runOnOwnDisplay();
  browser->navigateToUrl(site->url("/xr.html"));
  ASSERT_TRUE(until([&] { return browser->sessionActive() && glasses.listener.listening(); }))
      << title().toStdString();
  EXPECT_TRUE(browser->bridgeReady());
  EXPECT_EQ(glasses.starts, 1);

  QUdpSocket sender;
  const auto follows = [&](double yaw, const char* expected) {
    return until([&] {
      sender.writeDatagram(poseDatagram(yaw), QHostAddress::LocalHost, glasses.listener.port());
      return title().contains(QLatin1String(expected));
    });
  };
  // The listener turns the yaw's sign: 90° comes in as a turn of −90° about +Y.
  EXPECT_TRUE(follows(90, "pose=0.000,-0.707,0.000,0.707")) << title().toStdString();
  // The immersive view fills the page: no scroll bar shows over it.
  EXPECT_TRUE(title().endsWith(QLatin1String("bar=false"))) << title().toStdString();
  // The address stands whole in its pill, not cut by the room the style keeps for its label.
  QQuickItem* address = find("addressField");
  ASSERT_TRUE(address);
  EXPECT_GE(address->height() - address->property("topPadding").toReal() -
                address->property("bottomPadding").toReal(),
            address->property("contentHeight").toReal());
  EXPECT_TRUE(save("webxr_browser_session"));
  EXPECT_TRUE(follows(0, "pose=0.000,0.000,0.000,1.000")) << title().toStdString();
  // The cross-origin frame sees neither the channel nor the bridge.
  EXPECT_TRUE(title().contains(QLatin1String("frame=undefined/undefined/undefined")))
      << title().toStdString();
}

TEST_F(WebxrBrowserPage, a_page_of_another_scheme_cannot_announce_itself) {
  if (!testing::onOwnDisplay()) return testing::runOnOwnDisplay();
  QStringList handled;
  QObject::connect(browser.get(), &WebxrBrowserState::bridgeMessageHandled,
                   [&](const QString& type) { handled << type; });
  browser->navigateToUrl(
      QStringLiteral("data:text/html,<script>OrvelXRBridge.postMessage('{\"type\":\"ready\"}');"
                     "setTimeout(() => { document.title = 'posted'; }, 300);</script>"));
  ASSERT_TRUE(until([&] { return title() == QLatin1String("posted"); })) << title().toStdString();
  app::testing::settle(std::chrono::milliseconds(500));
  EXPECT_TRUE(handled.isEmpty()) << handled.join(',').toStdString();
  EXPECT_FALSE(browser->bridgeReady());

  // The same page over http is heard.
  browser->navigateToUrl(site->url("/xr.html"));
  ASSERT_TRUE(until([&] { return browser->bridgeReady(); }));
  EXPECT_TRUE(handled.contains(QStringLiteral("ready")));
}

// A mail link the page follows is not loaded in the tab: the address bar never shows it and the
// tab keeps the page's title, whatever the engine reports of the link.
TEST_F(WebxrBrowserPage, a_mail_link_leaves_the_page_in_the_address_bar) {
  if (!testing::onOwnDisplay()) return testing::runOnOwnDisplay();
  LocalHttpServer contact([](const auto&) {
    return HttpReply{200,
                     "<!doctype html><html><head><title>Contact</title></head><body>"
                     "<a id='m' href='mailto:me@example.org'>Write to us</a></body></html>",
                     "text/html"};
  });
  const QString page = contact.url("/contact.html");
  browser->navigateToUrl(page);
  ASSERT_TRUE(until([&] { return title() == QLatin1String("Contact"); })) << title().toStdString();
  QStringList shown;
  QObject::connect(browser.get(), &WebxrBrowserState::changed,
                   [&] { shown << browser->addressText(); });
  // The link, then a move within the page that tells when the engine is past the link.
  QMetaObject::invokeMethod(
      find("webView_0"), "runJavaScript",
      Q_ARG(QString, QStringLiteral("document.getElementById('m').click();"
                                    "setTimeout(() => { location.hash = 'after'; }, 500);")));
  ASSERT_TRUE(until([&] { return browser->addressText().endsWith(QLatin1String("#after")); }))
      << shown.join(' ').toStdString();
  EXPECT_FALSE(shown.join(' ').contains(QLatin1String("mailto"))) << shown.join(' ').toStdString();
  EXPECT_EQ(browser->addressText(), page + "#after");
  EXPECT_EQ(browser->tabList().tabs()[0].displayTitle(), "Contact");
  EXPECT_TRUE(save("webxr_browser_after_a_mail_link"));
}

TEST_F(WebxrBrowserPage, incognito_reloads_the_page_with_its_bridge_and_records_nothing) {
  if (!testing::onOwnDisplay()) return testing::runOnOwnDisplay();
  browser->navigateToUrl(site->url("/xr.html"));
  ASSERT_TRUE(until([&] { return browser->sessionActive(); }));
  const auto visits = storage.getHistory().size();
  QStringList handled;
  QObject::connect(browser.get(), &WebxrBrowserState::bridgeMessageHandled,
                   [&](const QString& type) { handled << type; });
  browser->setIncognito(true);
  ASSERT_TRUE(until([&] { return handled.contains("ready") && browser->sessionActive(); }))
      << handled.join(',').toStdString();
  EXPECT_EQ(storage.getHistory().size(), visits);
  // Tabs come and go in the private profile too.
  browser->addTab(site->url("/xr.html"));
  ASSERT_TRUE(until([&] { return browser->bridgeReady(); }));
  browser->closeTab(browser->activeTabId());
  ASSERT_TRUE(
      until([&] { return browser->tabList().tabs().size() == 1 && browser->bridgeReady(); }));
  EXPECT_TRUE(browser->sessionActive());
}

TEST_F(WebxrBrowserPage, the_screen_with_its_drawer_history_and_bindings_editor) {
  if (!testing::onOwnDisplay()) return testing::runOnOwnDisplay();
  browser->addTab();
  browser->navigateToUrl(site->url("/xr.html"));
  ASSERT_TRUE(until([&] { return browser->sessionActive() && !browser->history().empty(); }));
  browser->setPassthroughEnabled(true);
  click("settingsButton");
  ASSERT_TRUE(until([&] {
    QQuickItem* fov = find("passthroughFovControl");
    return fov && fov->isVisible();
  }));
  EXPECT_TRUE(save("webxr_browser_drawer"));
  QQuickItem* subtitle = find("historySubtitle");
  ASSERT_TRUE(subtitle);
  EXPECT_EQ(subtitle->property("text").toString(), "1 recent pages");

  click("historyEntry");
  ASSERT_TRUE(until([&] {
    QQuickItem* clear = find("clearAllButton");
    return clear && clear->isVisible();
  }));
  EXPECT_TRUE(save("webxr_browser_history"));

  click("closeHistoryButton");
  ASSERT_TRUE(until([&] { return find("clearAllButton") == nullptr; }));
  click("settingsButton");
  ASSERT_TRUE(until([&] { return find("bindingsEntry") != nullptr; }));
  click("bindingsEntry");
  ASSERT_TRUE(until([&] {
    QQuickItem* save = find("saveBindingsButton");
    return save && save->isVisible();
  }));
  EXPECT_TRUE(save("webxr_browser_bindings"));
}

TEST_F(WebxrBrowserPage, the_incognito_notice_reads_at_full_contrast_beside_the_open_drawer) {
  if (!testing::onOwnDisplay()) return testing::runOnOwnDisplay();
  browser->navigateToUrl(site->url("/xr.html"));
  ASSERT_TRUE(until([&] { return browser->bridgeReady(); }));
  click("settingsButton");
  ASSERT_TRUE(until([&] {
    QQuickItem* toggle = find("incognitoSwitch");
    return toggle && toggle->isVisible();
  }));
  QStringList handled;
  QObject::connect(browser.get(), &WebxrBrowserState::bridgeMessageHandled,
                   [&](const QString& type) { handled << type; });
  click("incognitoSwitch");
  ASSERT_TRUE(until([&] {
    QQuickItem* notice = find("messageBarNotice");
    return notice && notice->isVisible();
  }));
  QQuickItem* notice = find("messageBarNotice");
  const QImage shown = window->grabWindow();
  shown.save(app::testing::screenshot_folder() + "/webxr_browser_incognito_notice.png");
  const QPoint inside = notice->mapToScene(QPointF(8, notice->height() / 2)).toPoint();
  EXPECT_EQ(shown.pixelColor(inside * shown.devicePixelRatio()).name(),
            notice->property("color").value<QColor>().name());
  // The page made again in the private profile has loaded before the screen ends.
  EXPECT_TRUE(until([&] { return handled.contains("ready"); }));
}

}  // namespace
}  // namespace app::features::webxr_browser
