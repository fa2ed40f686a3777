// The X11 capture against a real X server without a window manager: windows of known colours
// are drawn by the test, and the captured frames must hold exactly those pixels.
#include <stdlib.h>

#include <array>
#include <chrono>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "platform/linux/x11_capture.h"
#include "platform/linux/x11_change_watch.h"
#include "platform/linux/x11_session.h"
#include "platform/linux/xrandr_monitors.h"
#include "platform/tests/x11_display_test.h"
#include "shared/test_support/eventually.h"
#include "shared/test_support/png_file.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Kind = CaptureSource::Kind;
using Bgra = std::array<std::uint8_t, 4>;

constexpr unsigned long kRed = 0xFF0000;
constexpr unsigned long kGreen = 0x00FF00;
constexpr unsigned long kBlue = 0x0000FF;
constexpr unsigned long kDesk = 0x203040;
constexpr unsigned long kWhite = 0xFFFFFF;

Bgra bgra(unsigned long rgb) {
  return {static_cast<std::uint8_t>(rgb), static_cast<std::uint8_t>(rgb >> 8),
          static_cast<std::uint8_t>(rgb >> 16), 0xFF};
}

Bgra pixel_at(const CaptureFrame& frame, std::uint32_t x, std::uint32_t y) {
  const std::uint8_t* p = frame.image().data() + std::size_t{y} * frame.stride + std::size_t{x} * 4;
  return {p[0], p[1], p[2], p[3]};
}

class X11CaptureTest : public testing::X11DisplayTest {
 protected:
  void SetUp() override {
    X11DisplayTest::SetUp();
    if (!ready()) return;
    root_ = DefaultRootWindow(display_);
    // A plain desktop instead of Xvfb's weave, so every pixel is known.
    XSetWindowBackground(display_, root_, kDesk);
    XClearWindow(display_, root_);
    XSync(display_, False);
    capture_ = x11::make_screen_capture();
  }
  Window make_window(int x, int y, unsigned w, unsigned h, unsigned long background) {
    const Window window = XCreateSimpleWindow(display_, root_, x, y, w, h, 0, 0, background);
    XMapWindow(display_, window);
    XSync(display_, False);
    return window;
  }

  void fill(Window window, int x, int y, unsigned w, unsigned h, unsigned long colour) {
    GC gc = XCreateGC(display_, window, 0, nullptr);
    XSetForeground(display_, gc, colour);
    XFillRectangle(display_, window, gc, x, y, w, h);
    XFreeGC(display_, gc);
    XSync(display_, False);
  }

  std::uint64_t monitor_id() {
    auto monitors = xrandr::make_monitor_facility()->monitors();
    EXPECT_TRUE(monitors && monitors->size() == 1);
    return monitors && !monitors->empty() ? monitors->front().id : 0;
  }

  std::unique_ptr<CaptureSession> open(Kind kind, std::uint64_t id, bool with_cursor = false,
                                       bool opaque_padding = true) {
    auto session = capture_->open({kind, id, with_cursor, opaque_padding});
    EXPECT_TRUE(session) << (session ? "" : session.error().text);
    return session ? std::move(*session) : nullptr;
  }

  // Sizes change faster than the capture hears of them; a grab may miss a frame, never the
  // window.
  void expect_capture_survives_resizes() {
    const Window window = make_window(100, 100, 400, 300, kRed);
    auto session = open(Kind::Window, window);
    ASSERT_TRUE(session);
    CaptureFrame frame;
    ASSERT_TRUE(session->grab(frame, 1s));
    // Sizes change faster than the capture hears of them: a grab may miss a frame, never the
    // window.
    for (int i = 0; i < 40; ++i) {
      XResizeWindow(display_, window, i % 2 ? 400 : 120, i % 2 ? 300 : 90);
      XFlush(display_);
      auto grabbed = session->grab(frame, 200ms);
      if (!grabbed) {
        EXPECT_EQ(grabbed.error().kind, ErrorKind::Timeout) << i << ": " << grabbed.error().text;
      }
    }
    XResizeWindow(display_, window, 120, 90);
    XSync(display_, False);
    fill(window, 0, 0, 120, 90, kGreen);
    bool read = false;
    for (int i = 0; i < 5 && !read; ++i) read = session->grab(frame, 1s).has_value();
    ASSERT_TRUE(read);
    EXPECT_EQ(frame.width, 120u);
    EXPECT_EQ(frame.height, 90u);
  }

