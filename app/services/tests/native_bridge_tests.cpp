// The app's bridge to the real libnative_core.so: where the library is looked for, the version
// check, calls before initialisation, handle counts, panics, errors and streams.

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoro/QCoroTask>

#include "app/services/native/native_core_lib.h"
#include "app/services/native/native_reply.h"
#include "app/services/native/testing/native_test_records.h"
#include "app/services/tests/service_test_support.h"
#include "shared/common_kox/storage_manager.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace app::services::native {
namespace {

namespace fs = std::filesystem;
namespace ipc = ipc_messages;
using native_core::client::Message;
using services::testing::events_until;

fs::path program_folder() { return fs::read_symlink("/proc/self/exe").parent_path(); }

TEST(NativeCoreLocation, the_library_is_found_only_where_the_app_puts_it) {
  test_support::TempFolder root;
  root.write("app/bin/placeholder", "");
  root.write("app/lib/libnative_core.so", "");
  root.write("flat/libnative_core.so", "");
  root.write("cwd/libnative_core.so", "planted");
  fs::create_directories(root / "empty");

  EXPECT_EQ(locate_native_core(std::nullopt, root / "app/bin").value(),
            root / "app/lib/libnative_core.so");
  EXPECT_EQ(locate_native_core(std::nullopt, root / "flat").value(),
            root / "flat/libnative_core.so");
  EXPECT_EQ(
      locate_native_core((root / "flat/libnative_core.so").string(), root / "app/bin").value(),
      root / "flat/libnative_core.so")
      << "the override wins";

  const fs::path before = fs::current_path();
  fs::current_path(root / "cwd");
  auto none = locate_native_core(std::nullopt, root / "empty");
  fs::current_path(before);
  ASSERT_FALSE(none.has_value()) << "a library in the working directory is never used";
  EXPECT_EQ(none.error().kind, NativeErrorKind::Load);

  for (const std::string bad : {"libnative_core.so", "cwd/libnative_core.so"}) {
    auto refused = locate_native_core(bad, root / "app/bin");
    ASSERT_FALSE(refused.has_value()) << bad;
    EXPECT_NE(refused.error().text.find("must be an absolute path"), std::string::npos);
  }
  EXPECT_FALSE(locate_native_core((root / "nothing.so").string(), root / "app/bin").has_value());
}

TEST(NativeCoreApiImpl, calls_before_initialisation_fail_with_the_state_error) {
  NativeCoreApiImpl api(nullptr);
  auto display = QCoro::waitFor(api.virtual_display_new());
  ASSERT_FALSE(display.has_value());
  EXPECT_EQ(display.error().kind, NativeErrorKind::State);
  EXPECT_NE(display.error().text.find("await NativeCoreLib::init first"), std::string::npos);
  EXPECT_EQ(api.immersive_asset_to_json({}).error(), not_initialised_error());

  std::vector<NativeError> errors;
  api.socket_service_client_messages(SocketServiceHandle())
      .listen([](const ipc::ClientMessage&) {}, [&](const NativeError& e) { errors.push_back(e); });
  EXPECT_EQ(errors, (std::vector<NativeError>{not_initialised_error()}));
}

TEST(NativeReply, a_stream_delivers_its_error_once_and_nothing_after_it) {
  namespace wire = native_core::wire;
  auto message = [](char action, std::string payload) {
    auto bytes = std::make_shared<std::string>(std::string(1, action) + payload);
    return Message(reinterpret_cast<const std::uint8_t*>(bytes->data()),
                   static_cast<std::int32_t>(bytes->size()), [bytes] {});
  };
  NativeStream<std::uint32_t> stream;
  std::vector<std::uint32_t> items;
  std::vector<std::string> errors;
  int done = 0;
  stream.listen([&](const std::uint32_t& v) { items.push_back(v); },
                [&](const NativeError& e) { errors.push_back(e.display()); }, [&] { ++done; });
  int skipped = 0;
  static int* skipped_count = nullptr;
  skipped_count = &skipped;
  auto log = [](const NativeError&) { ++*skipped_count; };

  feed_stream(stream, message(0, wire::to_bytes(std::uint32_t{5})), log);
  feed_stream(stream, message(0, "\x01"), log);  // does not decode: skipped
  feed_stream(stream, message(1, wire::to_bytes(std::string("Client tx is not set"))), log);
  feed_stream(stream, message(0, wire::to_bytes(std::uint32_t{6})), log);
  feed_stream(stream, message(2, ""), log);

  EXPECT_EQ(items, (std::vector<std::uint32_t>{5}));
  EXPECT_EQ(skipped, 1);
  EXPECT_EQ(errors, (std::vector<std::string>{"NativeCallError(Client tx is not set)"}));
  EXPECT_EQ(done, 1);
}

TEST(NativeReply, each_action_of_a_reply_gives_its_result_or_error) {
  namespace wire = native_core::wire;
  struct Case {
    std::string bytes;
    ErrorForm form;
    NativeErrorKind kind;
    std::string text;
  };
  const std::string text = wire::to_bytes(std::string("Failed to get window bounds"));
  const std::vector<Case> cases = {
      {"\x01" + text, ErrorForm::Call, NativeErrorKind::Call, "Failed to get window bounds"},
      {"\x01" + text, ErrorForm::Text, NativeErrorKind::Text, "Failed to get window bounds"},
      {std::string("\x01\x00", 2), ErrorForm::None, NativeErrorKind::Decode,
       "an error reply came for a call without an error decoder: 01 00"},
      {"\x03" + wire::to_bytes(std::string("boom")), ErrorForm::None, NativeErrorKind::Panic,
       "boom"},
      {"\x07", ErrorForm::Call, NativeErrorKind::Decode, "unknown reply action 7"},
  };
  for (const auto& c : cases) {
    Message m(reinterpret_cast<const std::uint8_t*>(c.bytes.data()),
              static_cast<std::int32_t>(c.bytes.size()), nullptr);
    auto result = decode_reply<std::uint32_t>(m, c.form, {});
    ASSERT_FALSE(result.has_value()) << c.text;
    EXPECT_EQ(result.error().kind, c.kind) << c.text;
    EXPECT_EQ(result.error().text, c.text);
  }
  const std::string ok = "\x00" + wire::to_bytes(std::vector<std::uint32_t>{});
  Message empty(reinterpret_cast<const std::uint8_t*>(ok.data()), 5, nullptr);
  EXPECT_EQ(decode_reply<std::vector<std::uint32_t>>(empty, ErrorForm::None, {}).value(),
            std::vector<std::uint32_t>{})
      << "an empty list is the count 0";
}

class RealNativeCore : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = new test_support::TempFolder();
    fs::create_directories(home_->path() / "run");
    ::chmod((home_->path() / "run").c_str(), 0700);
    // The library's logs and the link's socket go to this suite's folder, for this suite only.
    env_ = new std::vector<std::unique_ptr<test_support::ScopedEnv>>();
    for (auto [name, value] : std::initializer_list<std::pair<const char*, std::string>>{
             {"XDG_CONFIG_HOME", (home_->path() / "config").string()},
             {"XDG_DATA_HOME", (home_->path() / "data").string()},
             {"XDG_RUNTIME_DIR", (home_->path() / "run").string()},
             {"ORVELXR_PLATFORM", "fake"}}) {
      env_->push_back(std::make_unique<test_support::ScopedEnv>(name, value));
    }
    library_ = locate_native_core(std::nullopt, program_folder()).value();
    lib_ = new NativeCoreLib();
    auto done = QCoro::waitFor(lib_->init_at(library_));
    ASSERT_TRUE(done.has_value()) << done.error().text;
  }
  static void TearDownTestSuite() {
    delete lib_;
    delete env_;
    delete home_;
  }

  NativeCoreApi& api() { return lib_->api(); }

  static inline test_support::TempFolder* home_ = nullptr;
  static inline std::vector<std::unique_ptr<test_support::ScopedEnv>>* env_ = nullptr;
  static inline fs::path library_;
  static inline NativeCoreLib* lib_ = nullptr;
};

