#include "app/services/riridid_service.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QProcess>

#include <fstream>
#include <thread>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/core/locator.h"
#include "app/services/gpu_probe.h"
#include "app/services/native/native_bridge_service.h"
#include "app/services/native/testing/fake_native_core_api.h"
#include "app/services/native/testing/native_test_records.h"
#include "app/services/renderer_command.h"
#include "app/services/tests/immersive_asset_conversions.h"
#include "app/services/tests/service_test_support.h"
#include "app/services/web_engine/cef_service.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::services {
namespace {

using native::NativeErrorKind;
using native::testing::FakeNativeCoreApi;
namespace cm = ipc_messages::client_message;

using testing::log_mentions;

using testing::events_until;

using testing::process_running;

TEST(RendererCommand, words_come_in_the_fixed_order_as_separate_words) {
  struct Case {
    const char* name;
    RendererCommandInputs in;
    QStringList words;
  };
  RendererCommandInputs ar_space;
  ar_space.startRecordJson = R"({"use_native_3dof":false})";
  ar_space.assetsPath = "/p/assets";
  ar_space.deviceTypeJson = R"("Virtual")";
  ar_space.imuFilterJson = R"("Plain")";
  ar_space.glassesConfigJson = "{}";
  ar_space.useVulkan = true;
  ar_space.basicMode = true;
  ar_space.passthroughMode = true;
  ar_space.handTracking = true;
  ar_space.webEnginePath = "/web";
  RendererCommandInputs server;
  server.assetsPath = "/p/assets";
  server.deviceTypeJson = R"({"Remote":"127.0.0.1:4242"})";
  server.glassesConfigJson = "{}";
  server.lowPowerGpu = true;
  server.dx12Compiler = Dx12CompilerPreference::dxc;
  server.webEnginePath = "";
  server.server = std::pair(ArServerType::mouse, ArServerArgs(MouseEventHandlerConfig{}));
  RendererCommandInputs native_3dof;
  native_3dof.startRecordJson = "{}";
  native_3dof.assetsPath = "/a b";
  native_3dof.glassesConfigJson = "{}";
  const std::vector<Case> cases = {
      {"ar space",
       ar_space,
       {"--json",
        R"({"use_native_3dof":false})",
        "--connect-ui",
        "--riridid-assets",
        "/p/assets",
        "--ar-device-type",
        R"("Virtual")",
        "--imu-filter",
        R"("Plain")",
        "--glasses-config",
        "{}",
        "--use-vulkan",
        "true",
        "--dxcompiler",
        "fxc",
        "--gpu-preference",
        "high",
        "--passthrough-mode",
        "--hand-tracking",
        "--basic-mode",
        "--web-engine-path",
        "/web"}},
      {"server mode",
       server,
       {"--connect-ui", "--riridid-assets", "/p/assets", "--ar-device-type",
        R"({"Remote":"127.0.0.1:4242"})", "--glasses-config", "{}", "--use-vulkan", "false",
        "--dxcompiler", "dxc", "--gpu-preference", "low", "mouse", "--sensitivity", "2000.0",
        "--invert", "false"}},
      {"native 3dof",
       native_3dof,
       {"--json", "{}", "--connect-ui", "--riridid-assets", "/a b", "--glasses-config", "{}",
        "--use-vulkan", "false", "--dxcompiler", "fxc", "--gpu-preference", "high"}},
  };
  for (const auto& c : cases) EXPECT_EQ(renderer_command(c.in), c.words) << c.name;
  EXPECT_EQ(words_text({"--connect-ui", "a"}), "[--connect-ui, a]");
}

TEST(GpuBackendChoice, auto_takes_vulkan_only_when_the_probe_found_it_and_no_dx12) {
  using P = GpuBackendPreference;
  struct Case {
    P preference;
    std::optional<SupportedGpuBackends> supported;
    bool vulkan;
  };
  const std::vector<Case> cases = {
      {P::vulkan, std::nullopt, true},
      {P::dx12, SupportedGpuBackends{true, false}, false},
      {P::auto_, SupportedGpuBackends{true, false}, true},
      {P::auto_, SupportedGpuBackends{true, true}, false},
      {P::auto_, SupportedGpuBackends{false, true}, false},
      {P::auto_, std::nullopt, false},
  };
  for (const auto& c : cases) EXPECT_EQ(resolve_use_vulkan(c.preference, c.supported), c.vulkan);
  EXPECT_EQ(supported_from_probe({{"dx12_adapters", 0}, {"vulkan_adapters", 2}}),
            (SupportedGpuBackends{true, false}));
  EXPECT_EQ(supported_from_probe({{"dx12_adapters", 0}, {"vulkan_adapters", 0}}), std::nullopt);
  EXPECT_EQ(supported_from_probe({{"other", 1}}), std::nullopt);
}

// A service over a program folder whose "binaries/xr_stage" is a small shell script that stands
// in for the renderer: it records its words, writes output, and does what the test wrote.
class RiRididServiceTest : public ::testing::Test {
 protected:
  RiRididServiceTest()
      : files(
            {folder / "cache", folder / "docs", folder / "data", folder / "P"},
            [](const QString&) { return true; }, [](const QString&) {}) {
    testing::app_log();  // records are kept from here on
    core::l10n::S::instance().preheat(QStringLiteral("en"));
    core::dialogs::Presenters::shared().setHost(&host);
    files.init();
    storage.init(std::make_shared<core::Preferences>(folder / "ui_preferences.json"));
    storage.setGpuBackendPreference(GpuBackendPreference::vulkan);
    api.answer_value<std::string>("ar_device_type_to_json_string", R"("Virtual")");
    api.answer_value<std::string>("glasses_config_to_json_string", R"({"viture":null})");
    api.answer_value<std::optional<std::string>>("cli_args_stringify",
                                                 std::optional<std::string>("{}"));
    device.device_type = ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Virtual{});
  }
  ~RiRididServiceTest() override {
    QCoro::waitFor(service.stopRiRididProcessIfRunning());
    core::dialogs::Presenters::shared().setHost(nullptr);
  }

