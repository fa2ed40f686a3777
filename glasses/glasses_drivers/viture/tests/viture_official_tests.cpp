// The VITURE SDK driver against a fake SDK library: the library search, the start-up for each
// device type and mode, samples from the SDK's threads in the driver's frames, polled 6DoF
// poses, each setting written and read back, the statistics registration and the teardown.

#include <dlfcn.h>
#include <sys/stat.h>

#include <filesystem>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/driver_support.h"
#include "glasses/glasses_drivers/tests/test_support.h"
#include "glasses/glasses_drivers/viture/tests/viture_test_support.h"
#include "glasses/glasses_drivers/viture/viture_official.h"
#include "shared/test_support/captured_stdout.h"

namespace glasses_drivers::viture {
namespace {

using ar_driver_utils::DisplayMode;
using ar_driver_utils::GlassesConfig;
using ar_driver_utils::GlassSetting;
using ar_driver_utils::GlassSettingKind;
using ar_driver_utils::VitureConfig;
using ::test_support::LogCapture;
using test_support::TempFolder;
namespace setting = ar_driver_utils::glass_setting;
namespace fs = std::filesystem;

constexpr std::string_view kOfficialLog = "glasses_drivers::viture::viture_official";

// The fake library's controls, looked up in the same loaded copy the driver uses.
class FakeSdk {
 public:
  FakeSdk() : handle_(::dlopen(test_support::fake_sdk_path().c_str(), RTLD_NOW)) {
    fn<void()>("fake_sdk_reset")();
  }
  ~FakeSdk() { ::dlclose(handle_); }
  template <class F>
  F* fn(const char* name) {
    return reinterpret_cast<F*>(::dlsym(handle_, name));
  }
  void device_type(int type) { fn<void(int)>("fake_sdk_set_device_type")(type); }
  void status(const char* name, int s) {
    fn<void(const char*, int)>("fake_sdk_set_status")(name, s);
  }
  void value(const char* key, int v) { fn<void(const char*, int)>("fake_sdk_set_value")(key, v); }
  int value(const char* key) { return fn<int(const char*)>("fake_sdk_value")(key); }
  float film() { return fn<float()>("fake_sdk_film")(); }
  void film(float level) { fn<void(float)>("fake_sdk_set_film")(level); }
  std::string calls() {
    std::vector<char> buffer(8192);
    fn<int(char*, int)>("fake_sdk_calls")(buffer.data(), static_cast<int>(buffer.size()));
    return buffer.data();
  }
  bool called(const std::string& name) {
    const auto all = calls();
    return ("," + all.substr(0, all.find('#')) + ",").find("," + name + ",") != std::string::npos;
  }
  void emit_raw(std::array<float, 9> d) { fn<void(const float*)>("fake_sdk_emit_raw")(d.data()); }
  void emit_pose(std::array<float, 7> d) { fn<void(const float*)>("fake_sdk_emit_pose")(d.data()); }
  void emit_carina(std::array<float, 6> d) {
    fn<void(const float*)>("fake_sdk_emit_carina")(d.data());
  }
  void emit_camera(int w, int h) { fn<void(int, int)>("fake_sdk_emit_camera")(w, h); }
  void pose(std::array<float, 7> p, int status_word) {
    fn<void(const float*, int)>("fake_sdk_set_pose")(p.data(), status_word);
  }
  std::array<float, 7> origin() {
    std::array<float, 7> p{};
    fn<void(float*)>("fake_sdk_origin")(p.data());
    return p;
  }
  std::pair<int, int> open_imu_args() {
    int mode = 0, frequency = 0;
    fn<void(int*, int*)>("fake_sdk_open_imu_args")(&mode, &frequency);
    return {mode, frequency};
  }
  void bind_delay(int ms) { fn<void(int)>("fake_sdk_set_bind_delay_ms")(ms); }
  void create_fails() { fn<void(int)>("fake_sdk_set_create_fails")(1); }

