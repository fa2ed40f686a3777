#include <gtest/gtest.h>

#include "app/features/vr_video/lobby/open_url_dialog_state.h"
#include "app/features/vr_video/remote/tests/remote_test_server.h"

namespace app::features::vr_video::lobby {
namespace {

using Json = nlohmann::ordered_json;

TEST(OpenUrlDialog, accepts_only_http_https_and_rtsp_addresses_trimmed) {
  const std::vector<std::pair<QString, bool>> cases{{"  https://cdn.example/v360.mp4  ", true},
                                                    {"HTTPS://cdn.example/a.m3u8", true},
                                                    {"rtsp://cam.lan/live", true},
                                                    {"cdn.example/v.mp4", false},
                                                    {"ftp://cdn.example/v.mp4", false},
                                                    {"file:///tmp/v.mp4", false},
                                                    {"   ", false}};
  for (const auto& [typed, valid] : cases) {
    OpenUrlDialogState dialog({}, {}, "", StereoLayout::mono, SphereCoverage::full);
    dialog.editUrl(typed);
    dialog.title = "   ";
    auto result = dialog.submit();
    EXPECT_EQ(result.has_value(), valid) << typed.toStdString();
    if (result) {
      EXPECT_EQ(result->url, typed.trimmed());
      EXPECT_EQ(result->title, std::nullopt);
      EXPECT_TRUE(result->save);
    } else {
      EXPECT_EQ(dialog.errorText(), "Enter a valid http://, https://, or rtsp:// stream URL");
      dialog.editUrl("x");
      EXPECT_EQ(dialog.errorText(), std::nullopt);
    }
  }
}

TEST(OpenUrlDialog, starts_side_by_side_for_top_bottom_and_pastes_trimmed_text) {
  OpenUrlDialogState dialog({}, {}, "", StereoLayout::topBottom, SphereCoverage::half);
  EXPECT_EQ(dialog.stereo, StereoLayout::leftRight);
  dialog.paste("");
  EXPECT_EQ(dialog.url, "");
  dialog.paste("  http://a/b.mp4 \n");
  EXPECT_EQ(dialog.url, "http://a/b.mp4");
  dialog.clear();
  EXPECT_EQ(dialog.url, "");
}

TEST(OpenUrlDialog, saved_rows_play_as_stored_and_deleting_tells_the_lobby) {
  QStringList removed;
  OpenUrlDialogState dialog(
      {Json{{"url", "http://a"}, {"title", "A"}, {"stereo", 1}, {"coverage", 5}},
       Json{{"title", "no url"}}},
      [&](const QString& url) { removed << url; }, "", StereoLayout::mono, SphereCoverage::full);
  const OpenUrlResult first = dialog.pick(0);
  EXPECT_EQ(first.url, "http://a");
  EXPECT_EQ(first.title, "A");
  EXPECT_EQ(first.stereo, StereoLayout::leftRight);
  EXPECT_EQ(first.coverage, SphereCoverage::full);
  EXPECT_FALSE(first.save);
  EXPECT_EQ(dialog.pick(1).url, "");
  dialog.removeSaved(0);
  dialog.removeSaved(0);
  EXPECT_EQ(removed, (QStringList{"http://a", ""}));
  EXPECT_TRUE(dialog.bookmarks().empty());
}

}  // namespace
}  // namespace app::features::vr_video::lobby
