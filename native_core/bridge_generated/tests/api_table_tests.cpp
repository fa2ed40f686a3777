// The bridged API's table: its shape (ids, execution contexts), and the small functions of the
// shared records answered through it as the UI calls them.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <set>

#include "native_core/bridge/post.h"
#include "native_core/bridge/tests/inbox.h"
#include "native_core/bridge_generated/api_table.h"
#include "native_core/wire/tables.h"
#include "platform/fake/fake_monitors.h"
#include "platform/monitors.h"
#include "shared/test_support/scoped_facility.h"

namespace native_core::bridge_generated {
namespace {

using bridge::Runs;
using bridge::testing::Inbox;
using native_core::api::models::ArDevice;
namespace data = common_kox::data;

TEST(ApiTable, holds_84_functions_numbered_1_to_85_without_23) {
  const auto functions = api_table().functions();
  EXPECT_EQ(functions.size(), 84u);
  std::set<std::int32_t> ids;
  std::set<std::string_view> names;
  std::set<std::int32_t> sync;
  std::set<std::int32_t> runtime;
  for (const auto& f : functions) {
    ids.insert(f.id);
    names.insert(f.name);
    if (f.runs == Runs::Caller) sync.insert(f.id);
    if (f.runs == Runs::Runtime) runtime.insert(f.id);
  }
  EXPECT_EQ(ids.size(), 84u);
  EXPECT_EQ(names.size(), 84u);
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 85);
  EXPECT_FALSE(ids.contains(23));
  EXPECT_EQ(sync, (std::set<std::int32_t>{59, 60, 70, 72}));
  EXPECT_EQ(runtime, (std::set<std::int32_t>{20, 29, 30, 31, 32, 34, 35}));
  EXPECT_EQ(api_table().find(5)->name, "GlassesService_get_connected_devices");
  EXPECT_EQ(api_table().find(63)->name, "init_app");
  EXPECT_EQ(api_table().find(85)->name, "virtual_display_config_default");
}

class Calls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    bridge::register_post_function(&Inbox::post);
    facility = std::make_shared<platform::FakeMonitorFacility>(
        platform::FakeMonitorFacility::standard_monitors());
    scope.emplace(platform::set_monitor_facility, facility);
  }
  static void TearDownTestSuite() { scope.reset(); }

  // Calls `id` with the arguments and returns the reply's bytes.
  template <class... A>
  std::string call(std::int32_t id, const A&... args) {
    wire::WireWriter w;
    (wire::encode(w, args), ...);
    wire::OwnedBuffer buffer = w.take();
    buffer.shrink_to_fit();  // a buffer that ends with the data: short reads show as such
    const std::int32_t length = buffer.length();
    const std::int32_t capacity = buffer.capacity();
    if (api_table().find(id)->runs == Runs::Caller) {
      SyncReply reply = bridge::dispatch_sync(api_table(), id, buffer.release(), capacity, length);
      std::string bytes(reinterpret_cast<const char*>(reply.data), reply.length);
      bridge::free_sync_reply(reply);
      return bytes;
    }
    const auto port = Inbox::instance().new_port();
    bridge::dispatch_async(api_table(), id, port, buffer.release(), capacity, length);
    return Inbox::instance().next(port).value_or("<no reply>");
  }

  template <class T, class... A>
  T result(std::int32_t id, const A&... args) {
    const std::string reply = call(id, args...);
    EXPECT_EQ(reply.at(0), 0) << id << ": " << reply;
    auto value = wire::from_bytes<T>(std::string_view(reply).substr(1));
    EXPECT_TRUE(value.has_value()) << id << ": " << value.error();
    return value.value_or(T{});
  }

  std::string panic_text(const std::string& reply) {
    EXPECT_EQ(reply.at(0), 3);
    return wire::from_bytes<std::string>(std::string_view(reply).substr(1)).value_or("<bad>");
  }

  static inline std::shared_ptr<platform::FakeMonitorFacility> facility;
  static inline std::optional<test_support::ScopedFacility<platform::MonitorFacility>> scope;
};

TEST_F(Calls, text_forms_of_the_capture_settings) {
  EXPECT_EQ(result<std::uint32_t>(50, data::Fps::F75), 75u);
  EXPECT_EQ(result<std::uint32_t>(50, data::Fps::F120), 120u);
  EXPECT_EQ(result<std::optional<data::Fps>>(49, std::string("120")), data::Fps::F120);
  EXPECT_EQ(result<std::optional<data::Fps>>(49, std::string("F120")), std::nullopt);
  EXPECT_EQ(result<std::optional<data::Fps>>(49, std::string(" 60")), std::nullopt);
  EXPECT_EQ(result<std::string>(51, data::Fps::F30), "30");
  EXPECT_EQ(result<std::optional<data::Resolution>>(79, std::string("4320p")),
            data::Resolution::R4320p);
  EXPECT_EQ(result<std::optional<data::Resolution>>(79, std::string("Captured")),
            data::Resolution::Captured);
  EXPECT_EQ(result<std::optional<data::Resolution>>(79, std::string("captured")), std::nullopt);
  EXPECT_EQ(result<std::string>(80, data::Resolution::Captured), "Captured");
  EXPECT_EQ(result<data::Fps>(48), data::Fps::F60);
  EXPECT_EQ(result<data::Resolution>(78), data::Resolution::R1080p);
}

