// The USB page's logic over a scripted device source: ids, card texts, loading and its failure,
// and the report saved with its keys in order.
#include "app/features/settings/usb_devices_controller.h"

#include <QFile>
#include <QUrl>

#include <gtest/gtest.h>
#include <QCoro/QCoroTimer>
#include <nlohmann/json.hpp>

#include "app/core/dialogs/presenters.h"
#include "app/core/l10n/s.h"
#include "app/features/settings/usb_devices.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/temp_folder.h"

namespace app::features::settings {
namespace {

using services::native::NativeError;
using services::native::NativeErrorKind;
using services::native::NativeResult;
using services::native::UsbDevice;

bool settled(const std::function<bool()>& ready) {
  return test_support::eventually([&] {
    QCoreApplication::processEvents();
    return ready();
  });
}

UsbDevice logitech() {
  return {1133, 50475, "USB Receiver", "Logitech", "", {{0, "Keyboard"}, {2, ""}}};
}

TEST(UsbIds, are_upper_case_hex_with_at_least_four_digits) {
  const std::vector<std::pair<std::uint32_t, const char*>> cases{
      {1133, "0x046D"}, {50475, "0xC52B"}, {0, "0x0000"}, {0xFFFF, "0xFFFF"}, {0x12345, "0x12345"}};
  for (const auto& [id, text] : cases) EXPECT_EQ(formatId(id), text);
}

TEST(UsbCard, shows_dashes_and_the_unknown_name_for_missing_strings) {
  core::l10n::S::instance().preheat(QString("en"));
  const QVariantMap known = usbDeviceCard(logitech());
  EXPECT_EQ(known["title"], "USB Receiver");
  EXPECT_EQ(known["subtitle"], QString::fromUtf8("0x046D:0xC52B \u00B7 Logitech"));
  EXPECT_EQ(known["serial"], QString::fromUtf8("\u2014"));
  const QVariantList interfaces = known["interfaces"].toList();
  ASSERT_EQ(interfaces.size(), 2);
  EXPECT_EQ(interfaces[0].toMap()["label"], "Interface 0");
  EXPECT_EQ(interfaces[0].toMap()["value"], "Keyboard");
  EXPECT_EQ(interfaces[1].toMap()["label"], "Interface 2");
  EXPECT_EQ(interfaces[1].toMap()["value"], QString::fromUtf8("\u2014"));

  const QVariantMap bare = usbDeviceCard(UsbDevice{0x3318, 0x0424, "", "", "", {}});
  EXPECT_EQ(bare["title"], "Unknown device");
  EXPECT_EQ(bare["subtitle"], QString::fromUtf8("0x3318:0x0424 \u00B7 \u2014"));
  EXPECT_EQ(bare["manufacturer"], QString::fromUtf8("\u2014"));
  EXPECT_TRUE(bare["interfaces"].toList().isEmpty());
}

TEST(UsbReport, is_indented_by_two_spaces_with_its_keys_in_order) {
  const auto text =
      reindentJson(R"([{"vendor_id":1133,"product_id":50475,"product_string":"USB Receiver",)"
                   R"("manufacturer_string":"Logitech","serial_number":"","interfaces":)"
                   R"([{"interface_number":0,"interface_string":"Keyboard"}]}])");
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, R"([
  {
    "vendor_id": 1133,
    "product_id": 50475,
    "product_string": "USB Receiver",
    "manufacturer_string": "Logitech",
    "serial_number": "",
    "interfaces": [
      {
        "interface_number": 0,
        "interface_string": "Keyboard"
      }
    ]
  }
])");
  EXPECT_EQ(reindentJson("[]"), std::string("[]"));
  EXPECT_FALSE(reindentJson("[{").has_value());
}

class DetectUsbTest : public ::testing::Test {
 protected:
  DetectUsbTest() {
    core::l10n::S::instance().preheat(QString("en"));
    core::dialogs::Presenters::shared().setHost(&window);
    source.list = [this]() -> QCoro::Task<NativeResult<std::vector<UsbDevice>>> {
      ++lists;
      co_await QCoro::sleepFor(std::chrono::milliseconds(5));
      ++answered;
      if (failure) co_return tl::unexpected(*failure);
      co_return devices;
    };
    source.toJson = [this](std::vector<UsbDevice> list) -> QCoro::Task<NativeResult<std::string>> {
      shared.push_back(list);
      nlohmann::ordered_json out = nlohmann::ordered_json::array();
      for (const auto& d : list) {
        out.push_back({{"vendor_id", d.vendor_id},
                       {"product_id", d.product_id},
                       {"product_string", d.product_string}});
      }
      co_return out.dump();
    };
  }
  ~DetectUsbTest() override {
    auto& ui = core::dialogs::Presenters::shared();
    while (ui.messages()->showing()) ui.messages()->dismiss();
    ui.setHost(nullptr);
  }

