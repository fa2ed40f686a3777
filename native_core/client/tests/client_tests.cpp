// libnative_core.so called as the UI calls it: loaded with dlopen, arguments in native buffers,
// replies on receive ports, handles retained and released through the exports.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "native_core/client/bridge_client.h"
#include "native_core/wire/handle.h"
#include "native_core/wire/tables.h"
#include "shared/test_support/eventually.h"

namespace native_core::client {
namespace {

using namespace std::chrono_literals;
namespace data = common_kox::data;
namespace adu = ar_driver_utils;
namespace models = native_core::api::models;

// Function ids of the bridged API.
enum Id : std::int32_t {
  kGlassesServiceNew = 8,
  kSocketClientMessages = 17,
  kVirtualDisplayAdd = 29,
  kVirtualDisplayCheckDriver = 30,
  kVirtualDisplayIds = 31,
  kVirtualDisplayIsSupported = 32,
  kVirtualDisplayNew = 33,
  kVirtualDisplayRemoveAll = 34,
  kArDeviceTypeToJson = 39,
  kCliArgsStringify = 43,
  kGetRenderingWindows = 47,
  kFpsToInt = 50,
  kKnownMonitorNames = 53,
  kGetRecordTarget = 55,
  kImmersiveAssetFromJson = 59,
  kImuFilterFromJson = 61,
  kInitApp = 63,
  kRenderingWindowDecode = 70,
  kRenderingWindowEncode = 72,
  kResolutionFromString = 79,
  kStoredFilePath = 83,
  kVigemDefault = 84,
};

class Bridge : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static const std::filesystem::path home =
        std::filesystem::temp_directory_path() / fmt::format("native_core_client_{}", getpid());
    std::filesystem::create_directories(home);
    setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    setenv("ORVELXR_PLATFORM", "fake", 1);
  }

  void SetUp() override {
    auto opened = BridgeClient::open(ORVELXR_NATIVE_CORE_LIBRARY);
    ASSERT_TRUE(opened.has_value()) << opened.error();
    client = std::move(*opened);
    auto init = client->call(kInitApp, client->args());
    ASSERT_TRUE(init.has_value());
    ASSERT_TRUE(init->is_unit_success()) << init->describe();
  }

  Message call(std::int32_t id, CallArgs args) {
    auto reply = client->call(id, std::move(args));
    EXPECT_TRUE(reply.has_value()) << reply.error();
    return std::move(reply.value());
  }
  Message call(std::int32_t id) { return call(id, client->args()); }

  std::uint64_t new_virtual_display() {
    auto handle = call(kVirtualDisplayNew).value<wire::WireHandle>();
    EXPECT_TRUE(handle.has_value());
    EXPECT_GT(handle->size_hint, 0);
    return handle->id;
  }

  std::unique_ptr<BridgeClient> client;
};

TEST_F(Bridge, the_content_hash_is_the_agreed_constant) {
  EXPECT_EQ(client->exports().content_hash(), static_cast<std::int32_t>(0xECB66746));
  EXPECT_EQ(client->exports().content_hash(), -323590330);
}

TEST_F(Bridge, a_client_built_for_another_api_does_not_start_the_bridge) {
  auto refused = BridgeClient::open(ORVELXR_NATIVE_CORE_LIBRARY, 0x1234);
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().find("content hash -323590330 instead of 4660"), std::string::npos)
      << refused.error();
  EXPECT_FALSE(BridgeClient::open("/nonexistent/libnative_core.so").has_value());
}

TEST_F(Bridge, a_ui_table_of_another_major_version_is_refused) {
  const BridgeUiApiEntry none[] = {{nullptr, nullptr}};
  const BridgeUiApi old_table{ORVELXR_BRIDGE_UI_API_MAJOR + 1, 0, none};
  EXPECT_EQ(client->exports().init_ui_api(&old_table), -1);
  EXPECT_EQ(client->exports().init_ui_api(nullptr), -1);
  const BridgeUiApi table{ORVELXR_BRIDGE_UI_API_MAJOR, 3, none};
  EXPECT_EQ(client->exports().init_ui_api(&table), 0);
}