  Window root_ = 0;
  std::shared_ptr<ScreenCapture> capture_;
};

TEST_F(X11CaptureTest, a_monitor_is_the_screen_as_drawn) {
  const Window window = make_window(100, 50, 200, 100, kRed);
  fill(window, 0, 0, 50, 100, kGreen);
  auto session = open(Kind::Monitor, monitor_id());
  ASSERT_TRUE(session);
  CaptureFrame frame;
  ASSERT_TRUE(session->grab(frame, 1s));
  EXPECT_EQ(frame.width, 1920u);
  EXPECT_EQ(frame.height, 1080u);
  EXPECT_EQ(frame.stride, 1920u * 4);
  EXPECT_EQ(frame.sequence, 1u);
  EXPECT_EQ(pixel_at(frame, 0, 0), bgra(kDesk));
  EXPECT_EQ(pixel_at(frame, 100, 50), bgra(kGreen));
  EXPECT_EQ(pixel_at(frame, 149, 149), bgra(kGreen));
  EXPECT_EQ(pixel_at(frame, 150, 50), bgra(kRed));
  EXPECT_EQ(pixel_at(frame, 299, 149), bgra(kRed));
  EXPECT_EQ(pixel_at(frame, 300, 150), bgra(kDesk));
  EXPECT_EQ(pixel_at(frame, 1919, 1079), bgra(kDesk));

  // The next grab is a new image of what the screen shows now.
  fill(window, 0, 0, 200, 100, kBlue);
  ASSERT_TRUE(session->grab(frame, 1s));
  EXPECT_EQ(frame.sequence, 2u);
  EXPECT_EQ(pixel_at(frame, 100, 50), bgra(kBlue));
}

// A grab of a monitor or a window waits for its picture to change: with nothing drawn it times
// out, and one pixel drawn ends the wait with the new picture, told where it changed.
TEST_F(X11CaptureTest, a_grab_waits_for_a_change_and_brings_it) {
  const Window window = make_window(100, 100, 400, 300, kWhite);
  const struct {
    Kind kind;
    std::uint64_t id;
    Window drawn_on;
    int x, y;
  } cases[] = {{Kind::Monitor, monitor_id(), root_, 700, 500},
               {Kind::Window, window, window, 30, 40}};
  for (const auto& c : cases) {
    auto session = open(c.kind, c.id);
    ASSERT_TRUE(session);
    CaptureFrame frame;
    ASSERT_TRUE(session->grab(frame, 1s));
    const auto unchanged = session->grab(frame, 200ms);
    ASSERT_FALSE(unchanged);
    EXPECT_EQ(unchanged.error().kind, ErrorKind::Timeout);
    EXPECT_EQ(frame.sequence, 1u);

    fill(c.drawn_on, c.x, c.y, 1, 1, kRed);
    ASSERT_TRUE(session->grab(frame, 10s));
    EXPECT_EQ(frame.sequence, 2u);
    EXPECT_EQ(pixel_at(frame, c.x, c.y), bgra(kRed));
    ASSERT_FALSE(frame.changed.empty());
    EXPECT_LE(frame.changed.front().x, static_cast<std::uint32_t>(c.x));
    EXPECT_LE(frame.changed.front().y, static_cast<std::uint32_t>(c.y));
  }
}

