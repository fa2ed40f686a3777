// The scripted native API that the services' tests use answers as the bridge would: later, on
// the event loop, with what the test scripted, and keeps every call.

#include <gtest/gtest.h>

#include <QCoro/QCoroTask>

#include "app/services/native/testing/fake_native_core_api.h"

namespace app::services::native::testing {
namespace {

using namespace std::chrono_literals;

TEST(FakeNativeCoreApi, answers_what_was_scripted_and_records_the_arguments) {
  FakeNativeCoreApi api;
  api.delay = 5ms;
  auto display = QCoro::waitFor(api.virtual_display_new());
  ASSERT_TRUE(display.has_value());
  api.answer_value<std::optional<VirtualDisplayResult>>("virtual_display_add_virtual_display",
                                                        VirtualDisplayResult{7, 3});
  api.fail<void>("virtual_display_remove_virtual_display", {NativeErrorKind::Call, "gone"});

  VirtualDisplayConfig config;
  config.aux_value = 110;
  auto added = QCoro::waitFor(api.virtual_display_add_virtual_display(*display, config));
  ASSERT_TRUE(added.has_value());
  EXPECT_EQ(*added, (std::optional<VirtualDisplayResult>(VirtualDisplayResult{7, 3})));
  auto removed = QCoro::waitFor(api.virtual_display_remove_virtual_display(*display, 7));
  EXPECT_EQ(removed.error().display(), "NativeCallError(gone)");
  EXPECT_EQ(QCoro::waitFor(api.virtual_display_is_supported(*display)).value(), false)
      << "unscripted";

  {
    auto args = api.args_of<VirtualDisplayHandle, VirtualDisplayConfig>(
        "virtual_display_add_virtual_display");
    ASSERT_EQ(args.size(), 1u);
    EXPECT_EQ(std::get<1>(args[0]).aux_value, 110u);
  }
  EXPECT_EQ(api.call_names(),
            (std::vector<std::string>{"virtual_display_new", "virtual_display_add_virtual_display",
                                      "virtual_display_remove_virtual_display",
                                      "virtual_display_is_supported"}));
  const auto address = display->address();
  display = {};
  EXPECT_TRUE(api.released.empty()) << "the recorded calls still hold it";
  api.calls.clear();
  EXPECT_EQ(api.released, (std::vector<std::uint64_t>{address}));
}

}  // namespace
}  // namespace app::services::native::testing
