#include "platform/browser_engine.h"

#include <filesystem>
#include <fstream>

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

}  // namespace
}  // namespace platform