// After the first grab only the changed rows are read again: the picture must still be the whole
// screen, as a fresh session reads it, with the pointer drawn once where it stands.
TEST_F(X11CaptureTest, a_monitor_read_again_in_parts_is_the_whole_screen) {
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, 915, 615);  // inside the white square
  XSync(display_, False);
  auto session = open(Kind::Monitor, monitor_id(), true);
  ASSERT_TRUE(session);
  CaptureFrame frame;
  ASSERT_TRUE(session->grab(frame, 1s));
  const struct {
    int x, y;
    unsigned w, h;
    unsigned long colour;
  } changes[] = {{10, 0, 5, 1, kRed},        {1900, 1079, 20, 1, kGreen}, {700, 300, 40, 30, kBlue},
                 {900, 600, 30, 30, kWhite}, {0, 310, 1920, 2, kGreen},   {20, 700, 3, 200, kRed}};
  for (const auto& c : changes) {
    fill(root_, c.x, c.y, c.w, c.h, c.colour);
    // Each change ends a grab; the damage may come in more than one.
    for (int i = 0; i < 10 && pixel_at(frame, c.x, c.y) != bgra(c.colour); ++i) {
      ASSERT_TRUE(session->grab(frame, 10s)) << c.x << "," << c.y;
    }
    ASSERT_EQ(pixel_at(frame, c.x + c.w - 1, c.y + c.h - 1), bgra(c.colour)) << c.x << "," << c.y;
  }
  const auto in_parts = frame.image();
  const std::vector<std::uint8_t> seen(in_parts.begin(), in_parts.end());
  auto fresh = open(Kind::Monitor, monitor_id(), true);
  ASSERT_TRUE(fresh);
  CaptureFrame whole;
  ASSERT_TRUE(fresh->grab(whole, 1s));
  ASSERT_EQ(whole.image().size(), seen.size());
  EXPECT_TRUE(std::equal(seen.begin(), seen.end(), whole.image().begin()));
}

TEST_F(X11CaptureTest, a_window_is_its_own_contents_even_when_covered) {
  const Window window = make_window(300, 200, 160, 120, kRed);
  make_window(350, 250, 300, 300, kWhite);  // covers most of it
  auto session = open(Kind::Window, window);
  ASSERT_TRUE(session);
  // Drawn after the capture began, as an application redraws its window.
  fill(window, 0, 0, 80, 120, kBlue);
  fill(window, 80, 0, 80, 120, kGreen);
  CaptureFrame frame;
  ASSERT_TRUE(session->grab(frame, 1s));
  EXPECT_EQ(frame.width, 160u);
  EXPECT_EQ(frame.height, 120u);
  EXPECT_EQ(pixel_at(frame, 0, 0), bgra(kBlue));
  EXPECT_EQ(pixel_at(frame, 79, 119), bgra(kBlue));
  EXPECT_EQ(pixel_at(frame, 80, 0), bgra(kGreen));
  EXPECT_EQ(pixel_at(frame, 159, 119), bgra(kGreen)) << "under the covering window";
  // Every later grab reads the window anew.
  fill(window, 0, 0, 160, 120, kWhite);
  ASSERT_TRUE(session->grab(frame, 1s));
  EXPECT_EQ(pixel_at(frame, 159, 119), bgra(kWhite));

  // A resized window gives frames of its new size.
  XResizeWindow(display_, window, 64, 40);
  XSync(display_, False);
  fill(window, 0, 0, 64, 40, kRed);
  ASSERT_TRUE(session->grab(frame, 1s));
  EXPECT_EQ(frame.width, 64u);
  EXPECT_EQ(frame.height, 40u);
  EXPECT_EQ(pixel_at(frame, 63, 39), bgra(kRed));
}

TEST_F(X11CaptureTest, a_window_resized_under_its_capture_goes_on_at_its_new_size) {
  expect_capture_survives_resizes();
}

TEST_F(X11CaptureTest, a_window_with_alpha_keeps_it) {
  XVisualInfo info{};
  if (!XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &info)) {
    GTEST_SKIP() << "no 32-bit visual";
  }
  XSetWindowAttributes attributes{};
  attributes.colormap = XCreateColormap(display_, root_, info.visual, AllocNone);
  attributes.background_pixel = 0x80800000;  // half-transparent red, premultiplied
  attributes.border_pixel = 0;
  const Window window =
      XCreateWindow(display_, root_, 20, 20, 30, 20, 0, 32, InputOutput, info.visual,
                    CWColormap | CWBackPixel | CWBorderPixel, &attributes);
  XMapWindow(display_, window);
  XSync(display_, False);
  // Its alpha is no padding, whether the consumer reads padding as opaque or not.
  for (const bool opaque_padding : {true, false}) {
    auto session = open(Kind::Window, window, false, opaque_padding);
    ASSERT_TRUE(session);
    XClearWindow(display_, window);
    XSync(display_, False);
    CaptureFrame frame;
    ASSERT_TRUE(session->grab(frame, 1s));
    EXPECT_EQ(pixel_at(frame, 29, 19), (Bgra{0x00, 0x00, 0x80, 0x80}));
    EXPECT_FALSE(frame.padded);
  }
  XDestroyWindow(display_, window);
  XFreeColormap(display_, attributes.colormap);
}