TEST_F(RealNativeCore, a_library_of_another_version_or_a_second_init_is_refused) {
  NativeCoreLib other(0x1234);
  auto refused = QCoro::waitFor(other.init_at(library_));
  ASSERT_FALSE(refused.has_value());
  EXPECT_NE(refused.error().text.find("content hash -323590330 instead of 4660"), std::string::npos)
      << refused.error().text;
  EXPECT_FALSE(other.initialised());
  EXPECT_EQ(QCoro::waitFor(other.api().get_log_path()).error(), not_initialised_error());

  auto again = QCoro::waitFor(lib_->init_at(library_));
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error().kind, NativeErrorKind::State);
  EXPECT_TRUE(lib_->initialised());
}

TEST_F(RealNativeCore, each_call_retains_its_handle_and_the_last_copy_releases_it) {
  auto display = QCoro::waitFor(api().virtual_display_new()).value();
  const std::uint64_t address = display.address();
  for (int i = 0; i < 3; ++i) {
    auto supported = QCoro::waitFor(api().virtual_display_is_supported(display));
    ASSERT_TRUE(supported.has_value()) << "call " << i << ": " << supported.error().display();
  }
  display = {};
  // A copy of the address that owns no count: the object must be gone.
  VirtualDisplayHandle stale(std::make_shared<NativeObject>(address, 0, nullptr));
  auto dead = QCoro::waitFor(api().virtual_display_is_supported(stale));
  ASSERT_FALSE(dead.has_value());
  EXPECT_EQ(dead.error().kind, NativeErrorKind::Panic);
  EXPECT_EQ(dead.error().text, fmt::format("no live VirtualDisplay has the handle {}", address));
}

