#include <gtest/gtest.h>

#include "app/core/logging/log_redaction.h"

namespace app::core::logging {
namespace {

TEST(LogRedaction, token_values_are_masked_and_the_rest_of_the_line_stays) {
  struct Case {
    const char* line;
    const char* want;
  };
  for (const Case c : {
           Case{"[MPV LOG] ffmpeg: https://h:32400/v.m3u8?X-Plex-Token=abc123&offset=0 failed",
                "[MPV LOG] ffmpeg: https://h:32400/v.m3u8?X-Plex-Token=***&offset=0 failed"},
           Case{"GET /Videos/1/stream?static=true&api_key=k3y",
                "GET /Videos/1/stream?static=true&api_key=***"},
           Case{"x-plex-token=abc then token=zz;TOKEN=yy",
                "x-plex-token=*** then token=***;TOKEN=***"},
           Case{"https://h/a?mytoken=keep&tokens=keep", "https://h/a?mytoken=keep&tokens=keep"},
           Case{"no secrets here", "no secrets here"},
       }) {
    EXPECT_EQ(redact_secrets(c.line).toStdString(), c.want);
  }
}

}  // namespace
}  // namespace app::core::logging