// A consumer that reads padding as opaque gets the padding of a picture without alpha left as the
// server wrote it, and told so; the colours are the same either way.
TEST_F(X11CaptureTest, padding_is_made_opaque_unless_the_consumer_reads_it_so) {
  make_window(100, 50, 200, 100, kRed);
  for (const bool opaque_padding : {true, false}) {
    auto session = open(Kind::Monitor, monitor_id(), false, opaque_padding);
    ASSERT_TRUE(session);
    CaptureFrame frame;
    ASSERT_TRUE(session->grab(frame, 1s));
    EXPECT_EQ(frame.padded, !opaque_padding);
    for (const auto& [x, y, colour] : {std::tuple{150u, 100u, kRed}, std::tuple{0u, 0u, kDesk}}) {
      Bgra p = pixel_at(frame, x, y);
      if (frame.padded) p[3] = 0xFF;
      EXPECT_EQ(p, bgra(colour)) << x << "," << y << " opaque_padding " << opaque_padding;
    }
  }
}

TEST_F(X11CaptureTest, a_hidden_window_times_out_until_shown_again) {
  const Window window = make_window(10, 10, 40, 30, kGreen);
  auto session = open(Kind::Window, window);
  ASSERT_TRUE(session);
  XUnmapWindow(display_, window);
  XSync(display_, False);
  CaptureFrame frame;
  auto hidden = session->grab(frame, 20ms);
  ASSERT_FALSE(hidden);
  EXPECT_EQ(hidden.error().kind, ErrorKind::Timeout);
  XMapWindow(display_, window);
  XSync(display_, False);
  ASSERT_TRUE(session->grab(frame, 5s));
  EXPECT_EQ(pixel_at(frame, 39, 29), bgra(kGreen));
}

TEST_F(X11CaptureTest, a_closed_window_or_missing_target_is_gone) {
  const Window window = make_window(10, 10, 40, 30, kGreen);
  auto session = open(Kind::Window, window);
  ASSERT_TRUE(session);
  CaptureFrame frame;
  ASSERT_TRUE(session->grab(frame, 1s));
  XDestroyWindow(display_, window);
  XSync(display_, False);
  auto closed = session->grab(frame, 1s);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().kind, ErrorKind::NotFound);

  for (const CaptureSource source :
       {CaptureSource{Kind::Window, window, false}, CaptureSource{Kind::Window, 0, false},
        CaptureSource{Kind::Monitor, monitor_id() + 1000, false}}) {
    auto opened = capture_->open(source);
    ASSERT_FALSE(opened) << source.id;
    EXPECT_EQ(opened.error().kind, ErrorKind::NotFound) << source.id;
  }
}

TEST_F(X11CaptureTest, a_switched_off_monitor_is_gone_not_replaced) {
  auto session = open(Kind::Monitor, monitor_id());
  ASSERT_TRUE(session);
  CaptureFrame frame;
  ASSERT_TRUE(session->grab(frame, 1s));
  // Switch the only output off: its CRTC loses its mode.
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display_, root_);
  ASSERT_NE(resources, nullptr);
  ASSERT_GT(resources->ncrtc, 0);
  const Status status = XRRSetCrtcConfig(display_, resources, resources->crtcs[0], CurrentTime, 0,
                                         0, None, RR_Rotate_0, nullptr, 0);
  XRRFreeScreenResources(resources);
  XSync(display_, False);
  if (status != RRSetConfigSuccess) GTEST_SKIP() << "this X server keeps its output on";
  auto off = session->grab(frame, 1s);
  ASSERT_FALSE(off);
  EXPECT_EQ(off.error().kind, ErrorKind::NotFound);
}

// A server without shared memory and without Composite: images come through XGetImage, and a
// window is what it shows on the screen.
class X11CaptureWithoutExtensions : public X11CaptureTest {
  std::vector<std::string> server_arguments() const override {
    return {"-extension", "MIT-SHM", "-extension", "Composite"};
  }
};

TEST_F(X11CaptureWithoutExtensions, a_window_resized_under_its_capture_goes_on) {
  expect_capture_survives_resizes();  // read from the screen, where a stale size fails the read
}

