#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "glasses/glasses_drivers/glasses_opening.h"
#include "glasses/glasses_drivers/hid_manager.h"
#include "glasses/glasses_drivers/tests/test_support.h"

namespace {

using namespace glasses_drivers;
using ar_driver_utils::ArDeviceType;
using hidapi_wrapper::HidApiError;
namespace kind = ar_driver_utils::ar_device;

platform::UsbDeviceInfo usb_device(std::string id, std::uint16_t vendor_id,
                                   std::uint16_t product_id, std::string product) {
  auto device = platform::fake_usb_device(std::move(id), vendor_id, product_id);
  device.product = std::move(product);
  return device;
}

class Scan : public glasses_drivers::test_support::FakeHidTest {
 protected:
  std::vector<ConnectedGlasses> scan() {
    auto listed = hid_manager::list_hid_glasses().wait();
    EXPECT_TRUE(listed);
    return listed ? *listed : std::vector<ConnectedGlasses>{};
  }
};

TEST_F(Scan, classifies_every_listed_vendor_and_product_id) {
  struct Id {
    std::uint16_t vendor_id;
    std::uint16_t product_id;
    ArDeviceType expected;
  };
  std::vector<Id> ids;
  for (std::uint16_t p : {0x0423, 0x0424, 0x0425, 0x0426, 0x0427, 0x0428, 0x0431, 0x0432, 0x043F,
                          0x0440, 0x0441, 0x0442}) {
    ids.push_back({0x3318, p, kind::Xreal{}});
  }
  for (std::uint16_t p : {0x0435, 0x0436, 0x0437, 0x0438, 0x0439, 0x043A, 0x043D, 0x043E, 0x0443,
                          0x0444, 0x1D9C, 0x1D9D, 0x1E74}) {
    ids.push_back({0x3318, p, kind::XrealOne{}});
  }
  ids.push_back({0x0B05, 0x0436, kind::XrealOne{}});
  ids.push_back({0x0486, 0x573C, kind::Nreal{}});
  ids.push_back({0x05A9, 0x0680, kind::Nreal{}});
  for (std::uint16_t p : {0x573C, 0x0680, 0xAF50, 0x0001})
    ids.push_back({0x04D2, p, kind::Rokid{}});
  ids.push_back({0x1BBB, 0xAF50, kind::RayNeo{}});
  ids.push_back({0x3941, 0xAF50, kind::RayNeo{}});
  for (std::uint16_t p : {0x1011, 0x1013, 0x1017, 0x1015, 0x101B, 0x1019, 0x101D, 0x1301, 0x1131,
                          0x1121, 0x1141, 0x1151, 0x1101, 0x1104, 0x1201, 0x1211, 0x1221}) {
    ids.push_back({0x35CA, p, kind::Viture{}});
  }
  for (std::uint16_t p : {0x5750, 0x8001, 0x8002, 0x8003, 0x8004, 0x8005}) {
    ids.push_back({0x0483, p, kind::InAir{}});
  }
  for (const auto& id : ids) add(id.vendor_id, id.product_id);
  // Not glasses: a keyboard, unknown products of glasses vendors.
  add(0x046D, 0xC31C);
  add(0x35CA, 0x1012);
  add(0x0483, 0x8006);
  add(0x1BBB, 0x1234);

  const auto found = scan();
  ASSERT_EQ(found.size(), ids.size());
  for (std::size_t i = 0; i < ids.size(); ++i) {
    EXPECT_EQ(found[i].vendor_id, ids[i].vendor_id);
    EXPECT_EQ(found[i].product_id, ids[i].product_id);
    EXPECT_EQ(found[i].device_type, ids[i].expected)
        << std::hex << ids[i].vendor_id << ":" << ids[i].product_id;
  }
}

TEST_F(Scan, interfaces_of_one_device_give_one_entry_with_the_first_texts) {
  backend_->add_device([] {
    auto i = hidapi_wrapper::fake::device_info(0x3318, 0x0424, 3, "/dev/hidraw0", "Air");
    i.manufacturer_string = "XREAL";
    return i;
  }());
  add(0x3318, 0x0424, 4, "Air (MCU)");
  add(0x046D, 0xC31C, 0, "Keyboard");
  add(0x04D2, 0x0680, 0);

  const auto found = scan();
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0], (ConnectedGlasses{"Air", "XREAL", kind::Xreal{}, 0x0424, 0x3318}));
  EXPECT_EQ(found[1], (ConnectedGlasses{"Unknown", "Unknown", kind::Rokid{}, 0x0680, 0x04D2}));
}