TEST_F(Calls, defaults_of_the_records) {
  EXPECT_EQ(result<data::RenderingWindow>(71), data::RenderingWindow{});
  EXPECT_EQ(result<data::RenderingWindow>(71).scale_factor, 0.0);
  EXPECT_EQ(result<data::RenderingWindowType>(76),
            data::RenderingWindowType(data::rendering_window_type::Display{0.0f, 60.0f, false}));
  EXPECT_EQ(result<data::RenderingWindowProperties>(74),
            (data::RenderingWindowProperties{true, data::Resolution::R1080p, data::Fps::F60}));
  EXPECT_EQ(result<data::ImmersiveAsset>(58), data::ImmersiveAsset{});
  EXPECT_EQ(result<data::CliArgs>(42), data::CliArgs{});
  EXPECT_EQ(call(84), std::string(13, '\0'));
  EXPECT_EQ(result<api::models::VirtualDisplayConfig>(85),
            (api::models::VirtualDisplayConfig{1920, 1080, 100, false, 60, "Virtual Display"}));
  EXPECT_EQ(result<api::models::ArDevice>(36), api::models::ArDevice{});
  EXPECT_TRUE(result<bool>(57));
  EXPECT_TRUE(result<bool>(77));
}

TEST_F(Calls, window_json_round_trips_and_bad_text_reads_as_none) {
  const std::string text = result<std::string>(72, data::RenderingWindow{});
  EXPECT_EQ(result<std::optional<data::RenderingWindow>>(70, text), data::RenderingWindow{});
  const std::string without_node =
      R"({"id":3,"name":"DP-1","friendly_name":"","x":0,"y":0,"width":10,"height":10,)"
      R"("scale_factor":1.0,"window_type":{"PickedTarget":{"is_window":true}},)"
      R"("properties":{"enabled":true,"capture_resolution":"R720p","capture_fps":"F30"}})";
  auto window = result<std::optional<data::RenderingWindow>>(70, without_node);
  ASSERT_TRUE(window.has_value());
  EXPECT_EQ(window->pipewire_node_id, std::nullopt);
  EXPECT_EQ(window->id, 3u);
  for (const char* bad : {"", "{}", "[1,2]"}) {
    EXPECT_EQ(result<std::optional<data::RenderingWindow>>(70, std::string(bad)), std::nullopt)
        << bad;
  }
  data::CliArgs args;
  args.fixed_row_column = std::pair(2, 3);
  auto stringified = result<std::optional<std::string>>(43, args);
  ASSERT_TRUE(stringified.has_value());
  EXPECT_NE(stringified->find(R"("fixed_row_column":[2,3])"), std::string::npos) << *stringified;
}

TEST_F(Calls, displays_are_found_through_the_monitor_facility) {
  auto windows = result<std::vector<data::RenderingWindow>>(47);
  ASSERT_EQ(windows.size(), 2u);
  const data::RenderingWindow& right = windows[1];
  EXPECT_TRUE(result<bool>(73, right, right.x + 5, right.y + 5));
  EXPECT_FALSE(result<bool>(73, windows[0], right.x + 5, right.y + 5));
  data::RenderingWindow zero;
  EXPECT_FALSE(result<bool>(73, zero, -50000, -50000)) << "no display there, whatever the id";
  EXPECT_EQ(result<data::DisplayFinder>(75, right), (data::DisplayFinder{right.id, right.name}));
  EXPECT_EQ(result<std::optional<data::RenderingWindow>>(45, std::uint32_t{1}), right);
  EXPECT_EQ(result<std::optional<data::RenderingWindow>>(46, std::pair(right.x, right.y)), right);

  wire::DisplayPositionMap positions{{right.id, {right.name, {-1920, 0}}}};
  EXPECT_TRUE(result<bool>(82, positions));
  ASSERT_EQ(facility->applied().size(), 1u);
  EXPECT_EQ(facility->applied()[0].at(right.name), std::pair(-1920, 0));
}

TEST_F(Calls, service_functions_answer_and_decode_their_arguments_first) {
  EXPECT_EQ(result<ArDevice>(37).id, "openxr_id");
  EXPECT_EQ(result<ArDevice>(38, std::string("10.0.0.2:4242"), std::string("Phone")).name, "Phone");
  EXPECT_FALSE(result<bool>(6, std::uint16_t{0x0432}, std::uint16_t{0x3318}));
  EXPECT_TRUE(result<bool>(6, std::uint16_t{0x0436}, std::uint16_t{0x3318}));
  // A bad buffer is a decode failure before the service is reached.
  EXPECT_EQ(panic_text(call(38, std::string("only one"))).rfind("failed to fill whole buffer", 0),
            0u);
}

}  // namespace
}  // namespace native_core::bridge_generated
