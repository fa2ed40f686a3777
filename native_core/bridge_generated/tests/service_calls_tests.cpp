// The native services called through the bridge's table as the UI calls them: handles made and
// released, stream ports fed, errors framed as Error replies. Platform facilities are the fakes.

#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "native_core/api/services/opaque_types.h"
#include "native_core/bridge/post.h"
#include "native_core/bridge/tests/inbox.h"
#include "native_core/bridge_generated/api_table.h"
#include "native_core/wire/tables.h"
#include "platform/fake/fake_desktop_windows.h"
#include "platform/fake/fake_gamepad_bus.h"
#include "platform/fake/fake_usb_devices.h"
#include "shared/common_kox/json/json.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/scoped_facility.h"
#include "shared/test_support/temp_folder.h"

namespace native_core::bridge_generated {
namespace {

namespace fs = std::filesystem;
namespace data = common_kox::data;
namespace services = api::services;
using api::models::ArDevice;
using bridge::Runs;
using bridge::testing::Inbox;
using ipc_messages::ClientMessage;
using ipc_messages::ServerMessage;
using wire::WireHandle;

constexpr char kSuccess = 0;
constexpr char kError = 1;
constexpr char kCloseStream = 2;

class ServiceCalls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { bridge::register_post_function(&Inbox::post); }

  template <class... A>
  std::string call(std::int32_t id, const A&... args) {
    wire::WireWriter w;
    (wire::encode(w, args), ...);
    wire::OwnedBuffer buffer = w.take();
    const std::int32_t length = buffer.length();
    const std::int32_t capacity = buffer.capacity();
    const auto port = Inbox::instance().new_port();
    bridge::dispatch_async(api_table(), id, port, buffer.release(), capacity, length);
    return Inbox::instance().next(port).value_or("<no reply>");
  }

  template <class T>
  static T payload(const std::string& reply) {
    EXPECT_EQ(reply.at(0), kSuccess) << reply;
    auto value = wire::from_bytes<T>(std::string_view(reply).substr(1));
    EXPECT_TRUE(value.has_value()) << value.error();
    return value.value_or(T{});
  }
  template <class T, class... A>
  T result(std::int32_t id, const A&... args) {
    return payload<T>(call(id, args...));
  }
  template <class... A>
  std::string error_text(std::int32_t id, const A&... args) {
    const std::string reply = call(id, args...);
    EXPECT_EQ(reply.at(0), kError) << reply;
    return wire::from_bytes<std::string>(std::string_view(reply).substr(1)).value_or("<bad>");
  }
  // A handle argument as the UI passes it: retained for the call, given back by the call.
  template <class T>
  static std::uint64_t lend(std::uint64_t id) {
    bridge::HandleTable<T>::global().retain(id);
    return id;
  }

