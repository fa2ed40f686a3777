#include "native_core/api/services/glasses_service.h"

#include <gtest/gtest.h>

#include "native_core/api/services/tests/service_test_support.h"
#include "platform/fake/fake_usb_devices.h"

namespace native_core::api::services {
namespace {

namespace kind = ar_driver_utils::ar_device;
using platform::fake_usb_device;

const auto kXrealAir = fake_usb_device("DeviceId(Bus(1), Address(4))", 0x3318, 0x0424);
const auto kViture = fake_usb_device("DeviceId(Bus(1), Address(7))", 0x35CA, 0x1201);
const auto kKeyboard = fake_usb_device("DeviceId(Bus(1), Address(2))", 0x046D, 0xC31C);

class GlassesServiceTest : public ::testing::Test {
 protected:
  std::shared_ptr<platform::FakeUsbFacility> usb_ = std::make_shared<platform::FakeUsbFacility>();
  GlassesService service_{usb_};
  testing::Recorder<std::vector<ArDevice>> ui_;
};

TEST_F(GlassesServiceTest, usb_glasses_are_named_after_their_kind_and_product) {
  usb_->set_devices({kKeyboard, kXrealAir, kViture});
  const auto devices = service_.get_connected_devices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_EQ(devices[0], (ArDevice{"DeviceId(Bus(1), Address(4))", "Xreal (#1060)", "Xreal", 0x3318,
                                  0x0424, kind::Xreal{}}));
  EXPECT_EQ(devices[1].name, "Viture (#4609)");
  EXPECT_EQ(devices[1].brand, "Viture");
  EXPECT_TRUE(devices[1].device_type.is<kind::Viture>());
}

TEST_F(GlassesServiceTest, pseudo_devices) {
  EXPECT_EQ(models::openxr_device(),
            (ArDevice{"openxr_id", "OpenXR Headset", "OpenXR", 0, 0, kind::OpenXR{}}));
  EXPECT_EQ(models::virtual_device(),
            (ArDevice{"virtual_id", "Virtual Device", "Virtual", 0, 0, kind::Virtual{}}));
  EXPECT_EQ(models::remote_device("10.0.0.2:4242", "This PC"),
            (ArDevice{"10.0.0.2:4242", "This PC", "Remote", 0, 0, kind::Remote{"10.0.0.2:4242"}}));
}

TEST_F(GlassesServiceTest, a_scan_replaces_the_list_and_a_failed_scan_keeps_it) {
  usb_->set_devices({kXrealAir});
  ASSERT_EQ(service_.get_connected_devices().size(), 1u);
  usb_->fail_listing("LIBUSB_ERROR_IO");
  EXPECT_EQ(service_.get_connected_devices().size(), 1u);
  EXPECT_TRUE(service_.list_usb_devices().empty());
  // A scan that works and finds no glasses is believed: the unplugged pair is gone.
  usb_->fail_listing(std::nullopt);
  usb_->set_devices({kKeyboard});
  EXPECT_TRUE(service_.get_connected_devices().empty());
  ASSERT_EQ(service_.list_usb_devices().size(), 1u);
  EXPECT_EQ(service_.list_usb_devices()[0].vendor_id, 0x046D);
}

TEST_F(GlassesServiceTest, hot_plug_sends_the_whole_list_after_each_change) {
  service_.set_listener(ui_.sink());
  usb_->plug(kXrealAir);
  usb_->plug(kKeyboard);  // not glasses: nothing is sent
  usb_->plug(kViture);
  usb_->emit({platform::UsbHotplugEvent::Kind::Connected, kXrealAir});  // already listed
  usb_->unplug(kKeyboard.id);                                           // not listed
  usb_->unplug(kXrealAir.id);

  const auto lists = ui_.items();
  ASSERT_EQ(lists.size(), 3u);
  ASSERT_EQ(lists[0].size(), 1u);
  EXPECT_EQ(lists[0][0].id, kXrealAir.id);
  ASSERT_EQ(lists[1].size(), 2u);
  EXPECT_EQ(lists[1][1].id, kViture.id);  // appended at the end
  ASSERT_EQ(lists[2].size(), 1u);
  EXPECT_EQ(lists[2][0].id, kViture.id);
  EXPECT_FALSE(ui_.closed());
}

TEST_F(GlassesServiceTest, the_end_of_the_watch_is_an_error_event_and_ends_the_stream) {
  service_.set_listener(ui_.sink());
  usb_->end_watches();
  EXPECT_EQ(ui_.errors(), std::vector<std::string>{"USB hotplug watcher stream ended."});
  EXPECT_TRUE(ui_.closed());
  usb_->plug(kXrealAir);
  EXPECT_TRUE(ui_.items().empty());
}

TEST_F(GlassesServiceTest, a_watch_that_cannot_start_ends_the_stream_without_items) {
  usb_->fail_watch("hot-plug events are not supported on this system");
  service_.set_listener(ui_.sink());
  EXPECT_TRUE(ui_.closed());
  EXPECT_TRUE(ui_.items().empty());
}

TEST_F(GlassesServiceTest, dropping_the_service_stops_its_watches) {
  {
    GlassesService service(usb_);
    service.set_listener(ui_.sink());
    EXPECT_EQ(usb_->running_watches(), 1u);
  }
  EXPECT_TRUE(ui_.closed());
  EXPECT_EQ(usb_->running_watches(), 0u);
}

TEST(GlassesServiceStatics, usb_devices_to_json_is_compact_in_field_order) {
  EXPECT_EQ(GlassesService::usb_devices_to_json({}), "[]");
  std::vector<UsbDevice> devices{
      {0x3318, 0x0424, "XREAL Air", "XREAL", "SN\"1", {{0, "HID"}, {3, ""}}},
      {1, 2, "", "", "", {}}};
  EXPECT_EQ(GlassesService::usb_devices_to_json(devices),
            R"([{"vendor_id":13080,"product_id":1060,"product_string":"XREAL Air",)"
            R"("manufacturer_string":"XREAL","serial_number":"SN\"1","interfaces":)"
            R"([{"interface_number":0,"interface_string":"HID"},)"
            R"({"interface_number":3,"interface_string":""}]},)"
            R"({"vendor_id":1,"product_id":2,"product_string":"","manufacturer_string":"",)"
            R"("serial_number":"","interfaces":[]}])");
}

TEST(GlassesServiceStatics, native_ultrawide_and_3dof_by_vendor_and_product) {
  struct Case {
    std::uint16_t product, vendor;
    bool expected;
  };
  const Case cases[] = {{0x0436, 0x3318, true},  {0x0436, 0x1234, false}, {0x1E74, 0x3318, true},
                        {0x0424, 0x3318, false}, {0x1201, 0x35CA, true},  {0x1211, 0x35CA, true},
                        {0x1101, 0x35CA, false}, {0x9999, 0x35CA, false}};
  for (const auto& c : cases) {
    EXPECT_EQ(GlassesService::has_native_ultrawide_and_3dof(c.product, c.vendor), c.expected)
        << std::hex << c.product << " " << c.vendor;
  }
}

}  // namespace
}  // namespace native_core::api::services
