#include "xr_stage/controller_ui/passthrough_section.h"

#include <gtest/gtest.h>

#include "shared/persistent_store/persistent_store.h"
#include "shared/test_support/temp_folder.h"

namespace xr_stage::controller_ui {
namespace {

TEST(PassthroughSection, an_empty_camera_list_is_listed_again_at_most_once_a_second) {
  int listings = 0;
  std::vector<CameraInfo> offered;
  set_camera_lister([&] {
    ++listings;
    return offered;
  });
  CameraCache cache;
  for (double t = 0.0; t < 2.5; t += 1.0 / 60.0) cache.refill_if_empty(t);  // 150 frames
  EXPECT_EQ(listings, 3);                                                   // at 0, 1 and 2 seconds
  offered = {{"Glasses Camera", 0, true}};
  cache.refill_if_empty(3.5);
  ASSERT_EQ(cache.cameras.size(), 1u);
  cache.refill_if_empty(9.0);  // a known camera is not listed again
  EXPECT_EQ(listings, 4);
  cache.refresh(9.1);  // "Refresh cameras" always lists
  EXPECT_EQ(listings, 5);
  set_camera_lister(nullptr);
  EXPECT_TRUE(list_cameras().empty());
  EXPECT_EQ(camera_entry_label(offered[0]), "[0] Glasses Camera (external)");
  EXPECT_EQ(camera_entry_label({"Webcam", 2, false}), "[2] Webcam");
}

TEST(PassthroughSection, a_camera_choice_is_stored_trimmed_and_replaces_the_older_index) {
  test_support::TempFolder folder;
  auto settings =
      persistent_store::init_persistent(folder.path(), "app_settings", data::AppSettings{});
  struct Case {
    const char* typed;
    std::optional<std::string> stored;
  };
  const Case cases[] = {{" 2 ", "2"},
                        {"usb", "usb"},
                        {"/dev/video1", "/dev/video1"},
                        {"", std::nullopt},
                        {" \u00A0\t", std::nullopt},
                        {"\u2003cam\u3000", "cam"}};
  for (const auto& c : cases) {
    (void)settings.update([](data::AppSettings& s) { s.passthrough_camera_id = 3; });
    set_passthrough_camera(settings, c.typed);
    const auto on_disk =
        persistent_store::init_persistent(folder.path(), "app_settings", data::AppSettings{}).get();
    EXPECT_EQ(on_disk.passthrough_camera_uid, c.stored) << c.typed;
    EXPECT_FALSE(on_disk.passthrough_camera_id) << c.typed;
  }
}

}  // namespace
}  // namespace xr_stage::controller_ui