  test_support::TempFolder temp_;
  const fs::path& folder_ = temp_.path();
};

// A renderer's end of the UI link.
int connect_renderer(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

std::string read_line(int fd) {
  std::string line;
  char c = 0;
  pollfd p{fd, POLLIN, 0};
  while (::poll(&p, 1, 3000) == 1 && ::recv(fd, &c, 1, 0) == 1 && c != '\n') line.push_back(c);
  return line;
}

TEST_F(ServiceCalls, the_ui_link_through_the_bridge) {
  test_support::ScopedEnv runtime("XDG_RUNTIME_DIR", folder_.string());
  const auto service = result<WireHandle>(19).id;
  EXPECT_EQ(error_text(21, lend<services::SocketService>(service)), "Client tx is not set");
  EXPECT_FALSE(result<bool>(18, lend<services::SocketService>(service)));

  const auto stream = Inbox::instance().new_port();
  EXPECT_EQ(call(17, lend<services::SocketService>(service), std::to_string(stream)),
            std::string(1, kSuccess));
  EXPECT_EQ(call(21, lend<services::SocketService>(service)), std::string(1, kSuccess));
  EXPECT_TRUE(result<bool>(18, lend<services::SocketService>(service)));

  const int renderer = connect_renderer((folder_ / "orvelxr.sock").string());
  ASSERT_GE(renderer, 0);
  EXPECT_EQ(payload<ClientMessage>(*Inbox::instance().next(stream)),
            ClientMessage(ipc_messages::client_message::Connected{}));
  const std::string line = "{\"AddDisplay\":[1280.0,720.0]}\n";
  ASSERT_EQ(::send(renderer, line.data(), line.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(line.size()));
  EXPECT_EQ(payload<ClientMessage>(*Inbox::instance().next(stream)),
            ClientMessage(ipc_messages::client_message::AddDisplay{1280.0f, 720.0f}));

  EXPECT_EQ(call(20, lend<services::SocketService>(service),
                 ServerMessage(ipc_messages::server_message::ShowPopup{"Hi"})),
            std::string(1, kSuccess));
  EXPECT_EQ(read_line(renderer), R"({"ShowPopup":"Hi"})");

  EXPECT_EQ(call(22, lend<services::SocketService>(service)), std::string(1, kSuccess));
  const auto shutdown = *Inbox::instance().next(stream);
  EXPECT_EQ(shutdown.at(0), kError);
  EXPECT_EQ(wire::from_bytes<std::string>(std::string_view(shutdown).substr(1)), "Server shutdown");
  EXPECT_EQ(payload<ClientMessage>(*Inbox::instance().next(stream)),
            ClientMessage(ipc_messages::client_message::Disconnected{}));
  EXPECT_EQ(error_text(20, lend<services::SocketService>(service),
                       ServerMessage(ipc_messages::server_message::Ping{})),
            "Sender is not available");
  // Releasing the UI's last handle ends the stream.
  bridge::HandleTable<services::SocketService>::global().release(service);
  EXPECT_EQ(Inbox::instance().next(stream), std::string(1, kCloseStream));
  ::close(renderer);
}

TEST_F(ServiceCalls, glasses_discovery_through_the_bridge) {
  auto usb = std::make_shared<platform::FakeUsbFacility>();
  test_support::ScopedFacility usb_scope{platform::set_usb_facility, usb};
  const auto service = result<WireHandle>(8).id;
  const auto stream = Inbox::instance().new_port();
  EXPECT_EQ(call(9, lend<services::GlassesService>(service), std::to_string(stream)),
            std::string(1, kSuccess));
  usb->plug(platform::fake_usb_device("DeviceId(Bus(1), Address(3))", 0x3318, 0x0424));
  const auto list = payload<std::vector<ArDevice>>(*Inbox::instance().next(stream));
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].name, "Xreal (#1060)");
  EXPECT_EQ(result<std::vector<ArDevice>>(5, lend<services::GlassesService>(service)), list);
  EXPECT_EQ(result<std::vector<api::models::UsbDevice>>(7, lend<services::GlassesService>(service))
                .size(),
            1u);
  bridge::HandleTable<services::GlassesService>::global().release(service);
  EXPECT_EQ(Inbox::instance().next(stream), std::string(1, kCloseStream));
}

TEST_F(ServiceCalls, the_virtual_pad_through_the_bridge) {
  auto bus = std::make_shared<platform::FakeGamepadBus>();
  test_support::ScopedFacility bus_scope{platform::set_gamepad_bus, bus};
  const auto pad = result<WireHandle>(27).id;
  const api::models::VigemXboxGamepadState state{0x1000, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(error_text(28, lend<services::VigemService>(pad), state),
            "ViGEm not connected; call connect_xbox360 first");
  EXPECT_EQ(call(24, lend<services::VigemService>(pad)), std::string(1, kSuccess));
  EXPECT_TRUE(result<bool>(26, lend<services::VigemService>(pad)));
  EXPECT_EQ(call(28, lend<services::VigemService>(pad), state), std::string(1, kSuccess));
  ASSERT_EQ(bus->pads().size(), 1u);
  EXPECT_EQ(bus->pads()[0].reports.size(), 1u);
  bridge::HandleTable<services::VigemService>::global().release(pad);
  EXPECT_FALSE(bus->pads()[0].plugged_in);  // releasing the service unplugs its pad
}

TEST_F(ServiceCalls, display_setups_through_the_bridge) {
  test_support::ScopedEnv config("XDG_CONFIG_HOME", folder_.string());
  data::RiRididDisplaySetup saved;
  data::ArDisplaySetupState state;
  state.rendering_window.name = "HDMI-1";
  saved.insert_setup("Work", {state, state});
  saved.insert_setup("Play", {state});
  fs::create_directories(folder_ / "orvel_xr" / "storage");
  std::ofstream(folder_ / "orvel_xr" / "storage" / "ar_space_display_setups.json")
      << common_kox::json::to_json(saved);

  const auto manager = result<WireHandle>(3).id;
  using Setups = std::map<std::string, std::vector<WireHandle>>;
  const auto setups = result<Setups>(1, lend<services::RiRididDisplaySetupManager>(manager));
  ASSERT_EQ(setups.size(), 2u);
  ASSERT_EQ(setups.at("Work").size(), 2u);
  // Each state came as a new handle, which the UI only releases.
  for (const auto& [name, handles] : setups) {
    for (const auto& h : handles) {
      EXPECT_TRUE(bridge::HandleTable<data::ArDisplaySetupState>::global().release(h.id));
    }
  }
  const auto windows = result<std::vector<data::RenderingWindow>>(
      2, lend<services::RiRididDisplaySetupManager>(manager), std::string("Work"));
  ASSERT_EQ(windows.size(), 2u);
  EXPECT_EQ(windows[0].name, "HDMI-1");
  EXPECT_EQ(call(4, lend<services::RiRididDisplaySetupManager>(manager), std::string("Work")),
            std::string(1, kSuccess));
  EXPECT_TRUE(result<std::vector<data::RenderingWindow>>(
                  2, lend<services::RiRididDisplaySetupManager>(manager), std::string("Work"))
                  .empty());
  bridge::HandleTable<services::RiRididDisplaySetupManager>::global().release(manager);
}

TEST_F(ServiceCalls, the_app_mover_through_the_bridge) {
  test_support::ScopedFacility windows{platform::set_desktop_windows,
                                       std::make_shared<platform::FakeDesktopWindows>()};
  test_support::ScopedEnv cache("XDG_CACHE_HOME", folder_.string());
  EXPECT_TRUE(result<std::vector<api::models::OpenWindowInfo>>(67).empty());
  EXPECT_EQ(result<std::uint32_t>(68, 0, 0, 1920, 1080), 0u);
  EXPECT_EQ(error_text(69, std::uint64_t{7}, 0, 0, 1920, 1080), "Failed to get window bounds");
  EXPECT_EQ(error_text(65, (folder_ / "missing").string(), 0, 0, 1920, 1080),
            "Failed to spawn process: No such file or directory");
}

TEST_F(ServiceCalls, capture_targets_through_the_bridge) {
  const auto service = result<WireHandle>(14).id;
  EXPECT_EQ(call(11, lend<services::ScapService>(service), std::uint32_t{5}),
            std::string(1, kSuccess));
  EXPECT_TRUE(result<bool>(12, lend<services::ScapService>(service)));
  EXPECT_TRUE(result<bool>(15, lend<services::ScapService>(service)));
  bridge::HandleTable<services::ScapService>::global().release(service);
}

}  // namespace
}  // namespace native_core::bridge_generated
