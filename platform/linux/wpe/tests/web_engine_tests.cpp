// The engine library on a local page: no display, no GPU. Every wait has a limit.

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "platform/browser_engine.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace platform {
namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kWidth = 320;
constexpr std::uint32_t kHeight = 200;

std::string fixture(const char* name) {
  return "file://" + (std::filesystem::path(WEB_FIXTURES) / name).string();
}

struct Bgra {
  std::uint8_t b, g, r, a;
  friend bool operator==(const Bgra&, const Bgra&) = default;
};

Bgra pixel(const WebViewFrame& frame, std::uint32_t x, std::uint32_t y) {
  const std::size_t at = (std::size_t{y} * frame.width + x) * 4;
  return {frame.bgra[at], frame.bgra[at + 1], frame.bgra[at + 2], frame.bgra[at + 3]};
}

// The frame in the build's screenshots folder (beside the tests one).
void save_screenshot(const WebViewFrame& frame, const char* name) {
  std::vector<std::uint8_t> rgba(frame.bgra);
  for (std::size_t i = 0; i < rgba.size(); i += 4) std::swap(rgba[i], rgba[i + 2]);
  EXPECT_TRUE(
      test_support::save_png(test_support::screenshot_path(name), frame.width, frame.height, rgba));
}

// One engine for the whole program: WebKit starts once per process. Its data goes to a private
// folder of the test's own.
class WebEngineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = new test_support::TempFolder();
    setenv("XDG_DATA_HOME", (folder_->path() / "data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (folder_->path() / "cache").c_str(), 1);
    setenv("HOME", folder_->path().c_str(), 1);
    auto loaded = load_browser_engine(WEB_ENGINE_FOLDER);
    ASSERT_TRUE(loaded) << loaded.error().text;
    engine_ = new std::shared_ptr<BrowserEngine>(*loaded);
  }
  // WebKit itself stays for the life of the program; the folder goes with the suite.
  static void TearDownTestSuite() {
    delete engine_;
    engine_ = nullptr;
    delete folder_;
    folder_ = nullptr;
  }

  void open(const std::string& url) {
    auto made = (*engine_)->create_view({url, kWidth, kHeight});
    ASSERT_TRUE(made) << made.error().text;
    view = std::move(*made);
  }

  // Takes frames and events until `done` holds for the newest frame and what was reported.
  bool wait_for(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
    return test_support::eventually(
        [&] {
          if (auto f = view->take_frame()) take(std::move(*f));
          for (auto& e : view->take_events()) events.push_back(std::move(e));
          return done();
        },
        limit);
  }
  // Keeps the whole page as the frames show it, and what they brought.
  void take(WebViewFrame f) {
    std::size_t pixels = std::size_t{f.width} * f.height;
    if (f.areas.empty()) {
      frame = std::move(f);
    } else {
      pixels = 0;
      for (const auto& a : f.areas) pixels += std::size_t{a.width} * a.height;
      EXPECT_TRUE(apply_frame(f, frame.bgra)) << "a frame of parts that does not fit the page";
    }
    pixels_brought += pixels;
  }
  bool centre_is(Bgra colour) {
    return frame.width == kWidth && pixel(frame, kWidth / 2, kHeight / 2) == colour;
  }
  bool title_was(const std::string& title) {
    for (const auto& e : events) {
      if (const auto* t = std::get_if<web_event::TitleChanged>(&e); t && t->title == title) {
        return true;
      }
    }
    return false;
  }
  std::string titles() {
    std::string out;
    for (const auto& e : events) {
      if (const auto* t = std::get_if<web_event::TitleChanged>(&e)) out += "[" + t->title + "]";
    }
    return out;
  }
  std::string last_address() {
    std::string out;
    for (const auto& e : events) {
      if (const auto* a = std::get_if<web_event::AddressChanged>(&e)) out = a->address;
    }
    return out;
  }

  static constexpr Bgra kRed{0, 0, 255, 255};
  static constexpr Bgra kGreen{0, 255, 0, 255};
  static constexpr Bgra kBlue{255, 0, 0, 255};
  static constexpr Bgra kYellow{0, 255, 255, 255};

  static inline test_support::TempFolder* folder_ = nullptr;
  static inline std::shared_ptr<BrowserEngine>* engine_ = nullptr;
  std::unique_ptr<WebView> view;
  WebViewFrame frame;
  std::size_t pixels_brought = 0;
  std::vector<WebViewEvent> events;
};

TEST_F(WebEngineTest, a_page_renders_in_its_colours_and_a_click_changes_them) {
  open(fixture("page.html"));
  ASSERT_TRUE(wait_for([&] { return centre_is(kRed) && title_was("Fixture"); }));
  EXPECT_EQ(frame.height, kHeight);
  EXPECT_EQ(frame.bgra.size(), std::size_t{kWidth} * kHeight * 4);
  save_screenshot(frame, "web_engine_page.png");

  view->pointer_move(kWidth / 2.0f, kHeight / 2.0f);
  view->pointer_button(kWidth / 2.0f, kHeight / 2.0f, WebPointerButton::Left, true);
  view->pointer_button(kWidth / 2.0f, kHeight / 2.0f, WebPointerButton::Left, false);
  EXPECT_TRUE(wait_for([&] { return centre_is(kGreen) && title_was("clicked 0"); }));

  view->pointer_button(20, 20, WebPointerButton::Right, true);
  view->pointer_button(20, 20, WebPointerButton::Right, false);
  EXPECT_TRUE(wait_for([&] { return centre_is(kBlue) && title_was("clicked 2"); }));
}