TEST_F(Bridge, synchronous_calls_answer_on_the_calling_thread) {
  Message bad =
      client->call_sync(kImmersiveAssetFromJson, std::move(client->args().add(std::string("{"))));
  EXPECT_EQ(bad.action(), ReplyAction::Error);
  EXPECT_EQ(bad.text().rfind("EOF while parsing", 0), 0u) << bad.text();

  Message missing = client->call_sync(
      kImmersiveAssetFromJson,
      std::move(client->args().add(std::string(R"({"name":"sky","translation":[1,2,3]})"))));
  EXPECT_EQ(missing.text(), "missing field `path` at line 1 column 36");

  Message good = client->call_sync(
      kImmersiveAssetFromJson, std::move(client->args().add(std::string(R"(["sky","/a.exr"])"))));
  EXPECT_EQ(good.value<data::ImmersiveAsset>(), (data::ImmersiveAsset{"sky", "/a.exr"}));

  Message encoded = client->call_sync(kRenderingWindowEncode,
                                      std::move(client->args().add(data::RenderingWindow{})));
  EXPECT_EQ(encoded.value<std::string>(),
            R"({"id":0,"name":"","friendly_name":"","x":0,"y":0,"width":0,"height":0,)"
            R"("scale_factor":0.0,"window_type":{"Display":{"rotation":0.0,"refresh_rate":60.0,)"
            R"("is_primary":false}},"properties":{"enabled":true,"capture_resolution":"R1080p",)"
            R"("capture_fps":"F60"},"pipewire_node_id":null})");

  data::RenderingWindow not_finite;
  not_finite.scale_factor = std::nan("");
  Message refused =
      client->call_sync(kRenderingWindowEncode, std::move(client->args().add(not_finite)));
  EXPECT_EQ(refused.action(), ReplyAction::Panic) << "a text that would not read back is refused";

  for (const char* text :
       {"", "{}", R"({"id":0,"name":"","friendly_name":"","x":0,"y":0,"width":-1})"}) {
    Message none =
        client->call_sync(kRenderingWindowDecode, std::move(client->args().add(std::string(text))));
    EXPECT_EQ(none.value<std::optional<data::RenderingWindow>>().value(),
              std::optional<data::RenderingWindow>())
        << text;
  }
}

TEST_F(Bridge, asynchronous_calls_reply_on_their_port) {
  EXPECT_EQ(call(kFpsToInt, std::move(client->args().add(data::Fps::F75))).value<std::uint32_t>(),
            75u);
  EXPECT_EQ(call(kResolutionFromString, std::move(client->args().add(std::string("captured"))))
                .value<std::optional<data::Resolution>>()
                .value(),
            std::optional<data::Resolution>());
  EXPECT_EQ(call(kArDeviceTypeToJson,
                 std::move(client->args().add(adu::ArDeviceType(adu::ar_device::Xreal{}))))
                .value<std::string>(),
            "\"Xreal\"");
  EXPECT_EQ(
      call(kCliArgsStringify, std::move(client->args().add(data::CliArgs{})))
          .value<std::optional<std::string>>()
          .value(),
      std::optional<std::string>(R"({"monitor":null,"ar_device":null,"fixed_row_column":null,)"
                                 R"("initial_rendering_monitors":[],"ar_space_display_setup":null,)"
                                 R"("immersive_assets":[],"use_native_3dof":false})"));
  auto names = call(kKnownMonitorNames).value<std::vector<std::string>>();
  ASSERT_TRUE(names.has_value());
  EXPECT_EQ(names->size(), 28u);
  EXPECT_EQ(call(kGetRecordTarget).value<std::vector<models::RecordTarget>>()->size(), 0u);
  EXPECT_EQ(call(kVigemDefault).bytes(), std::string(13, '\0'));
  auto windows = call(kGetRenderingWindows).value<std::vector<data::RenderingWindow>>();
  ASSERT_TRUE(windows.has_value());
  EXPECT_EQ(windows->size(), 2u) << "the fake platform's two displays";
}

TEST_F(Bridge, failures_of_the_call_are_panic_replies_and_never_end_the_process) {
  Message parse =
      call(kImuFilterFromJson, std::move(client->args().add(std::string("\"Madgwick\""))));
  EXPECT_EQ(parse.action(), ReplyAction::Panic);
  EXPECT_EQ(parse.text(),
            "called `Result::unwrap()` on an `Err` value: invalid type: unit variant, expected "
            "struct variant at line 1 column 10");

  EXPECT_EQ(call(kStoredFilePath, std::move(client->args().add(std::string("../a/b")))).action(),
            ReplyAction::Panic);

  for (std::int32_t id : {23, 86, -5, 59}) {
    Message unknown = call(id);
    EXPECT_EQ(unknown.action(), ReplyAction::Panic) << id;
    EXPECT_EQ(unknown.text(), fmt::format("no asynchronous bridged function has the id {}", id));
  }
  Message sync_unknown =
      client->call_sync(kFpsToInt, std::move(client->args().add(data::Fps::F30)));
  EXPECT_EQ(sync_unknown.text(), "no synchronous bridged function has the id 50");

  // Reads stay inside the native buffer (8 bytes at least); the end check catches the rest.
  EXPECT_EQ(call(kFpsToInt, std::move(client->args().add_raw(std::string("\x01\x00", 2)))).text(),
            "assertion `left == right` failed: left: 2, right: 4");
  Message short_args =
      call(kStoredFilePath, std::move(client->args().add(std::int32_t{100}).add_raw("ab")));
  EXPECT_EQ(short_args.action(), ReplyAction::Panic);
  EXPECT_EQ(short_args.text().rfind("failed to fill whole buffer", 0), 0u) << short_args.text();

  EXPECT_EQ(call(kGlassesServiceNew).action(), ReplyAction::Success);
  Message no_service = call(kSocketClientMessages,
                            std::move(client->args().add(std::uint64_t{1}).add(std::string("5"))));
  EXPECT_EQ(no_service.text(), "no live SocketService has the handle 1");

  // Unknown handles given to the exports change nothing.
  client->retain("GlassesService", 77);
  client->release("VirtualDisplay", 123456);
  EXPECT_EQ(call(kFpsToInt, std::move(client->args().add(data::Fps::F120))).value<std::uint32_t>(),
            120u);
}

