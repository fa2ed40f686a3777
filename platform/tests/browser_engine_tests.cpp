#include "platform/browser_engine.h"

#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include "platform/fake/fake_browser_engine.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace platform {
namespace {

TEST(BrowserEngine, a_folder_without_a_usable_engine_library_is_refused_with_a_reason) {
  test_support::ScopedEnv real("ORVELXR_PLATFORM", std::nullopt);
  test_support::TempFolder empty;
  test_support::TempFolder text;
  std::ofstream(text / kWebEngineLibraryName) << "not a library";
  test_support::TempFolder foreign;
  std::filesystem::copy_file("/usr/lib/x86_64-linux-gnu/libz.so.1",
                             foreign / kWebEngineLibraryName);
  struct Case {
    const char* what;
    std::filesystem::path folder;
    ErrorKind kind;
    std::string text;
  };
  const Case cases[] = {
      {"no library", empty.path(), ErrorKind::NotFound, "does not exist"},
      {"not a shared object", text.path(), ErrorKind::Failed, "libxr_web_engine.so"},
      {"a library of something else", foreign.path(), ErrorKind::Failed,
       "is not a web engine library"},
  };
  for (const auto& c : cases) {
    auto loaded = load_browser_engine(c.folder.string());
    ASSERT_FALSE(loaded) << c.what;
    EXPECT_EQ(loaded.error().kind, c.kind) << c.what;
    EXPECT_NE(loaded.error().text.find(c.text), std::string::npos)
        << c.what << ": " << loaded.error().text;
  }
}

TEST(BrowserEngine, the_fake_backends_bring_the_fake_engine_and_the_entry_loads_nothing) {
  {
    test_support::ScopedEnv fake("ORVELXR_PLATFORM", "fake");
    auto loaded = load_browser_engine("/nonexistent");
    ASSERT_TRUE(loaded);
    EXPECT_NE(dynamic_cast<FakeBrowserEngine*>(loaded->get()), nullptr);
  }
  auto entry = browser_engine("/nonexistent");
  char name[] = "xr_stage";
  char* argv[] = {name};
  EXPECT_EQ(entry->execute_process(argv), -1);
  auto view = entry->create_view({});
  ASSERT_FALSE(view);
  EXPECT_EQ(view.error().kind, ErrorKind::NotSupported);
}

TEST(BrowserEngine, a_frame_of_parts_writes_only_those_parts_and_one_that_does_not_fit_nothing) {
  using Bytes = std::vector<std::uint8_t>;
  // A 3 × 2 page; each pixel's four bytes are alike here.
  const Bytes before(24, 0);
  const Bytes parts = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};
  const WebViewFrame two_parts{3, 2, parts, {{1, 0, 2, 1}, {0, 1, 1, 1}}};
  Bytes page = before;
  ASSERT_TRUE(apply_frame(two_parts, page));
  EXPECT_EQ(page, (Bytes{0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2,  //
                         3, 3, 3, 3, 0, 0, 0, 0, 0, 0, 0, 0}));
  const WebViewFrame whole{3, 2, Bytes(24, 9), {}};
  ASSERT_TRUE(apply_frame(whole, page));
  EXPECT_EQ(page, Bytes(24, 9));

  struct Misfit {
    const char* what;
    WebViewFrame frame;
  };
  const std::vector<Misfit> misfits = {
      {"a part beyond the page", {3, 2, parts, {{2, 0, 2, 1}, {0, 1, 1, 1}}}},
      {"fewer bytes than the parts", {3, 2, Bytes(8, 1), {{1, 0, 2, 1}, {0, 1, 1, 1}}}},
      {"a whole page of another size", {2, 2, Bytes(16, 1), {}}},
      {"a whole page short of bytes", {3, 2, Bytes(20, 1), {}}},
  };
  for (const auto& m : misfits) {
    page = before;
    EXPECT_FALSE(apply_frame(m.frame, page)) << m.what;
    EXPECT_EQ(page, before) << m.what;
  }
}

}  // namespace
}  // namespace platform