TEST_F(RealNativeCore, a_panic_fails_only_its_own_call) {
  auto panicking = api().imu_filter_type_from_json_string("not a filter");
  auto names = api().get_known_monitor_names();
  auto product_first = api().glasses_service_has_native_ultrawide_and_3dof(0x0435, 0x3318);
  auto swapped = api().glasses_service_has_native_ultrawide_and_3dof(0x3318, 0x0435);
  auto failed = QCoro::waitFor(panicking);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().kind, NativeErrorKind::Panic);
  EXPECT_EQ(QCoro::waitFor(names).value().size(), 28u);
  EXPECT_TRUE(QCoro::waitFor(product_first).value());
  EXPECT_FALSE(QCoro::waitFor(swapped).value());
}

TEST_F(RealNativeCore, error_texts_and_synchronous_calls_come_back_as_values) {
  auto socket = QCoro::waitFor(api().socket_service_new()).value();
  auto not_started = QCoro::waitFor(
      api().socket_service_send_event(socket, ipc::ServerMessage(ipc::server_message::Ping{})));
  ASSERT_FALSE(not_started.has_value());
  EXPECT_EQ(not_started.error(), (NativeError{NativeErrorKind::Call, "Sender is not available"}));

  auto asset = api().immersive_asset_from_json(R"(["sky","/a.exr"])");
  EXPECT_EQ(asset.value(), (common_kox::data::ImmersiveAsset{"sky", "/a.exr"}));
  EXPECT_EQ(api().immersive_asset_from_json("{").error().kind, NativeErrorKind::Call);
}

TEST_F(RealNativeCore, renderer_messages_reach_the_event_loop_in_order) {
  auto socket = QCoro::waitFor(api().socket_service_new()).value();
  auto messages = api().socket_service_client_messages(socket);
  std::vector<ipc::ClientMessage> seen;
  messages.listen([&](const ipc::ClientMessage& m) { seen.push_back(m); });
  ASSERT_TRUE(QCoro::waitFor(api().socket_service_start_server(socket)).has_value());

  const std::string path = common_kox::storage_manager::ui_socket_name().value();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", path.c_str());
  // The server binds in the background: a fresh socket for every try.
  int fd = -1;
  ASSERT_TRUE(test_support::eventually([&] {
    fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return true;
    ::close(fd);
    return false;
  }));
  const std::string lines = "\"Ping\"\n\"CalibrationStarted\"\n\"CalibrationComplete\"\n";
  ASSERT_EQ(::write(fd, lines.data(), lines.size()), static_cast<ssize_t>(lines.size()));
  ASSERT_TRUE(events_until([&] { return seen.size() >= 4; }));
  ::close(fd);
  ASSERT_TRUE(events_until([&] { return seen.size() >= 5; }));

  namespace client = ipc::client_message;
  EXPECT_EQ(seen, (std::vector<ipc::ClientMessage>{
                      client::Connected{}, client::Ping{}, client::CalibrationStarted{},
                      client::CalibrationComplete{}, client::Disconnected{}}));
}

}  // namespace
}  // namespace app::services::native