TEST_F(X11CaptureWithoutExtensions, monitors_and_windows_are_still_read) {
  int opcode = 0;
  int event = 0;
  int error = 0;
  ASSERT_FALSE(XQueryExtension(display_, "MIT-SHM", &opcode, &event, &error));
  ASSERT_FALSE(XQueryExtension(display_, "Composite", &opcode, &event, &error));
  const Window window = make_window(100, 50, 200, 100, kRed);
  fill(window, 0, 0, 50, 100, kGreen);
  auto monitor = open(Kind::Monitor, monitor_id());
  auto shown = open(Kind::Window, window);
  ASSERT_TRUE(monitor && shown);
  CaptureFrame frame;
  ASSERT_TRUE(monitor->grab(frame, 1s));
  EXPECT_EQ(frame.width, 1920u);
  EXPECT_EQ(pixel_at(frame, 100, 50), bgra(kGreen));
  EXPECT_EQ(pixel_at(frame, 299, 149), bgra(kRed));
  EXPECT_EQ(pixel_at(frame, 300, 150), bgra(kDesk));
  for (int i = 0; i < 2; ++i) {
    if (i > 0) fill(window, 0, 0, 50, 100, kGreen);  // a grab waits for a change
    ASSERT_TRUE(shown->grab(frame, 1s));
    EXPECT_EQ(frame.width, 200u);
    EXPECT_EQ(pixel_at(frame, 0, 0), bgra(kGreen));
    EXPECT_EQ(pixel_at(frame, 199, 99), bgra(kRed));
  }
  XDestroyWindow(display_, window);
  XSync(display_, False);
  EXPECT_EQ(shown->grab(frame, 1s).error().kind, ErrorKind::NotFound);
}

TEST_F(X11CaptureTest, the_pointer_is_drawn_in_when_asked) {
  const Window window = make_window(0, 0, 100, 100, kBlue);
  // A cursor of the test's own: an opaque white 8x8 square with its hot spot at the top left.
  const Pixmap shape = XCreatePixmap(display_, window, 8, 8, 1);
  GC gc = XCreateGC(display_, shape, 0, nullptr);
  XSetForeground(display_, gc, 1);
  XFillRectangle(display_, shape, gc, 0, 0, 8, 8);
  XFreeGC(display_, gc);
  XColor white{};
  white.red = white.green = white.blue = 0xFFFF;
  XColor black{};
  const Cursor cursor = XCreatePixmapCursor(display_, shape, shape, &white, &black, 0, 0);
  XDefineCursor(display_, window, cursor);
  XWarpPointer(display_, None, window, 0, 0, 0, 0, 40, 30);
  XSync(display_, False);

  CaptureFrame frame;
  auto with = open(Kind::Window, window, true);
  ASSERT_TRUE(with);
  ASSERT_TRUE(with->grab(frame, 1s));
  EXPECT_EQ(pixel_at(frame, 40, 30), bgra(kWhite));
  EXPECT_EQ(pixel_at(frame, 47, 37), bgra(kWhite));
  EXPECT_EQ(pixel_at(frame, 48, 38), bgra(kBlue));
  EXPECT_EQ(pixel_at(frame, 39, 29), bgra(kBlue));

  auto monitor = open(Kind::Monitor, monitor_id(), true);
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(monitor->grab(frame, 1s));
  EXPECT_EQ(pixel_at(frame, 40, 30), bgra(kWhite));

  auto without = open(Kind::Window, window, false);
  ASSERT_TRUE(without);
  ASSERT_TRUE(without->grab(frame, 1s));
  EXPECT_EQ(pixel_at(frame, 40, 30), bgra(kBlue));
  XFreeCursor(display_, cursor);
  XFreePixmap(display_, shape);
}

