// Labels of the shared records' values as the screens show them.

#include "app/services/native/record_labels.h"

#include <gtest/gtest.h>

namespace app::services::native {
namespace {

using common_kox::data::Resolution;

TEST(RecordLabels, resolutions_read_as_their_height_and_the_captured_size_by_the_table) {
  const std::pair<Resolution, const char*> cases[] = {
      {Resolution::R480p, "480p"},        {Resolution::R720p, "720p"},
      {Resolution::R1080p, "1080p"},      {Resolution::R1440p, "1440p"},
      {Resolution::R2160p, "2160p"},      {Resolution::R4320p, "4320p"},
      {Resolution::Captured, "Captured"},
  };
  for (const auto& [value, label] : cases) EXPECT_EQ(resolution_label(value), label);
}

}  // namespace
}  // namespace app::services::native
