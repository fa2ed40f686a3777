// The VITURE driver choice: the force-bridge switch, the order helper → SDK → HID driver, the
// models that need the SDK, the HID and USB passes over attached products, and the device that
// wraps the chosen driver.

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/tests/test_support.h"
#include "glasses/glasses_drivers/viture/tests/viture_test_support.h"
#include "glasses/glasses_drivers/viture/viture.h"
#include "glasses/glasses_drivers/viture/viture_custom.h"
#include "shared/test_support/captured_stdout.h"

namespace glasses_drivers::viture {
namespace {

using test_support::ScopedEnv;
using test_support::TempFolder;

TEST(VitureForceBridge, only_one_or_true_in_any_letter_case) {
  const std::pair<std::optional<std::string>, bool> cases[] = {
      {"1", true},           {"true", true},   {"TRUE", true},   {"True", true}, {"tRuE", true},
      {std::nullopt, false}, {"", false},      {"0", false},     {"2", false},   {"yes", false},
      {" 1", false},         {"TRUE ", false}, {"truee", false},
  };
  for (const auto& [value, forced] : cases) {
    ScopedEnv env("VITURE_FORCE_BRIDGE", value);
    EXPECT_EQ(viture_force_bridge(), forced) << value.value_or("(unset)");
  }
}

class StubDriver final : public VitureDriver {
 public:
  explicit StubDriver(std::optional<std::string> serial) : serial_(std::move(serial)) {}
  HidFuture<DriverResult<GlassesEvent>> read_event() override {
    return ready_error<GlassesEvent>(driver_error::PacketTimeout{});
  }
  std::optional<std::string> serial_number() const override { return serial_; }
  HidFuture<DriverResult<void>> apply_setting(const ar_driver_utils::GlassSetting&) override {
    return ready_error<void>(driver_error::NotSupported{});
  }
  HidFuture<DriverResult<ar_driver_utils::GlassSetting>> read_setting(
      ar_driver_utils::GlassSettingKind) override {
    return ready_error<ar_driver_utils::GlassSetting>(driver_error::NotSupported{});
  }

 private:
  std::optional<std::string> serial_;
};

TEST(VitureDeviceTest, name_pitch_and_serial_fallback) {
  VitureDevice unknown(std::make_unique<StubDriver>(std::nullopt), 4113, std::nullopt);
  EXPECT_EQ(unknown.model_name(), "Viture");
  EXPECT_EQ(unknown.pitch_adjustment(), std::nullopt);
  EXPECT_EQ(unknown.serial_number().wait(), std::string("4113"));

  VitureDevice pro(std::make_unique<StubDriver>(std::string("SN-9")), 0x1019, VitureModel::Pro);
  EXPECT_EQ(pro.model_name(), "Viture Pro");
  EXPECT_EQ(pro.pitch_adjustment(), 3.0f);
  EXPECT_EQ(pro.serial_number().wait(), std::string("SN-9"));
  EXPECT_TRUE(pro.read_setting(ar_driver_utils::GlassSettingKind::Volume)
                  .wait()
                  .error()
                  .is<driver_error::NotSupported>());
}

class VitureChoice : public glasses_drivers::test_support::FakeHidTest {
 protected:
  VitureChoice()
      : no_force_("VITURE_FORCE_BRIDGE", std::nullopt),
        no_path_("VITURE_BRIDGE_PATH", std::nullopt) {
    // Nothing to find: neither the SDK library nor the helper.
    options_.sdk.program_folder = empty_.path();
    options_.bridge.program_folder = empty_.path();
  }

  std::shared_ptr<hidapi_wrapper::fake::FakeHidDevice> viture(std::uint16_t product,
                                                              std::int32_t number) {
    return add(kVitureVendorId, product, number);
  }