// The pointer drawn into a monitor's picture goes with it: a move that leaves the monitor after
// a read changes the picture; moves that stay elsewhere do not.
TEST_F(X11CaptureTest, the_pointer_leaving_the_area_changes_it) {
  x11::Session session;
  ASSERT_TRUE(session.ok());
  x11::ChangeWatch watch(session, session.root(), true);
  watch.set_area(0, 0, 960, 1080);  // the left half stands for a monitor
  const auto move_to = [&](int x, int y) {
    XTestFakeMotionEvent(display_, -1, x, y, CurrentTime);
    XSync(display_, False);
  };
  // Takes the watch's events until one of the pointer's has come.
  const auto take_move = [&] {
    return test_support::eventually([&] {
      bool moved = false;
      while (XPending(session.display()) > 0) {
        XEvent event;
        XNextEvent(session.display(), &event);
        moved = watch.take(event) && event.type == GenericEvent;
      }
      return moved;
    });
  };
  // A read, and where it drew the pointer in (as the capture tells the watch).
  const auto read = [&](std::optional<std::pair<int, int>> drawn) {
    (void)watch.reset();
    watch.pointer_drawn(drawn);
  };
  move_to(400, 300);
  ASSERT_TRUE(take_move());
  read(std::pair(400, 300));
  move_to(1500, 500);
  ASSERT_TRUE(take_move());
  EXPECT_TRUE(watch.changed()) << "the pointer left; its old image stays";
  read(std::nullopt);
  move_to(1600, 600);
  ASSERT_TRUE(take_move());
  EXPECT_FALSE(watch.changed()) << "a move elsewhere counts";
  move_to(950, 600);  // its image reaches in from outside
  ASSERT_TRUE(take_move());
  EXPECT_TRUE(watch.changed());

  // A warp sends no move: the watch sees it only when it looks.
  read(std::pair(950, 600));
  ASSERT_TRUE(watch.holds_pointer());
  watch.look_at_pointer();
  EXPECT_FALSE(watch.changed()) << "the pointer stands where it was drawn";
  XWarpPointer(display_, None, root_, 0, 0, 0, 0, 1500, 500);
  XSync(display_, False);
  watch.look_at_pointer();
  EXPECT_TRUE(watch.changed());
  read(std::nullopt);
  EXPECT_FALSE(watch.holds_pointer());
}

// A program that puts the pointer elsewhere (a warp) sends no move; the monitor's picture still
// shows it where it went, not where it was.
TEST_F(X11CaptureTest, a_warped_pointer_moves_in_the_monitor_picture) {
  const Window window = make_window(0, 0, 100, 100, kBlue);
  const Pixmap shape = XCreatePixmap(display_, window, 8, 8, 1);
  GC gc = XCreateGC(display_, shape, 0, nullptr);
  XSetForeground(display_, gc, 1);
  XFillRectangle(display_, shape, gc, 0, 0, 8, 8);
  XFreeGC(display_, gc);
  XColor white{};
  white.red = white.green = white.blue = 0xFFFF;
  XColor black{};
  const Cursor cursor = XCreatePixmapCursor(display_, shape, shape, &white, &black, 0, 0);
  XDefineCursor(display_, window, cursor);
  XWarpPointer(display_, None, window, 0, 0, 0, 0, 40, 30);
  XSync(display_, False);

  CaptureFrame frame;
  auto monitor = open(Kind::Monitor, monitor_id(), true);
  ASSERT_TRUE(monitor);
  ASSERT_TRUE(monitor->grab(frame, 1s));
  ASSERT_EQ(pixel_at(frame, 40, 30), bgra(kWhite));
  XWarpPointer(display_, None, window, 0, 0, 0, 0, 80, 80);
  XSync(display_, False);
  // In short grabs, as a capture worker that also looks at its other work grabs.
  ASSERT_TRUE(test_support::eventually([&] { return monitor->grab(frame, 20ms).has_value(); }));
  EXPECT_EQ(pixel_at(frame, 40, 30), bgra(kBlue));
  EXPECT_EQ(pixel_at(frame, 80, 80), bgra(kWhite));
  // The window's corner of the picture, the pointer's white square where it went.
  std::vector<std::uint8_t> rgba;
  for (std::uint32_t y = 0; y < 120; ++y) {
    for (std::uint32_t x = 0; x < 120; ++x) {
      const Bgra p = pixel_at(frame, x, y);
      rgba.insert(rgba.end(), {p[2], p[1], p[0], 255});
    }
  }
  EXPECT_TRUE(test_support::save_png(test_support::screenshot_path("capture_warped_pointer.png"),
                                     120, 120, rgba));
  XFreeCursor(display_, cursor);
  XFreePixmap(display_, shape);
}

}  // namespace
}  // namespace platform