  void stand_in(const std::string& body) {
    folder.write("P/binaries/xr_stage", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\n" + body);
    ::chmod((folder / "P/binaries/xr_stage").c_str(), 0755);
  }
  QStringList recorded_words() {
    return QString::fromStdString(folder.read("P/binaries/xr_stage.args"))
        .split('\n', Qt::SkipEmptyParts);
  }
  void start_server() {
    QCoro::waitFor(
        service.startArServer("osd", device, ArServerType::osdControls, OsdControlsArgs{}));
  }

  test_support::TempFolder folder;
  QObject host;
  FakeNativeCoreApi api;
  FileService files;
  StorageService storage{api};
  RiRididService service{
      api, storage, files,
      RendererDelays{std::chrono::milliseconds(10), std::chrono::milliseconds(10),
                     std::chrono::milliseconds(500)}};
  native::ArDevice device;
};

TEST_F(RiRididServiceTest, a_server_start_runs_the_renderer_and_its_exit_resets_the_flags) {
  stand_in("echo 'Grüße from the renderer'\necho 'thread main panicked at boom' >&2\nexit 3\n");
  int started = 0;
  service.onFeatureStarted = [&](const QString&, const native::ArDevice&) { ++started; };
  start_server();
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(service.isStarting());
  const auto pid = service.processId();
  ASSERT_GT(pid, 0);
  EXPECT_EQ(storage.rendererProcessId()->pid, pid);
  ASSERT_TRUE(events_until([&] { return service.processId() == 0; }));
  EXPECT_FALSE(service.isStarting());
  EXPECT_FALSE(storage.rendererProcessId());
  EXPECT_EQ(recorded_words(),
            QStringList({"--connect-ui", "--riridid-assets", files.bundledRirididAssetsPath(),
                         "--ar-device-type", R"("Virtual")", "--glasses-config",
                         R"({"viture":null})", "--use-vulkan", "true", "--dxcompiler", "fxc",
                         "--gpu-preference", "high", "osd-controls"}));
  EXPECT_TRUE(log_mentions("Stdout Grüße from the renderer") > 0);
  EXPECT_TRUE(log_mentions("StdErr: thread main panicked at boom") > 0);
  EXPECT_TRUE(log_mentions("RiRididExitCode: 3") > 0);
  EXPECT_FALSE(core::dialogs::Presenters::shared().dialogs().isEmpty());
}

TEST_F(RiRididServiceTest, native_3dof_passes_neither_device_type_nor_filter_and_no_6dof) {
  stand_in("exit 0\n");
  api.answer_value<std::string>("imu_filter_type_to_json_string", R"("Plain")");
  api.answer_value<ar_driver_utils::ImuFilterType>("imu_filter_type_from_json_string",
                                                   ar_driver_utils::ImuFilterType{});
  ASSERT_TRUE(storage.preferences().set_text("imuFilterType", R"("Plain")"));
  common_kox::data::CliArgs args;
  args.use_native_3dof = true;
  args.ar_device = device.device_type;
  QCoro::waitFor(service.startRiRididCore("basic", device, true, args));
  ASSERT_TRUE(events_until([&] { return service.processId() == 0; }));
  const QStringList words = recorded_words();
  EXPECT_FALSE(words.contains("--ar-device-type"));
  EXPECT_FALSE(words.contains("--imu-filter"));
  EXPECT_TRUE(words.contains("--basic-mode"));
  EXPECT_EQ(words.mid(0, 2), QStringList({"--json", "{}"}));
  const auto configs = api.args_of<ar_driver_utils::GlassesConfig>("glasses_config_to_json_string");
  ASSERT_EQ(configs.size(), 1u);
  EXPECT_FALSE(std::get<0>(configs[0]).viture->enable_6dof);
  EXPECT_EQ(std::get<0>(configs[0]).viture->sdk_path, files.glassesSdkPath().toStdString());
  EXPECT_TRUE(std::get<0>(configs[0]).viture->enable_stat);
  EXPECT_TRUE(
      std::get<0>(api.args_of<common_kox::data::CliArgs>("cli_args_stringify")[0]).use_native_3dof);
}

TEST_F(RiRididServiceTest, a_missing_renderer_or_record_stops_the_start) {
  QCoro::waitFor(service.startRiRididCore("basic", device, false, {}));
  EXPECT_FALSE(service.isStarting());
  EXPECT_EQ(service.processId(), 0);
  EXPECT_TRUE(core::dialogs::Presenters::shared().messages()->isCurrentMessageDisplayed(
      core::dialogs::MessageKind::Error, "File does not exist: " + files.riRididBinary()));

  stand_in("exit 0\n");
  api.answer_value<std::optional<std::string>>("cli_args_stringify", std::optional<std::string>());
  QCoro::waitFor(service.startRiRididCore("basic", device, false, {}));
  EXPECT_FALSE(service.isStarting());
  EXPECT_TRUE(log_mentions("Failed to stringify cli args") > 0);
  api.fail<std::string>("ar_device_type_to_json_string", {NativeErrorKind::Panic, "bad type"});
  start_server();
  EXPECT_FALSE(service.isStarting());
  EXPECT_EQ(service.processId(), 0);
}

TEST_F(RiRididServiceTest, stop_ends_the_renderer_and_its_process_group) {
  stand_in("sleep 60 &\necho $! > \"$0.child\"\nwait\n");
  start_server();
  const auto pid = service.processId();
  ASSERT_TRUE(events_until([&] { return folder.exists("P/binaries/xr_stage.child"); }));
  const auto child = std::stoll(folder.read("P/binaries/xr_stage.child"));
  ASSERT_TRUE(process_running(child));
  QCoro::waitFor(service.stopRiRididProcessIfRunning());
  EXPECT_EQ(service.processId(), 0);
  EXPECT_FALSE(storage.rendererProcessId());
  EXPECT_TRUE(events_until([&] { return !process_running(pid) && !process_running(child); }));
}

TEST_F(RiRididServiceTest, a_restart_ignores_the_old_exit_as_stale) {
  stand_in("sleep 60\n");
  start_server();
  const auto first = service.processId();
  start_server();
  const auto second = service.processId();
  ASSERT_NE(first, second);
  // The old exit may come while the new start is made or after it: either way it is stale.
  const std::string stale =
      "Ignoring RiRididExitCode from stale process " + std::to_string(first) + " (";
  ASSERT_TRUE(events_until([&] { return log_mentions(stale) > 0; }));
  EXPECT_EQ(service.processId(), second);
  EXPECT_TRUE(service.isStarting());
}

TEST_F(RiRididServiceTest, a_stored_id_is_killed_only_while_it_is_still_our_renderer) {
  // A renderer binary that is a real executable, so that its process names it.
  std::filesystem::create_directories(folder / "P/binaries");
  std::filesystem::copy_file("/bin/sleep", folder / "P/binaries/xr_stage");
  struct Case {
    const char* name;
    QString program;
    bool start_time_matches;
    bool killed;
  };
  const std::vector<Case> cases = {
      {"our renderer", files.riRididBinary(), true, true},
      {"our binary, started at another time", files.riRididBinary(), false, false},
      {"another program of the user", "/bin/sleep", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QProcess earlier;
    earlier.start(c.program, {"60"});
    ASSERT_TRUE(earlier.waitForStarted());
    const auto identity = process_identity(earlier.processId());
    ASSERT_TRUE(identity);
    storage.setRendererProcessId(StoredRendererProcess{
        earlier.processId(), identity->startTime + (c.start_time_matches ? 0 : 1)});
    QCoro::waitFor(service.stopRiRididProcessIfRunning());
    EXPECT_FALSE(storage.rendererProcessId());
    EXPECT_EQ(events_until([&] { return !process_running(earlier.processId()); },
                           std::chrono::milliseconds(500)),
              c.killed);
    earlier.kill();
    earlier.waitForFinished();
  }
}

TEST_F(RiRididServiceTest, the_gpu_probe_result_is_cached_only_when_it_found_an_adapter) {
  struct Case {
    const char* name;
    std::string script;
    std::optional<SupportedGpuBackends> cached;
    bool vulkan;
  };
  const std::vector<Case> cases = {
      {"vulkan only", R"(echo '{"dx12_adapters":0,"vulkan_adapters":1}')",
       SupportedGpuBackends{true, false}, true},
      {"stderr too", "echo '{\"dx12_adapters\":0,\"vulkan_adapters\":1}'\necho warn >&2",
       std::nullopt, false},
      {"none found", R"(echo '{"dx12_adapters":0,"vulkan_adapters":0}')", std::nullopt, false},
      {"failed", "exit 1", std::nullopt, false},
      {"no object", "echo '[1]'", std::nullopt, false},
      {"hangs", "exec sleep 60", std::nullopt, false},
  };
  storage.setGpuBackendPreference(GpuBackendPreference::auto_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    storage.setSupportedGpuBackends(std::nullopt);
    stand_in("if [ \"$1\" = --check-gpu ]; then\n" + c.script + "\nexit\nfi\nexit 0\n");
    start_server();
    EXPECT_EQ(storage.supportedGpuBackends(), c.cached);
    ASSERT_TRUE(events_until([&] { return service.processId() == 0; }));
    const QStringList words = recorded_words();
    const auto at = words.indexOf("--use-vulkan");
    ASSERT_GE(at, 0);
    EXPECT_EQ(words[at + 1], c.vulkan ? "true" : "false");
  }
}

TEST_F(RiRididServiceTest,
       with_web_apps_on_the_renderer_gets_the_installed_engine_in_front_of_path) {
  stand_in("printf '%s' \"$PATH\" > \"$0.path\"\nexit 0\n");
  folder.write("data/orvel_web_engine/libxr_web_engine.so", "engine");
  folder.write("data/orvel_web_engine/version.json", R"({"version": "154.5.0"})");
  web_engine::CefServiceSetup setup;
  setup.runtimeFolder = QString::fromStdString((folder / "data/orvel_web_engine").string());
  setup.target = [] {
    return web_engine::CefVersionProvider::targetFor(
        "linux", "x64", {"https://dl.example", QByteArray(32, 'd'), 4096});
  };
  auto& cef = core::Locator::instance().add(
      std::make_unique<web_engine::CefService>(std::move(setup)), "CefService");
  for (const bool on : {true, false}) {
    storage.setWebAppsEnabled(on);
    start_server();
    ASSERT_TRUE(events_until([&] { return service.processId() == 0; }));
    const QStringList words = recorded_words();
    const QString path = QString::fromStdString(folder.read("P/binaries/xr_stage.path"));
    if (on) {
      const auto at = words.indexOf("--web-engine-path");
      ASSERT_GE(at, 0) << words.join(' ').toStdString();
      EXPECT_EQ(words.value(at + 1), *cef.getCefPath());
      EXPECT_TRUE(path.startsWith(*cef.getCefPath() + ":")) << path.toStdString();
    } else {
      EXPECT_FALSE(words.contains("--web-engine-path"));
      EXPECT_FALSE(path.startsWith(*cef.getCefPath()));
    }
  }
  core::Locator::instance().clear();
}

// ---- starts that check the device and the monitors ----

class FreeSetupTest : public RiRididServiceTest {
 protected:
  FreeSetupTest() {
    auto owned = std::make_unique<native::NativeBridgeService>(api, storage);
    bridge = owned.get();
    core::Locator::instance().add(std::move(owned), "NativeBridgeService");
  }
  ~FreeSetupTest() override { core::Locator::instance().clear(); }

  /// The start record handed to native_core, or none when the start stopped before it.
  std::optional<common_kox::data::CliArgs> started(const char* feature = "riRididAdvanced") {
    QCoro::waitFor(service.startFreeSetupRiRidid(feature));
    const auto records = api.args_of<common_kox::data::CliArgs>("cli_args_stringify");
    if (records.empty()) return std::nullopt;
    return std::get<0>(records.back());
  }
  bool shown(const char* text) {
    return core::dialogs::Presenters::shared().messages()->isCurrentMessageDisplayed(
        core::dialogs::MessageKind::Error, text);
  }

  const native::ArDevice openxr{
      "openxr_id", "OpenXR Headset",
      "OpenXR",    0,
      0,           ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::OpenXR{})};
  native::NativeBridgeService* bridge = nullptr;
};

TEST_F(FreeSetupTest, a_start_needs_a_device_a_desktop_and_an_enabled_display) {
  EXPECT_FALSE(started());
  EXPECT_TRUE(shown("Please connect an AR device"));

  native::ArDevice glasses{
      "g",    "XREAL Air", "XREAL",
      0x3318, 0x0424,      ar_driver_utils::ArDeviceType(ar_driver_utils::ar_device::Xreal{})};
  bridge->setSelectedDevice(glasses);
  EXPECT_FALSE(started());
  EXPECT_TRUE(shown("Please add a desktop first"));

  bridge->setSelectedDevice(openxr);
  auto off = native::testing::monitor(1, "DELL U2720Q");
  off.properties.enabled = false;
  bridge->setRenderingWindows({off});
  EXPECT_FALSE(started());
  EXPECT_TRUE(shown("Please enable at least one display to start RiRidid"));
}

TEST_F(FreeSetupTest, an_openxr_start_takes_the_enabled_monitors_and_no_start_monitor) {
  bridge->setSelectedDevice(openxr);
  auto off = native::testing::monitor(1, "DELL U2720Q");
  off.properties.enabled = false;
  const auto on = native::testing::monitor(2, "LG HDR 4K");
  bridge->setRenderingWindows({off, on});
  QString feature;
  service.onFeatureStarted = [&](const QString& f, const native::ArDevice&) { feature = f; };
  const auto record = started();
  ASSERT_TRUE(record);
  EXPECT_EQ(feature, "riRididAdvanced");
  EXPECT_FALSE(record->monitor);
  EXPECT_EQ(record->ar_device, openxr.device_type);
  EXPECT_EQ(record->initial_rendering_monitors, std::vector<common_kox::data::RenderingWindow>{on});
  EXPECT_FALSE(record->use_native_3dof);
}

// ---- the UI link ----

class RendererLinkTest : public RiRididServiceTest {
 protected:
  RendererLinkTest() { QCoro::waitFor(service.init()); }
  // The server start runs on after `init`; the test waits for it rather than leaving it
  // suspended.
  ~RendererLinkTest() override {
    EXPECT_TRUE(events_until([&] { return log_mentions("ArSocket: Server started") > 0; }));
  }
  void receive(ipc_messages::ClientMessage message) {
    api.client_messages.push(std::move(message));
  }
};

TEST_F(RendererLinkTest, the_server_starts_after_its_wait_and_a_second_failure_is_shown) {
  ASSERT_TRUE(events_until([&] { return api.calls_named("socket_service_start_server") == 1; }));
  EXPECT_EQ(api.call_names().front(), "socket_service_new");
  EXPECT_EQ(api.calls_named("socket_service_client_messages"), 1);

  FakeNativeCoreApi failing;
  failing.fail<void>("socket_service_start_server",
                     {NativeErrorKind::Call, "Client tx is not set"});
  RiRididService other(failing, storage, files,
                       RendererDelays{std::chrono::milliseconds(1), std::chrono::milliseconds(1),
                                      std::chrono::milliseconds(100)});
  const auto dialogs = core::dialogs::Presenters::shared().dialogs().size();
  const int logged = log_mentions("ArSocket: Error: NativeCallError(Client tx is not set)");
  QCoro::waitFor(other.init());
  ASSERT_TRUE(
      events_until([&] { return failing.calls_named("socket_service_start_server") == 2; }));
  ASSERT_TRUE(
      events_until([&] { return core::dialogs::Presenters::shared().dialogs().size() > dialogs; }));
  EXPECT_EQ(log_mentions("ArSocket: Error: NativeCallError(Client tx is not set)"), logged + 2);
}

TEST_F(RendererLinkTest, the_link_is_up_while_any_renderer_is_connected) {
  receive(cm::Connected{});
  EXPECT_TRUE(service.isConnected());
  // A restart: the new renderer connects before the old one's end is seen.
  receive(cm::Connected{});
  receive(cm::GlassesSettingsChanged{{25.0f, std::nullopt}});
  receive(cm::Disconnected{});
  EXPECT_TRUE(service.isConnected());
  EXPECT_TRUE(service.glassesSettings());
  receive(cm::Disconnected{});
  EXPECT_FALSE(service.isConnected());
  EXPECT_FALSE(service.glassesSettings());
  receive(cm::Disconnected{});  // never below zero
  receive(cm::Connected{});
  EXPECT_TRUE(service.isConnected());
}

TEST_F(RendererLinkTest, a_reset_stop_does_not_let_the_old_end_take_the_new_connection) {
  stand_in("sleep 60\n");
  receive(cm::Connected{});
  QCoro::waitFor(service.stopRiRididProcessIfRunning());
  EXPECT_FALSE(service.isConnected());
  receive(cm::Connected{});     // the next renderer
  receive(cm::Disconnected{});  // the stopped one's end, late
  EXPECT_TRUE(service.isConnected());
}

TEST_F(RendererLinkTest, messages_reach_their_effects) {
  int added = 0;
  std::pair<std::uint32_t, std::uint32_t> size;
  int removed_all = 0;
  int app_mover = 0;
  std::vector<std::string> copied;
  QObject::connect(&service, &RiRididService::addDisplayRequested, [&](auto w, auto h) {
    ++added;
    size = {w, h};
  });
  QObject::connect(&service, &RiRididService::removeAllDisplaysRequested, [&] { ++removed_all; });
  QObject::connect(&service, &RiRididService::bringAppToCurrentDisplayRequested,
                   [&] { ++app_mover; });
  service.onCopyDisplay = [&](const auto& monitor) { copied.push_back(monitor.friendly_name); };
  service.setImmersiveAssets({});
  receive(cm::Connected{});
  receive(cm::AddDisplay{1920.9f, 1080.2f});
  receive(cm::AddDisplay{std::nanf(""), -5.0f});
  receive(cm::RemoveAllDisplays{});
  receive(cm::BringAppToCurrentDisplay{});
  common_kox::data::RenderingWindow monitor;
  monitor.friendly_name = "DELL U2720Q";
  receive(cm::CopyDisplay{monitor});
  receive(cm::CalibrationStarted{});
  EXPECT_TRUE(service.isCalibrating());
  receive(cm::CalibrationComplete{});
  EXPECT_FALSE(service.isCalibrating());
  EXPECT_TRUE(core::dialogs::Presenters::shared().messages()->isCurrentMessageDisplayed(
      core::dialogs::MessageKind::Success, "Calibration completed"));
  EXPECT_EQ(added, 2);
  EXPECT_EQ(size, (std::pair<std::uint32_t, std::uint32_t>(0, 0)));
  EXPECT_EQ(removed_all, 1);
  EXPECT_EQ(app_mover, 1);
  EXPECT_EQ(copied, std::vector<std::string>{"DELL U2720Q"});
}

TEST_F(RendererLinkTest, add_display_sizes_are_cut_toward_zero) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sizes;
  QObject::connect(&service, &RiRididService::addDisplayRequested,
                   [&](auto w, auto h) { sizes.emplace_back(w, h); });
  receive(cm::AddDisplay{1920.9f, 1080.2f});
  EXPECT_EQ(sizes, (std::vector<std::pair<std::uint32_t, std::uint32_t>>{{1920, 1080}}));
}