TEST_F(WebEngineTest, a_small_change_comes_as_its_part_of_the_page_and_shows_exactly) {
  open(fixture("region.html"));
  // The page: blue, with a red 10 × 10 box at (37, 21) that a click turns green.
  const auto page_is = [&](Bgra box) {
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const bool in_box = x >= 37 && x < 47 && y >= 21 && y < 31;
        if (pixel(frame, x, y) != (in_box ? box : kBlue)) return false;
      }
    }
    return true;
  };
  ASSERT_TRUE(wait_for([&] { return frame.width == kWidth && page_is(kRed); }));
  pixels_brought = 0;
  view->pointer_move(200, 150);
  view->pointer_button(200, 150, WebPointerButton::Left, true);
  view->pointer_button(200, 150, WebPointerButton::Left, false);
  ASSERT_TRUE(wait_for([&] { return title_was("clicked") && page_is(kGreen); }));
  EXPECT_GT(pixels_brought, 0u);
  EXPECT_LT(pixels_brought, std::size_t{kWidth} * kHeight / 4) << "more than the box's part";
  save_screenshot(frame, "web_engine_region.png");
}

TEST_F(WebEngineTest, a_page_that_paints_the_same_picture_again_goes_on_painting) {
  open(fixture("redrawn.html"));
  ASSERT_TRUE(wait_for([&] { return centre_is(kBlue); }));
  view->pointer_move(30, 30);
  view->pointer_button(30, 30, WebPointerButton::Left, true);
  view->pointer_button(30, 30, WebPointerButton::Left, false);
  EXPECT_TRUE(wait_for([&] { return centre_is(kGreen); }));
}

TEST_F(WebEngineTest, keys_type_into_the_focused_page) {
  open(fixture("page.html"));
  ASSERT_TRUE(wait_for([&] { return title_was("Fixture") && centre_is(kRed); }));
  view->set_focused(true);
  // A click on the page puts the caret into its field.
  view->pointer_button(20, 20, WebPointerButton::Left, true);
  view->pointer_button(20, 20, WebPointerButton::Left, false);
  ASSERT_TRUE(wait_for([&] { return title_was("clicked 0"); }));
  // X keycodes: 43 h, 31 i, 50 shift.
  view->key(50, true, {});
  view->key(43, true, {.shift = true});
  view->key(43, false, {.shift = true});
  view->key(50, false, {.shift = true});
  view->key(31, true, {});
  view->key(31, false, {});
  EXPECT_TRUE(wait_for([&] { return title_was("typed Hi"); })) << titles();
}

TEST_F(WebEngineTest, back_and_forward_walk_the_pages_visited) {
  open(fixture("page.html"));
  ASSERT_TRUE(wait_for([&] { return title_was("Fixture") && centre_is(kRed); }));
  view->load(fixture("second.html"));
  ASSERT_TRUE(wait_for([&] { return title_was("Second") && centre_is(kYellow); }));
  EXPECT_EQ(last_address(), fixture("second.html"));

  events.clear();
  view->go_back();
  EXPECT_TRUE(wait_for([&] { return title_was("Fixture") && centre_is(kRed); }));
  EXPECT_EQ(last_address(), fixture("page.html"));

  events.clear();
  view->go_forward();
  EXPECT_TRUE(wait_for([&] { return title_was("Second") && centre_is(kYellow); }));
  EXPECT_EQ(last_address(), fixture("second.html"));
}

TEST_F(WebEngineTest, permissions_are_refused_and_a_new_window_opens_in_the_same_view) {
  open(fixture("safety.html"));
  EXPECT_TRUE(wait_for([&] { return title_was("location denied"); })) << titles();
  view->pointer_move(kWidth / 2.0f, kHeight / 2.0f);
  view->pointer_button(kWidth / 2.0f, kHeight / 2.0f, WebPointerButton::Left, true);
  view->pointer_button(kWidth / 2.0f, kHeight / 2.0f, WebPointerButton::Left, false);
  EXPECT_TRUE(wait_for([&] { return title_was("Second") && centre_is(kYellow); })) << titles();
  EXPECT_EQ(last_address(), fixture("second.html"));
}

TEST_F(WebEngineTest, web_data_lies_in_private_folders_of_the_program) {
  open(fixture("page.html"));
  ASSERT_TRUE(wait_for([&] { return title_was("Fixture"); }));
  for (const char* kind : {"data", "cache"}) {
    const auto folder = folder_->path() / kind / "orvel_xr" / "web_engine";
    struct stat info {};
    ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
  }
}

TEST_F(WebEngineTest, an_address_that_cannot_load_is_reported) {
  open("file:///nonexistent/orvel_xr/page.html");
  EXPECT_TRUE(wait_for([&] {
    for (const auto& e : events) {
      if (std::holds_alternative<web_event::LoadFailed>(e)) return true;
    }
    return false;
  }));
}

}  // namespace
}  // namespace platform