  std::vector<std::string> lines_with(const ::test_support::LogCapture& log,
                                      const std::string& part) {
    std::vector<std::string> found;
    for (const auto& line : log.lines_by_logger()) {
      if (line.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

  ScopedEnv no_force_;
  ScopedEnv no_path_;
  TempFolder empty_;
  VitureOptions options_;
};

TEST_F(VitureChoice, without_the_sdk_a_pro2_ends_with_the_hid_driver) {
  ::test_support::LogCapture log({"glasses_drivers::viture"});
  viture(0x1301, 0);
  ::test_support::capture_stdout();
  auto opened = open_viture_device(std::nullopt, options_);
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_EQ((*opened)->model_name(), "Viture Pro 2");
  EXPECT_EQ((*opened)->serial_number().wait(), std::string("4865"));
  auto& device = dynamic_cast<VitureDevice&>(**opened);
  EXPECT_NE(dynamic_cast<VitureCustomDriver*>(&device.driver()), nullptr);
  opened->reset();
  ::test_support::captured_stdout();

  const auto lines = log.lines_by_logger();
  const auto sdk = lines_with(log, "Failed to create official Viture driver: ");
  ASSERT_EQ(sdk.size(), 1u);
  EXPECT_EQ(sdk[0].rfind("glasses_drivers::viture|error|", 0), 0u);
  EXPECT_EQ(lines_with(log, "glasses_drivers::viture|info|Using custom Viture driver").size(), 1u);
  EXPECT_EQ(lines_with(log, "VitureModel present in Hid devices").size(), 1u);
  EXPECT_TRUE(lines_with(log, "bridge").empty());
}

TEST_F(VitureChoice, models_that_need_the_sdk_fail_in_both_passes) {
  ::test_support::LogCapture log({"glasses_drivers::viture"});
  auto beast = viture(0x1201, 0);
  usb_->set_devices({platform::fake_usb_device("1-1", kVitureVendorId, 0x1201)});
  auto opened = open_viture_device(std::nullopt, options_);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(), "Glasses not found");
  EXPECT_EQ(lines_with(log, "Failed to create Viture driver for product id"),
            std::vector<std::string>(2,
                                     "glasses_drivers::viture|error|Failed to create Viture "
                                     "driver for product id 4609: Viture requires official SDK"));
  EXPECT_EQ(beast->open_count(), 0);

  for (auto model : {VitureModel::LumaUltra, VitureModel::Beast}) {
    auto chosen = choose_viture_driver(std::nullopt, 0x1101, false, model, options_);
    ASSERT_FALSE(chosen);
    EXPECT_EQ(chosen.error(), DriverError(driver_error::Other{"Viture requires official SDK"}));
  }
  EXPECT_FALSE(choose_viture_driver(std::nullopt, 0x1234, false, std::nullopt, options_));
}

TEST_F(VitureChoice, a_failing_forced_helper_falls_back_to_the_sdk_and_then_the_hid_driver) {
  ::test_support::LogCapture log({"glasses_drivers::viture"});
  ScopedEnv force("VITURE_FORCE_BRIDGE", "True");
  viture(0x1221, 1);  // Beast Phantom: a Gen1 model that runs without the SDK
  viture(0x1221, 0);
  ::test_support::capture_stdout();
  auto opened = open_viture_device(std::nullopt, options_);
  ASSERT_TRUE(opened) << opened.error().display();
  EXPECT_EQ((*opened)->model_name(), "Viture Beast Phantom");
  opened->reset();
  ::test_support::captured_stdout();

  const auto lines = log.lines_by_logger();
  std::vector<std::string> order;
  for (const auto& line : lines) {
    if (line.rfind("glasses_drivers::viture|", 0) != 0 ||
        line.find("|debug|") != std::string::npos) {
      continue;
    }
    order.push_back(line.substr(0, line.find(':', 26)));
  }
  ASSERT_GE(order.size(), 4u);
  EXPECT_EQ(order[0],
            "glasses_drivers::viture|info|Connecting to Viture x64 bridge process for "
            "product 0x1221...");
  EXPECT_EQ(order[1],
            "glasses_drivers::viture|warning|Failed to launch/connect to Viture x64 bridge");
  EXPECT_EQ(order[2], "glasses_drivers::viture|error|Failed to create official Viture driver");
  EXPECT_EQ(order[3], "glasses_drivers::viture|info|Using custom Viture driver");
}

TEST_F(VitureChoice, unknown_products_are_skipped_and_the_first_that_opens_ends_the_search) {
  ::test_support::LogCapture log({"glasses_drivers::viture"});
  viture(0x1234, 0);
  auto first = viture(0x1301, 0);
  auto second = viture(0x1019, 1);
  viture(0x1019, 0);
  ::test_support::capture_stdout();
  auto opened = open_viture_device(std::nullopt, options_);
  ASSERT_TRUE(opened);
  EXPECT_EQ((*opened)->model_name(), "Viture Pro 2");
  opened->reset();
  ::test_support::captured_stdout();
  EXPECT_EQ(second->open_count(), 0);
  EXPECT_EQ(lines_with(log, "not a valid Viture model"),
            std::vector<std::string>{"glasses_drivers::viture|debug|Viture HID product 0x1234 is "
                                     "not a valid Viture model"});
}

TEST_F(VitureChoice, the_helper_when_forced_else_the_sdk_drive_the_glasses) {
  auto imu = viture(0x1131, 0);
  ar_driver_utils::GlassesConfig config;
  config.viture = ar_driver_utils::VitureConfig{true, false, test_support::fake_sdk_path(), false,
                                                std::nullopt};
  options_.sdk.settle_delay = std::chrono::milliseconds(0);
  TempFolder runtime;
  ScopedEnv runtime_env("XDG_RUNTIME_DIR", runtime.path());
  ScopedEnv helper("VITURE_BRIDGE_PATH", test_support::fake_helper_path());
  ScopedEnv script("FAKE_VITURE_HELPER_SCRIPT", "ok");
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "glasses_drivers::viture|info|Using official Viture driver"},
      {"1", "glasses_drivers::viture|info|Using Viture x64 bridge driver"},
  };
  for (const auto& [force, used] : cases) {
    ::test_support::LogCapture log({"glasses_drivers::viture"});
    ScopedEnv forced("VITURE_FORCE_BRIDGE", force);
    ::test_support::capture_stdout();
    auto opened = open_viture_device(config, options_);
    ::test_support::captured_stdout();
    ASSERT_TRUE(opened) << opened.error().display();
    EXPECT_EQ((*opened)->model_name(), "Viture Luma");
    EXPECT_EQ((*opened)->pitch_adjustment(), -8.5f);
    EXPECT_EQ(lines_with(log, used).size(), 1u) << used;
    opened->reset();
  }
  EXPECT_EQ(imu->open_count(), 0);  // the HID driver was never needed
}

TEST_F(VitureChoice, no_viture_attached_is_not_found) {
  add(0x04D2, 0x0680);
  auto opened = open_viture_device(std::nullopt, options_);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().display(), "Glasses not found");
}

}  // namespace
}  // namespace glasses_drivers::viture
