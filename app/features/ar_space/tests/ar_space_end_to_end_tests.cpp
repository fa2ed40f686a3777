// The AR space from its screens to the real renderer: the AR screen's launch starts xr_stage
// with the virtual glasses on the fake desktop (real libnative_core.so, ORVELXR_PLATFORM=fake),
// an edit of the glasses tuning reaches the renderer over the link and its report comes back,
// and leaving the screen ends the renderer with its process group.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QQmlComponent>
#include <QQmlEngine>

#include <csignal>
#include <filesystem>
#include <memory>

#include "app/features/ar_space/ar_view_controller.h"
#include "app/features/ar_space/connect_button_controller.h"
#include "app/features/ar_space/demo_pilot.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/renderer_requests.h"
#include "app/services/native/virtual_display_service.h"
#include "app/services/riridid_service.h"
#include "app/services/tests/locator_services.h"
#include "app/services/tests/service_test_support.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::ar_space {
namespace {

namespace fs = std::filesystem;
using services::testing::events_until;

fs::path build_folder() { return fs::read_symlink("/proc/self/exe").parent_path().parent_path(); }

/// A controller of another screen, made by its QML type as that screen makes it.
std::unique_ptr<QObject> make(QQmlEngine& engine, const char* type) {
  QQmlComponent component(&engine);
  component.setData(QByteArray("import OrvelXr\n") + type + " {}", QUrl());
  std::unique_ptr<QObject> made(component.create());
  EXPECT_NE(made, nullptr) << type << ": " << component.errorString().toStdString();
  return made;
}

TEST(ArSpaceEndToEnd, the_launch_starts_the_renderer_a_tuning_edit_comes_back_and_leaving_ends_it) {
  const fs::path library = build_folder() / "lib" / "libnative_core.so";
  const fs::path renderer = build_folder() / "bin" / "xr_stage";
  if (!fs::exists(library) || !fs::exists(renderer)) {
    GTEST_SKIP() << "native_core or xr_stage not built";
  }

  services::testing::RendererHome home(renderer);

  // The services as start-up registers them, over the real library.
  services::testing::LocatorServices services(
      library, home.folder.path(),
      services::RendererDelays{std::chrono::milliseconds(10), std::chrono::milliseconds(100),
                               std::chrono::seconds(20)});
  ASSERT_EQ(services.error(), "") << services::testing::app_log();
  auto& storage = *services.storage;
  auto& riridid = *services.riridid;
  auto& bridge = *services.bridge;
  auto& displays = *services.displays;
  services::native::connect_renderer_requests(riridid, displays);
  ASSERT_TRUE(
      events_until([] { return services::testing::log_mentions("ArSocket: Server started") > 0; }));

  // Home: the virtual glasses; the fake desktop's two monitors.
  auto glasses = QCoro::waitFor(bridge.loadVirtualGlasses());
  ASSERT_TRUE(glasses.has_value()) << glasses.error().display();
  bridge.setSelectedDevice(*glasses);
  QCoro::waitFor(bridge.refreshAvailableMonitors());
  ASSERT_EQ(bridge.renderingWindows().size(), 2u);
  const auto desktop = bridge.renderingWindows()[0];
  const auto glasses_monitor = bridge.renderingWindows()[1];

  std::int64_t pid = 0;
  {
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/"));
    // The AR screen with the advanced setup: the glasses' display, then Launch.
    ArViewController view;
    view.setDevice(QVariant::fromValue(*glasses));
    view.componentComplete();
    view.setSelectedDisplay(glasses_monitor.id);
    ASSERT_TRUE(view.showSetup());
    const auto setup = make(engine, "AdvancedSetupController");
    ASSERT_NE(setup, nullptr);
    setup->setProperty("device", QVariant::fromValue(*glasses));
    ConnectButtonController launch;
    QObject::connect(&launch, &ConnectButtonController::launchRequested, setup.get(),
                     [&setup] { QMetaObject::invokeMethod(setup.get(), "connectRiRidid"); });
    launch.onConnectTap();
    ASSERT_TRUE(press_dialog_action(QStringLiteral("OK")));
    ASSERT_TRUE(events_until([&] { return riridid.isConnected(); }, std::chrono::seconds(30)))
        << services::testing::app_log();
    pid = riridid.processId();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(launch.connected());
    EXPECT_FALSE(view.showLaunchTarget());
    // The renderer was started on the glasses' display with the desktop on a panel.
    EXPECT_GE(services::testing::log_mentions("\"friendly_name\":\"" + desktop.friendly_name), 1);

    // The tuning screen: a new field of view reaches the renderer, which reports it back.
    const auto tuning = make(engine, "GlassesSettingsController");
    ASSERT_NE(tuning, nullptr);
    QCoro::waitFor(riridid.syncGlassesSettingsFromRiRidid());
    ASSERT_TRUE(events_until([&] { return riridid.glassesSettings().has_value(); },
                             std::chrono::seconds(10)));
    const float before = riridid.glassesSettings()->camera_fov.value_or(0.0f);
    const double wanted = before == 40.0f ? 35.0 : 40.0;
    QMetaObject::invokeMethod(tuning.get(), "setFov", Q_ARG(double, wanted));
    ASSERT_TRUE(events_until(
        [&] {
          (void)riridid.syncGlassesSettingsFromRiRidid();
          return riridid.glassesSettings()->camera_fov == static_cast<float>(wanted);
        },
        std::chrono::seconds(10)))
        << "the renderer reports " << riridid.glassesSettings()->camera_fov.value_or(-1.0f);
    EXPECT_DOUBLE_EQ(tuning->property("fov").toDouble(), wanted);
  }
  // Leaving the AR screen stopped the renderer and its process group.
  EXPECT_TRUE(events_until([&] { return ::kill(static_cast<pid_t>(-pid), 0) != 0; },
                           std::chrono::seconds(10)));
  EXPECT_FALSE(riridid.isConnected());
  EXPECT_FALSE(storage.rendererProcessId());
}

}  // namespace
}  // namespace app::features::ar_space