 private:
  void* handle_;
};

class VitureOfficial : public ::testing::Test {
 protected:
  void SetUp() override { reset_viture_stat_claim(); }
  void TearDown() override {
    reset_driver_shutdown_flag();
    reset_viture_stat_claim();
  }

  static GlassesConfig config(bool raw = false, bool stat = false, bool six_dof = true,
                              std::string path = test_support::fake_sdk_path()) {
    GlassesConfig c;
    c.viture = VitureConfig{six_dof, raw, std::move(path), stat, std::nullopt};
    return c;
  }

  DriverResult<VitureDriverPtr> create(std::optional<GlassesConfig> c,
                                       std::optional<VitureModel> model = VitureModel::Luma,
                                       std::uint16_t product = 0x1131) {
    ::test_support::capture_stdout();
    auto driver = create_viture_official_driver(product, std::move(c), model, options_);
    printed_ = ::test_support::captured_stdout();
    return driver;
  }

  static VitureOfficialDriver& official(VitureDriverPtr& d) {
    return dynamic_cast<VitureOfficialDriver&>(*d);
  }

  static DriverResult<GlassesEvent> next(VitureDriverPtr& d) { return d->read_event().wait(); }

  FakeSdk sdk_;
  VitureSdkOptions options_{std::nullopt, std::chrono::milliseconds(0),
                            std::chrono::milliseconds(2000), VitureStatSettings::configured()};
  std::string printed_;
};

TEST_F(VitureOfficial, pose_mode_starts_registers_statistics_and_tears_down_in_order) {
  // Statistics on, as without a configuration (the library search is shown elsewhere).
  auto driver = create(config(false, true));
  ASSERT_TRUE(driver) << driver.error().display();
  EXPECT_NE(printed_.find("Viture SDK library loaded from: "), std::string::npos);
  EXPECT_NE(printed_.find("Device type: 0 (Gen1 (One/Lite/Pro/Luma/Luma Pro))\n"),
            std::string::npos);
  EXPECT_NE(printed_.find("Registering IMU pose callback (before init)...\n"), std::string::npos);
  EXPECT_NE(printed_.find("Firmware version: 1.2.3\n"), std::string::npos);
  EXPECT_EQ(sdk_.open_imu_args(), std::make_pair(1, 3));  // pose mode, first supported code
  EXPECT_EQ(driver.value()->serial_number(),
            std::string("0008101820283038404850586068707880889098a0a8b0b8c0c8d0d8e0e8f0f8"));

  auto report = next(*driver);
  ASSERT_TRUE(report) << report.error().display();
  EXPECT_EQ(*report, GlassesEvent(glasses_event::VitureStatReport{true, std::nullopt}));
  EXPECT_NE(sdk_.calls().find("#4F52564C5852|C4E19A7B-5D2F-4A6C-9B3E-7F18D05A2C6E|OrvelXR"),
            std::string::npos);

  // Gen1 poses: w = p3, x = -p5, y = p6, z = -p4.
  sdk_.emit_pose({0, 0, 0, 0.5f, 0.1f, 0.2f, 0.3f});
  auto pose = next(*driver);
  ASSERT_TRUE(pose);
  EXPECT_EQ(*pose, GlassesEvent(glasses_event::Quat{0.5f, -0.2f, 0.3f, -0.1f, std::nullopt}));
  EXPECT_TRUE(next(*driver).error().is<driver_error::PacketTimeout>());

  driver->reset();
  const auto calls = sdk_.calls();
  const auto tail = calls.substr(calls.find("xr_device_provider_close_imu"));
  EXPECT_EQ(tail.substr(0, tail.find('#')),
            "xr_device_provider_close_imu,xr_device_provider_stop,xr_device_provider_shutdown,"
            "xr_device_provider_destroy");
}

TEST_F(VitureOfficial, raw_samples_come_in_the_drivers_frame_per_model) {
  struct Case {
    VitureModel model;
    Vec3 gyroscope;
  } cases[] = {
      {VitureModel::Pro2, {1, 2, 3}},
      {VitureModel::Beast, {-1, -3, -2}},
      {VitureModel::Luma, {2, -1, 3}},
  };
  for (const auto& c : cases) {
    sdk_.device_type(c.model == VitureModel::Luma ? 0 : 1);
    auto driver = create(config(true), c.model);
    ASSERT_TRUE(driver) << driver.error().display();
    EXPECT_EQ(sdk_.open_imu_args().first, 0);
    sdk_.emit_raw({1, 2, 3, 4, 5, 6, 0, 0, 0});
    sdk_.emit_raw({1, 2, 3, 4, 5, 6, 0, 0.5f, 0});
    auto plain = next(*driver);
    auto with_field = next(*driver);
    ASSERT_TRUE(plain && with_field);
    const auto& a = std::get<glasses_event::AccGyro>(*plain);
    EXPECT_EQ(a.gyroscope, c.gyroscope);
    EXPECT_EQ(a.accelerometer, (Vec3{4, 5, 6}));
    EXPECT_EQ(a.magnetometer, std::nullopt);
    EXPECT_GT(a.timestamp, 1'600'000'000'000'000u);  // wall clock, microseconds
    EXPECT_EQ(std::get<glasses_event::AccGyro>(*with_field).magnetometer, (Vec3{0, 0.5f, 0}));
    driver->reset();
  }
  EXPECT_FALSE(sdk_.called("xr_stat_reporter_init"));  // statistics off in the configuration
}

TEST_F(VitureOfficial, carina_polls_poses_resets_them_and_passes_camera_frames) {
  sdk_.device_type(2);
  auto c = config();
  c.enable_camera_callback = true;
  c.viture->camera_manual_exposure = std::make_pair(12.5f, 3);
  auto driver = create(c, VitureModel::LumaUltra, 0x1101);
  ASSERT_TRUE(driver) << driver.error().display();
  EXPECT_TRUE(official(*driver).pose_polling());
  EXPECT_FALSE(sdk_.called("xr_device_provider_open_imu"));
  EXPECT_EQ(sdk_.value("dof_type"), 1);
  EXPECT_EQ(sdk_.value("exposure_step"), 3);
  EXPECT_TRUE(driver.value()->carina_info());

  sdk_.pose({0.1f, 0.2f, 0.3f, 1, 0, 0, 0}, 0);
  auto pose = next(*driver);  // nothing from the callbacks: the poll answers
  ASSERT_TRUE(pose) << pose.error().display();
  EXPECT_EQ(*pose, GlassesEvent(glasses_event::Quat{1, 0, 0, 0, Vec3{0.1f, 0.2f, 0.3f}}));
  sdk_.emit_carina({0, 0, 9.8f, 0.1f, 0, 0});  // a sample stands for the polled pose
  EXPECT_TRUE(std::holds_alternative<glasses_event::Quat>(*next(*driver)));
  sdk_.pose({0, 0, 0, 1, 0, 0, 0}, 5);  // the status word says the pose is not valid
  EXPECT_TRUE(next(*driver).error().is<driver_error::PacketTimeout>());

  driver.value()->reset_pose(std::array<float, 7>{1, 2, 3, 4, 5, 6, 7});
  EXPECT_EQ(sdk_.origin(), (std::array<float, 7>{1, 2, 3, 4, 5, 6, 7}));
  driver.value()->reset_pose(std::nullopt);
  EXPECT_TRUE(sdk_.called("xr_device_provider_reset_pose_carina"));

  EXPECT_FALSE(driver.value()->poll_camera_frame());
  sdk_.emit_camera(2, 1);
  auto frame = driver.value()->poll_camera_frame();
  ASSERT_TRUE(frame && *frame);
  EXPECT_EQ((*frame)->left, (std::vector<std::uint8_t>{7, 7, 7, 7, 7, 7}));
  EXPECT_EQ((*frame)->right.size(), 6u);
  EXPECT_EQ((*frame)->width, 2u);
  EXPECT_EQ((*frame)->capture_time, 12.5);

  // At shutdown a polled provider is left for the SDK to finalise.
  set_driver_shutdown_flag();
  EXPECT_TRUE(next(*driver).error().is<driver_error::PacketTimeout>());
  driver->reset();
  EXPECT_FALSE(sdk_.called("xr_device_provider_destroy"));
  EXPECT_TRUE(sdk_.called("xr_device_provider_shutdown"));
}

TEST_F(VitureOfficial, start_up_failures_tear_down_what_runs) {
  struct Case {
    int device_type;
    const char* function;
    int status;
    std::string text;
    bool closes_imu;
  } cases[] = {
      {0, "xr_device_provider_open_imu", -3, "Failed to open IMU (-3): device type not supported",
       false},
      {1, "xr_device_provider_open_imu", -2, "Failed to open IMU (-2): USB execution error", false},
      {0, "xr_device_provider_start", -4, "Failed to start provider: -4", false},
      {0, "xr_device_provider_initialize", -1, "Failed to initialize provider: -1", false},
      {0, "xr_device_provider_register_imu_pose_callback", -7,
       "Failed to register IMU callback: -7", false},
      {5, "", 0, "Failed to register IMU callback: -1", false},
  };
  for (const auto& c : cases) {
    sdk_.fn<void()>("fake_sdk_reset")();
    sdk_.device_type(c.device_type);
    if (*c.function) sdk_.status(c.function, c.status);
    auto driver = create(config());
    ASSERT_FALSE(driver) << c.text;
    EXPECT_EQ(driver.error().display(), c.text);
    EXPECT_TRUE(sdk_.called("xr_device_provider_destroy")) << c.text;
    EXPECT_FALSE(sdk_.called("xr_device_provider_close_imu")) << c.text;
  }

  sdk_.fn<void()>("fake_sdk_reset")();
  EXPECT_EQ(create(config(), std::nullopt, 0x1234).error().display(), "Invalid product ID: 0x1234");
  sdk_.create_fails();
  EXPECT_EQ(create(config()).error().display(),
            "Failed to create Viture device provider (is the device connected?)");

  sdk_.fn<void()>("fake_sdk_reset")();
  sdk_.device_type(1);
  sdk_.status("xr_device_provider_open_imu", -3);  // a Gen2 without IMU access is polled
  auto polled = create(config());
  ASSERT_TRUE(polled) << polled.error().display();
  EXPECT_TRUE(official(*polled).pose_polling());
}

TEST_F(VitureOfficial, each_setting_is_applied_and_read_back) {
  sdk_.device_type(1);
  auto driver = create(config(), VitureModel::Beast, 0x1201);
  ASSERT_TRUE(driver);
  auto& d = **driver;
  const std::vector<GlassSettingKind> bypass = {
      GlassSettingKind::Brightness, GlassSettingKind::Volume, GlassSettingKind::ElectrochromicFilm,
      GlassSettingKind::DisplayMode};
  EXPECT_EQ(d.supported_settings(), bypass);
  EXPECT_EQ(d.setting_max_value(GlassSettingKind::Volume), 15);
  EXPECT_EQ(d.setting_max_value(GlassSettingKind::ElectrochromicFilm), 8);
  EXPECT_EQ(d.setting_max_value(GlassSettingKind::NativeDisplayDistance), std::nullopt);

  const std::pair<GlassSetting, GlassSettingKind> bypass_cases[] = {
      {setting::Brightness{5}, GlassSettingKind::Brightness},
      {setting::Volume{12}, GlassSettingKind::Volume},
      {setting::ElectrochromicFilm{4}, GlassSettingKind::ElectrochromicFilm},
      {setting::DisplayMode{DisplayMode::StereoHighRefreshRate}, GlassSettingKind::DisplayMode},
      {setting::DisplayMode{DisplayMode::NormalHighRefreshRate}, GlassSettingKind::DisplayMode},
  };
  for (const auto& [s, kind] : bypass_cases) {
    ASSERT_TRUE(d.apply_setting(s).wait());
    auto back = d.read_setting(kind).wait();
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(sdk_.film(), 0.5f);  // four eighths
  EXPECT_EQ(sdk_.value("display_mode"), 0x34);
  EXPECT_TRUE(d.apply_setting(setting::DisplayMode{DisplayMode::HalfSBS})
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());
  EXPECT_TRUE(d.apply_setting(setting::DisplayMode{DisplayMode::UltraWide})
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());
  EXPECT_TRUE(d.read_setting(GlassSettingKind::NativeDisplaySize)
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());
  ASSERT_TRUE(d.apply_setting(setting::NativeDisplaySize{ar_driver_utils::NativeDisplaySize::Large})
                  .wait());
  EXPECT_EQ(sdk_.value("native_display_size"), 2);

  sdk_.value("native_mode", 1);
  const std::vector<GlassSettingKind> native = {
      GlassSettingKind::Brightness,           GlassSettingKind::Volume,
      GlassSettingKind::ElectrochromicFilm,   GlassSettingKind::NativeDofMode,
      GlassSettingKind::NativeDisplayMode,    GlassSettingKind::NativeDisplaySize,
      GlassSettingKind::NativeDisplayDistance};
  EXPECT_EQ(d.supported_settings(), native);
  EXPECT_EQ(d.setting_max_value(GlassSettingKind::NativeDisplayDistance), 10);
  const std::pair<GlassSetting, GlassSettingKind> native_cases[] = {
      {setting::NativeDofMode{ar_driver_utils::NativeDofMode::SmoothFollow},
       GlassSettingKind::NativeDofMode},
      {setting::NativeDisplaySize{ar_driver_utils::NativeDisplaySize::Ultra},
       GlassSettingKind::NativeDisplaySize},
      {setting::NativeDisplayMode{DisplayMode::UltraWideHighRefreshRate},
       GlassSettingKind::NativeDisplayMode},
      {setting::NativeDisplayMode{DisplayMode::Stereo}, GlassSettingKind::NativeDisplayMode},
      {setting::NativeDisplayDistance{7}, GlassSettingKind::NativeDisplayDistance},
  };
  for (const auto& [s, kind] : native_cases) {
    ASSERT_TRUE(d.apply_setting(s).wait());
    auto back = d.read_setting(kind).wait();
    ASSERT_TRUE(back) << back.error().display();
    EXPECT_EQ(*back, s);
  }
  EXPECT_EQ(sdk_.value("native_display_mode"), 0x3A);
  EXPECT_TRUE(d.apply_setting(setting::NativeDisplayMode{DisplayMode::HalfSBS})
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());

  // Failures and values outside the tables.
  sdk_.status("xr_device_provider_set_brightness_level", -2);
  EXPECT_EQ(d.apply_setting(setting::Brightness{1}).wait().error().display(),
            "USB unavailable (-2)");
  sdk_.status("xr_device_provider_get_volume_level", -10);
  EXPECT_EQ(d.read_setting(GlassSettingKind::Volume).wait().error().display(),
            "invalid state (-10)");
  sdk_.value("native_display_size", 9);
  EXPECT_EQ(d.read_setting(GlassSettingKind::NativeDisplaySize).wait().error().display(),
            "Unknown native display size: 9");
  sdk_.value("native_mode", 0);
  sdk_.value("display_mode", 0x99);
  EXPECT_EQ(d.read_setting(GlassSettingKind::DisplayMode).wait().error().display(),
            "Unknown bypass display mode: 153");
}

TEST_F(VitureOfficial, setting_lists_and_film_scale_by_model_and_type) {
  auto lite = create(config(), VitureModel::OneLite, 0x1015);
  ASSERT_TRUE(lite);
  EXPECT_EQ((*lite)->supported_settings(),
            (std::vector<GlassSettingKind>{GlassSettingKind::ElectrochromicFilm,
                                           GlassSettingKind::DisplayMode}));
  EXPECT_EQ((*lite)->setting_max_value(GlassSettingKind::Brightness), std::nullopt);
  EXPECT_EQ((*lite)->setting_max_value(GlassSettingKind::ElectrochromicFilm), 1);
  sdk_.film(0.2f);  // any level above zero is on
  EXPECT_EQ(*(*lite)->read_setting(GlassSettingKind::ElectrochromicFilm).wait(),
            GlassSetting(setting::ElectrochromicFilm{1}));
  lite->reset();

  auto unknown = create(config(), std::nullopt, 0x1011);
  ASSERT_TRUE(unknown);
  EXPECT_EQ((*unknown)->supported_settings(),
            (std::vector<GlassSettingKind>{GlassSettingKind::Brightness,
                                           GlassSettingKind::ElectrochromicFilm,
                                           GlassSettingKind::DisplayMode}));
  EXPECT_EQ((*unknown)->setting_max_value(GlassSettingKind::Brightness), 8);
}

TEST_F(VitureOfficial, statistics_once_per_process_and_bind_failures_reported) {
  LogCapture log({std::string(kOfficialLog)});
  sdk_.status("xr_stat_reporter_glasses_bind", -5);
  auto first = create(config(false, true));
  ASSERT_TRUE(first);
  auto report = next(*first);
  ASSERT_TRUE(report);
  EXPECT_EQ(*report, GlassesEvent(glasses_event::VitureStatReport{
                         false, std::string("Could not collect bind params (the device has not "
                                            "finished initializing or the firmware refused to "
                                            "provide a serial number).")}));
  first->reset();

  sdk_.status("xr_stat_reporter_glasses_bind", 0);  // the failed bind gave the claim back
  auto second = create(config(false, true));
  ASSERT_TRUE(second);
  EXPECT_EQ(*next(*second), GlassesEvent(glasses_event::VitureStatReport{true, std::nullopt}));
  second->reset();
  TempFolder program;  // without a configuration the library is searched for
  fs::copy_file(test_support::fake_sdk_path(), (program / "libglasses.so").string());
  options_.program_folder = program.path();
  auto third = create(std::nullopt);
  ASSERT_TRUE(third) << third.error().display();
  third->reset();

  std::vector<std::string> stat_lines;
  for (const auto& line : log.lines_by_logger()) {
    if (line.find("viture_stat") != std::string::npos) stat_lines.push_back(line);
  }
  const std::string prefix = std::string(kOfficialLog) + "|";
  EXPECT_EQ(stat_lines, (std::vector<std::string>{
                            prefix + "info|viture_stat init success",
                            prefix + "info|viture_stat result error: -5 | None",
                            prefix + "info|viture_stat init success",
                            prefix + "info|viture_stat result success",
                            prefix + "info|viture_stat already initialized (or in-flight) this "
                                     "session, skipping"}));
}

TEST_F(VitureOfficial, a_stuck_statistics_bind_is_left_running_with_the_library_loaded) {
  LogCapture log({std::string(kOfficialLog)});
  options_.stat_wait = std::chrono::milliseconds(100);
  sdk_.bind_delay(600);
  auto driver = create(config(false, true));
  ASSERT_TRUE(driver);
  driver->reset();
  const auto lines = log.lines_by_logger();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      std::string(kOfficialLog) + "|warning|Timed out after 100ms waiting for "
                                                  "background thread; continuing teardown"),
            lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      std::string(kOfficialLog) +
                          "|debug|Viture SDK library stays loaded: its threads may still run"),
            lines.end());
  // The bind still holds the provider, so it is not destroyed under it.
  EXPECT_FALSE(sdk_.called("xr_device_provider_destroy"));
  EXPECT_TRUE(sdk_.called("xr_device_provider_shutdown"));
  std::this_thread::sleep_for(std::chrono::milliseconds(700));  // the bind ends in the library
  // Its report waits for the next driver, which drops what earlier glasses left.
  auto next_driver = create(config());
  ASSERT_TRUE(next_driver);
  EXPECT_TRUE(next(*next_driver).error().is<driver_error::PacketTimeout>());
}

TEST_F(VitureOfficial, the_statistics_report_waits_for_room_behind_a_burst_of_samples) {
  sdk_.bind_delay(200);
  auto driver = create(config(true, true));
  ASSERT_TRUE(driver) << driver.error().display();
  // Nobody reads meanwhile: the samples fill the channel before the bind ends.
  for (int i = 0; i < 200; ++i) sdk_.emit_raw({1, 2, 3, 4, 5, 6, 0, 0, 0});
  std::this_thread::sleep_for(std::chrono::milliseconds(350));
  bool reported = false;
  for (int i = 0; i < 200 && !reported; ++i) {
    auto event = next(*driver);
    if (!event) break;  // nothing left to read
    reported = event->is<glasses_event::VitureStatReport>();
  }
  EXPECT_TRUE(reported) << "the one report of the process was dropped";
  driver->reset();
}

TEST_F(VitureOfficial, a_library_without_the_statistics_functions_still_drives) {
  LogCapture log({std::string(kOfficialLog)});
  const auto path = test_support::fake_sdk_without_stat_path();
  auto opened = VitureSdkLibrary::open(path);
  ASSERT_TRUE(opened);
  EXPECT_FALSE(opened->has(SdkFn::xr_stat_reporter_init));
  EXPECT_FALSE(opened->has(SdkFn::xr_camera_provider_create));
  EXPECT_TRUE(opened->has(SdkFn::xr_device_provider_create));
  auto missing = opened->call<sdk_sig::StatInit>(SdkFn::xr_stat_reporter_init, nullptr, "", "", "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "Expected function, got error.");

  auto driver = create(config(false, true, true, path));
  ASSERT_TRUE(driver) << driver.error().display();
  const auto lines = log.lines_by_logger();
  EXPECT_NE(std::find(lines.begin(), lines.end(),
                      std::string(kOfficialLog) +
                          "|error|viture_stat init failed: Expected function, got error."),
            lines.end());
}

TEST_F(VitureOfficial, the_library_comes_only_from_trusted_places) {
  TempFolder folder;
  fs::copy_file(test_support::fake_sdk_path(), (folder / "viture_glasses.so").string());
  fs::copy_file(test_support::fake_sdk_path(), (folder / "glasses_notes.txt").string());
  fs::create_directory((folder / "viture_sdk").string());
  fs::copy_file(test_support::fake_sdk_path(), (folder / "viture_sdk/libglasses.so.2").string());
  const auto canonical = [](const std::string& p) { return fs::canonical(p).string(); };

  EXPECT_EQ(find_viture_sdk_library(folder.path(), std::nullopt).value(),
            canonical((folder / "viture_glasses.so").string()));
  fs::remove((folder / "viture_glasses.so").string());
  EXPECT_EQ(find_viture_sdk_library(std::nullopt, folder.path()).value(),
            canonical((folder / "viture_sdk/libglasses.so.2").string()));

  const std::string not_found = "Viture SDK library not found";
  EXPECT_EQ(find_viture_sdk_library(std::string("libglasses.so.2"), std::nullopt).error().display(),
            not_found);
  EXPECT_EQ(
      find_viture_sdk_library((folder / "missing.so").string(), std::nullopt).error().display(),
      not_found);
  ::chmod((folder / "viture_sdk/libglasses.so.2").string().c_str(), 0666);
  EXPECT_FALSE(
      find_viture_sdk_library((folder / "viture_sdk/libglasses.so.2").string(), std::nullopt));
  ::chmod((folder / "viture_sdk/libglasses.so.2").string().c_str(), 0644);
  ::chmod((folder / "viture_sdk").string().c_str(), 0777);
  EXPECT_FALSE(find_viture_sdk_library(std::nullopt, folder.path()));
  ::chmod((folder / "viture_sdk").string().c_str(), 0755);
  EXPECT_TRUE(find_viture_sdk_library(std::nullopt, folder.path()));

  TempFolder empty;
  options_.program_folder = empty.path();
  EXPECT_EQ(create(std::nullopt).error().display(), not_found);
}

}  // namespace
}  // namespace glasses_drivers::viture