TEST_F(RendererLinkTest, fusion_events_arrive_later_and_a_sent_report_ends_the_statistics) {
  namespace fe = ar_driver_utils::fusion_event;
  std::vector<ar_driver_utils::FusionEvent> events;
  receive(cm::GlassesFusionEvent{fe::VitureStatReport{false, std::nullopt}});
  QCoreApplication::processEvents();  // nobody listened: lost
  auto subscription = service.fusionEvents([&](const auto& event) { events.push_back(event); });
  receive(cm::GlassesFusionEvent{fe::VitureStatReport{false, std::nullopt}});
  EXPECT_TRUE(events.empty());
  EXPECT_TRUE(service.enableStat());
  ASSERT_TRUE(events_until([&] { return events.size() == 1; }));
  receive(cm::GlassesFusionEvent{fe::VitureStatReport{true, std::nullopt}});
  EXPECT_FALSE(service.enableStat());
  ASSERT_TRUE(events_until([&] { return events.size() == 2; }));
}

TEST_F(RendererLinkTest, glasses_settings_are_asked_for_only_while_connected) {
  QCoro::waitFor(service.syncGlassesSettingsFromRiRidid());
  EXPECT_EQ(api.calls_named("socket_service_send_event"), 0);
  receive(cm::Connected{});
  QCoro::waitFor(service.syncGlassesSettingsFromRiRidid());
  ASSERT_EQ(api.calls_named("socket_service_send_event"), 1);
  const auto sent = api.args_of<native::SocketServiceHandle, ipc_messages::ServerMessage>(
      "socket_service_send_event");
  EXPECT_TRUE(std::get<1>(sent[0]).is<ipc_messages::server_message::SyncGlassesSettings>());
  api.fail<void>("socket_service_send_event", {NativeErrorKind::Call, "Sender is not available"});
  QCoro::waitFor(service.sendMessageToRiRidid(ipc_messages::server_message::Ping{}));
  EXPECT_TRUE(log_mentions("SendServerMessageError: NativeCallError(Sender is not available)") > 0);
}

TEST_F(RendererLinkTest, immersive_assets_without_their_file_are_dropped_at_refresh) {
  convert_immersive_assets_like_native_core(api);
  folder.write("env/beach.exr", "x");
  const common_kox::data::ImmersiveAsset beach{"Beach", (folder / "env/beach.exr").string()};
  service.setImmersiveAssets({beach, {"Gone", (folder / "env/gone.exr").string()}});
  EXPECT_EQ(storage.immersiveAssets().size(), 2u);
  service.refreshImmersiveAssets();
  EXPECT_EQ(service.immersiveAssets(), std::vector<common_kox::data::ImmersiveAsset>{beach});
  EXPECT_EQ(storage.immersiveAssets(), std::vector<common_kox::data::ImmersiveAsset>{beach});
}

}  // namespace
}  // namespace app::services