TEST_F(Bridge, virtual_display_calls_in_a_fake_process_reach_its_fake_driver) {
  const std::uint64_t display = new_virtual_display();
  EXPECT_EQ(new_virtual_display(), display + 1) << "handles of a type count up by one";
  auto with_handle = [&](std::int32_t id) {
    client->retain("VirtualDisplay", display);
    return call(id, std::move(client->args().add(display)));
  };
  EXPECT_EQ(with_handle(kVirtualDisplayIsSupported).value<bool>(), true);
  EXPECT_EQ(with_handle(kVirtualDisplayCheckDriver).value<bool>(), true);
  client->retain("VirtualDisplay", display);
  auto added = call(kVirtualDisplayAdd,
                    std::move(client->args().add(display).add(models::VirtualDisplayConfig{})))
                   .value<std::optional<models::VirtualDisplayResult>>();
  ASSERT_TRUE(added.has_value() && added->has_value());
  EXPECT_EQ(with_handle(kVirtualDisplayIds).value<std::vector<std::uint32_t>>(),
            std::vector<std::uint32_t>{(*added)->monitor_id});
  Message removed = with_handle(kVirtualDisplayRemoveAll);
  EXPECT_EQ(removed.action(), ReplyAction::Success) << removed.text();
  EXPECT_EQ(with_handle(kVirtualDisplayIds).value<std::vector<std::uint32_t>>(),
            std::vector<std::uint32_t>{});
  client->release("VirtualDisplay", display);
}

TEST_F(Bridge, handles_retained_and_released_from_several_threads_stay_counted) {
  const std::uint64_t display = new_virtual_display();
  std::vector<std::thread> threads;
  std::atomic<int> successes{0};
  for (int t = 0; t < 6; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 40; ++i) {
        client->retain("VirtualDisplay", display);
        client->retain("VirtualDisplay", display);  // this one travels with the call
        auto reply =
            client->call(kVirtualDisplayIsSupported, std::move(client->args().add(display)));
        if (reply && reply->value<bool>() == true) ++successes;
        client->release("VirtualDisplay", display);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(successes.load(), 240);
  client->release("VirtualDisplay", display);  // the count of the UI's object
  Message dead = call(kVirtualDisplayIsSupported, std::move(client->args().add(display)));
  EXPECT_EQ(dead.action(), ReplyAction::Panic);
  EXPECT_EQ(dead.text(), fmt::format("no live VirtualDisplay has the handle {}", display));
}

TEST_F(Bridge, after_the_ui_shuts_down_late_replies_are_dropped) {
  ReceivePort port;
  client->shut_down();
  client->dispatch(kFpsToInt, std::move(client->args().add(data::Fps::F30)), port);
  EXPECT_FALSE(port.receive(200ms).has_value());
}

TEST_F(Bridge, a_closed_port_refuses_its_reply) {
  std::optional<ReceivePort> port(std::in_place);
  const std::int64_t number = port->number();
  port.reset();
  ReceivePort other;
  EXPECT_NE(other.number(), number);
  const BridgePostedMessage message{nullptr, 0, nullptr, nullptr};
  EXPECT_FALSE(post_to_port(number, &message));
}

TEST_F(Bridge, a_port_with_a_handler_gets_each_message_on_the_posting_thread_in_order) {
  std::mutex mutex;
  std::vector<std::uint32_t> values;
  std::vector<std::thread::id> threads;
  ReceivePort port([&](Message message) {
    std::lock_guard lock(mutex);
    values.push_back(message.value<std::uint32_t>().value_or(0));
    threads.push_back(std::this_thread::get_id());
  });
  // One call at a time, so the order of the replies is the order of the calls.
  for (auto fps : {data::Fps::F30, data::Fps::F60, data::Fps::F90}) {
    const std::size_t before = values.size();
    client->dispatch(kFpsToInt, std::move(client->args().add(fps)), port);
    ASSERT_TRUE(test_support::eventually([&] {
      std::lock_guard lock(mutex);
      return values.size() == before + 1;
    }));
  }
  std::lock_guard lock(mutex);
  EXPECT_EQ(values, (std::vector<std::uint32_t>{30, 60, 90}));
  for (auto id : threads) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_FALSE(const_cast<ReceivePort&>(port).receive(10ms).has_value()) << "nothing queued";
}

}  // namespace
}  // namespace native_core::client