  QObject window;
  UsbDeviceSource source;
  std::vector<UsbDevice> devices{logitech()};
  std::optional<NativeError> failure;
  int lists = 0;
  int answered = 0;
  std::vector<std::vector<UsbDevice>> shared;
  test_support::TempFolder folder;
};

TEST_F(DetectUsbTest, loads_at_once_and_keeps_the_previous_list_when_a_refresh_fails) {
  DetectUsbController controller(source);
  EXPECT_TRUE(controller.isLoading());
  EXPECT_TRUE(controller.devices().isEmpty());
  ASSERT_TRUE(settled([&] { return !controller.isLoading(); }));
  ASSERT_EQ(controller.devices().size(), 1);
  EXPECT_EQ(controller.devices()[0].toMap()["title"], "USB Receiver");

  failure = NativeError{NativeErrorKind::Call, "hidapi is not initialised"};
  controller.loadUsbDevices();
  EXPECT_TRUE(controller.isLoading());
  ASSERT_TRUE(settled([&] { return !controller.isLoading(); }));
  EXPECT_EQ(lists, 2);
  EXPECT_EQ(controller.devices().size(), 1) << "the previous list stays";
  auto* messages = core::dialogs::Presenters::shared().messages();
  ASSERT_TRUE(messages->showing());
  EXPECT_TRUE(messages->currentText().startsWith("Failed to list USB devices: "));
  EXPECT_TRUE(messages->currentText().contains("hidapi is not initialised"));
}

TEST_F(DetectUsbTest, a_page_closed_during_the_load_is_left_alone) {
  auto controller = std::make_unique<DetectUsbController>(source);
  controller.reset();
  // The answer arrives with nobody to take it.
  ASSERT_TRUE(settled([&] { return answered == 1; }));
  QCoreApplication::processEvents();
  EXPECT_EQ(lists, 1);
}

TEST_F(DetectUsbTest, shares_one_device_or_the_whole_list_as_the_saved_report) {
  devices.push_back(UsbDevice{0x3318, 0x0424, "", "", "", {}});
  DetectUsbController controller(source);
  ASSERT_TRUE(settled([&] { return !controller.isLoading(); }));
  EXPECT_TRUE(controller.shareTarget().toLocalFile().endsWith("/orvelxr_usb_devices.json"));

  int ready = 0;
  QObject::connect(&controller, &DetectUsbController::shareReady, [&] { ++ready; });
  controller.shareJson(1);
  ASSERT_TRUE(settled([&] { return ready == 1; }));
  const QString file = QString::fromStdString((folder.path() / "report.json").string());
  ASSERT_TRUE(controller.saveShared(QUrl::fromLocalFile(file)));
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll().toStdString(), R"([
  {
    "vendor_id": 13080,
    "product_id": 1060,
    "product_string": ""
  }
])");
  controller.shareJson(-1);
  ASSERT_TRUE(settled([&] { return ready == 2; }));
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[1].size(), 2u);
  EXPECT_FALSE(controller.saveShared(QUrl::fromLocalFile(
      QString::fromStdString((folder.path() / "missing" / "report.json").string()))));
}

TEST_F(DetectUsbTest, an_empty_list_shares_an_empty_array) {
  devices.clear();
  DetectUsbController controller(source);
  ASSERT_TRUE(settled([&] { return !controller.isLoading(); }));
  int ready = 0;
  QObject::connect(&controller, &DetectUsbController::shareReady, [&] { ++ready; });
  controller.shareJson();
  ASSERT_TRUE(settled([&] { return ready == 1; }));
  const QString file = QString::fromStdString((folder.path() / "empty.json").string());
  ASSERT_TRUE(controller.saveShared(QUrl::fromLocalFile(file)));
  QFile saved(file);
  ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
  EXPECT_EQ(saved.readAll(), "[]");
}

}  // namespace
}  // namespace app::features::settings
