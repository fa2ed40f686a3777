// The USB, gamepad and process facilities: their fakes, the parts of the Linux backends that run
// without devices, and starting programs.
#include <linux/input.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/desktop_windows.h"
#include "platform/fake/fake_usb_devices.h"
#include "platform/linux/libusb_devices.h"
#include "platform/linux/uinput_gamepad.h"
#include "platform/processes.h"

namespace platform {
namespace {

namespace button = xbox360_button;
using uinput::PadEvent;

TEST(Xbox360Layout, a_report_becomes_the_kernel_pads_events) {
  Xbox360Report report;
  report.buttons = button::kA | button::kY | button::kLeftShoulder | button::kGuide |
                   button::kDpadUp | button::kDpadRight;
  report.left_trigger = 255;
  report.thumb_lx = -32768;
  report.thumb_ly = 32767;  // up on the pad is down-negative for evdev
  report.thumb_ry = -32768;
  const auto events = uinput::xbox360_events(report);
  auto value = [&](std::uint16_t type, std::uint16_t code) {
    for (const auto& e : events) {
      if (e.type == type && e.code == code) return e.value;
    }
    ADD_FAILURE() << "no event " << type << ":" << code;
    return -99;
  };
  EXPECT_EQ(value(EV_KEY, BTN_A), 1);
  EXPECT_EQ(value(EV_KEY, BTN_B), 0);
  EXPECT_EQ(value(EV_KEY, BTN_Y), 1);
  EXPECT_EQ(value(EV_KEY, BTN_TL), 1);
  EXPECT_EQ(value(EV_KEY, BTN_MODE), 1);
  EXPECT_EQ(value(EV_KEY, BTN_START), 0);
  EXPECT_EQ(value(EV_ABS, ABS_Z), 255);
  EXPECT_EQ(value(EV_ABS, ABS_RZ), 0);
  EXPECT_EQ(value(EV_ABS, ABS_X), -32768);
  EXPECT_EQ(value(EV_ABS, ABS_Y), -32768);
  EXPECT_EQ(value(EV_ABS, ABS_RY), 32767);
  EXPECT_EQ(value(EV_ABS, ABS_HAT0X), 1);
  EXPECT_EQ(value(EV_ABS, ABS_HAT0Y), -1);
  // A neutral report releases everything and centres the sticks.
  for (const auto& e : uinput::xbox360_events({})) {
    const bool y_axis = e.type == EV_ABS && (e.code == ABS_Y || e.code == ABS_RY);
    EXPECT_EQ(e.value, y_axis ? -1 : 0) << e.code;  // evdev's centre of an inverted axis
  }
}

TEST(UinputBus, a_missing_device_node_is_bus_not_found) {
  auto bus = uinput::make_gamepad_bus("/nonexistent/uinput");
  auto connection = bus->connect();
  ASSERT_FALSE(connection);
  EXPECT_EQ(connection.error().kind, ErrorKind::NotFound);
  EXPECT_EQ(connection.error().text, "bus not found");
}

TEST(LibusbFacility, lists_the_devices_the_system_shows) {
  // Counted from the system, not from the facility: a listing that fails, or that finds devices
  // the system does not have or misses some, fails the test. Interfaces ("1-1:1.0") are no
  // devices.
  std::size_t shown = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/sys/bus/usb/devices", error)) {
    shown += entry.path().filename().string().find(':') == std::string::npos;
  }
  auto usb = libusb::make_usb_facility();
  auto devices = usb->devices();
  ASSERT_TRUE(devices) << devices.error().text;
  EXPECT_EQ(devices->size(), shown);
  std::set<std::string> ids;
  for (const auto& d : *devices) {
    EXPECT_FALSE(d.id.empty());
    EXPECT_TRUE(ids.insert(d.id).second) << "two devices named " << d.id;
  }
}

TEST(FakeUsb, watches_see_plugs_until_dropped) {
  auto usb = std::make_shared<FakeUsbFacility>();
  std::vector<std::string> seen;
  auto watch = usb->watch(
      {[&](const UsbHotplugEvent& e) {
         seen.push_back((e.kind == UsbHotplugEvent::Kind::Connected ? "+" : "-") + e.device.id);
       },
       {}});
  ASSERT_TRUE(watch);
  usb->plug(fake_usb_device("a", 1, 2));
  usb->unplug("a");
  watch->reset();
  usb->plug(fake_usb_device("b", 1, 2));
  EXPECT_EQ(seen, (std::vector<std::string>{"+a", "-a"}));
  EXPECT_EQ(usb->devices()->size(), 1u);
}

TEST(Processes, programs_start_with_an_argument_vector_in_their_folder) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("orvelxr-spawn-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  // Blanks, quotes and a semicolon reach the program as one argument, never a shell.
  auto started = spawn_detached(
      {"sh", "-c", "pwd > out.txt; printf '%s' \"$0\" >> out.txt", "a b'; touch injected"},
      folder.string());
  ASSERT_TRUE(started) << started.error().text;
  EXPECT_GT(*started, 0u);
  const auto out = folder / "out.txt";
  for (int i = 0; i < 200 && !std::filesystem::exists(out); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::ifstream in(out);
  std::string pwd, arg;
  std::getline(in, pwd);
  std::getline(in, arg);
  EXPECT_EQ(std::filesystem::path(pwd), std::filesystem::canonical(folder));
  EXPECT_EQ(arg, "a b'; touch injected");
  EXPECT_FALSE(std::filesystem::exists(folder / "injected"));
  std::filesystem::remove_all(folder);

  auto missing = spawn_detached({"/nonexistent/program"});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text, "No such file or directory");
}

TEST(Processes, the_executable_of_a_process) {
  EXPECT_EQ(process_executable(static_cast<std::uint32_t>(::getpid())),
            std::filesystem::canonical("/proc/self/exe").string());
  EXPECT_EQ(process_executable(0), std::nullopt);
}

}  // namespace
}  // namespace platform