TEST_F(Scan, glasses_plugged_in_later_are_found_by_the_next_scan) {
  EXPECT_TRUE(scan().empty());
  add(0x1BBB, 0xAF50);
  EXPECT_EQ(scan().size(), 1u);
}

TEST_F(Scan, viture_in_the_hid_list_skips_the_usb_pass) {
  glasses_drivers::test_support::LogCapture log({"glasses_drivers::hid_manager"});
  add(0x35CA, 0x1101);
  usb_->plug(usb_device("1-2", 0x35CA, 0x1201, "Beast"));
  const auto found = scan();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].product_id, 0x1101);
  EXPECT_TRUE(log.lines_by_logger().empty());
}

TEST_F(Scan, viture_only_on_usb_is_found_by_the_usb_pass) {
  glasses_drivers::test_support::LogCapture log({"glasses_drivers::hid_manager"});
  add(0x3318, 0x0424);
  usb_->plug(usb_device("1-1", 0x3318, 0x0424, "Air"));
  usb_->plug(usb_device("1-2", 0x35CA, 0x1201, "Beast"));
  usb_->plug(usb_device("1-3", 0x35CA, 0x1201, "Beast"));  // not de-duplicated
  usb_->plug(usb_device("1-4", 0x35CA, 0x1012, "Unknown product"));
  const auto found = scan();
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[1], (ConnectedGlasses{"Beast", "Unknown", kind::Viture{}, 0x1201, 0x35CA}));
  EXPECT_EQ(found[2], found[1]);
  EXPECT_EQ(
      log.lines_by_logger(),
      std::vector<std::string>{"glasses_drivers::hid_manager|debug|Viture found in usb devices"});
}

TEST_F(Scan, a_failing_usb_listing_leaves_the_hid_entries) {
  add(0x3318, 0x0424);
  usb_->fail_listing("no USB");
  EXPECT_EQ(scan().size(), 1u);
}

TEST_F(Scan, product_ids_of_a_vendor_once_each_in_order) {
  add(0x35CA, 0x1301, 0);
  add(0x35CA, 0x1301, 1);
  add(0x3318, 0x0424, 0);
  add(0x35CA, 0x1101, 0);
  add(0x35CA, 0x1301, 2);
  EXPECT_EQ(hid_manager::product_ids_for_vendor(0x35CA).wait(),
            (std::vector<std::uint16_t>{0x1301, 0x1101}));
  EXPECT_EQ(hid_manager::product_ids_for_vendor(0x0483).wait(), std::vector<std::uint16_t>{});
}

TEST_F(Scan, open_interface_skips_interfaces_that_fail_to_open) {
  glasses_drivers::test_support::LogCapture log({"glasses_drivers::hid_manager"});
  auto broken = add(0x35CA, 0x1011, 1);
  broken->fail_open();
  add(0x35CA, 0x1011, 0);
  auto working = add(0x35CA, 0x1301, 1);  // the product id is not looked at

  auto opened = hid_manager::open_interface(0x35CA, 1).wait();
  ASSERT_TRUE(opened);
  EXPECT_EQ(working->open_handles(), 1);
  EXPECT_EQ(log.lines_by_logger(),
            std::vector<std::string>{"glasses_drivers::hid_manager|debug|open_interface: found "
                                     "vid=0x35ca interface=1 but open_device failed: Failed to "
                                     "open HID device"});

  EXPECT_EQ(hid_manager::open_interface(0x35CA, 5).wait().error().display(), "Glasses not found");
}

TEST(ScanWithoutHid, unavailable_backend) {
  hidapi_wrapper::ScopedHidBackend unavailable{
      tl::unexpected(HidApiError::of(HidApiError::Kind::InitializationError))};
  EXPECT_EQ(hid_manager::list_hid_glasses().wait().error().display(),
            "Failed to initialize HID API");
  EXPECT_EQ(hid_manager::open_interface(0x35CA, 0).wait().error().display(),
            "Failed to initialize HID API");
  EXPECT_EQ(hid_manager::product_ids_for_vendor(0x35CA).wait(), std::nullopt);
  EXPECT_TRUE(list_connected_glasses().wait().empty());
}

TEST_F(Scan, list_connected_glasses_gives_the_scan) {
  add(0x1BBB, 0xAF50, 0, "RayNeo Air 3");
  const auto found = list_connected_glasses().wait();
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].product, "RayNeo Air 3");
  EXPECT_EQ(found[0].device_type, ArDeviceType(kind::RayNeo{}));
}

}  // namespace
