// Build-time tool: draws the launcher's built-in web-app icons and the badge glyphs, and writes
// them as PNG bytes, with the label font's bytes, into one C++ source file.
//   make_app_images OUTPUT.cpp LABEL_FONT.ttf GLYPH_FONT.ttf
// The icons are plain shapes of our own on coloured discs, not any brand's logo.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#define STBTT_STATIC
#define STB_TRUETYPE_IMPLEMENTATION
#include <stb/stb_truetype.h>
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

constexpr int kSide = 256;
constexpr float kCentre = 128.0f;

struct Rgb {
  float r, g, b;
};
using Shape = std::function<bool(float, float)>;

struct Canvas {
  std::vector<float> rgba = std::vector<float>(kSide * kSide * 4, 0.0f);

  // Paints `colour` over the canvas where `inside` holds, 4 x 4 samples a pixel.
  void fill(Rgb colour, const Shape& inside, float opacity = 1.0f) {
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        int hits = 0;
        for (int sy = 0; sy < 4; ++sy) {
          for (int sx = 0; sx < 4; ++sx) {
            hits += inside(x + (sx + 0.5f) / 4, y + (sy + 0.5f) / 4) ? 1 : 0;
          }
        }
        blend(x, y, colour, opacity * static_cast<float>(hits) / 16.0f);
      }
    }
  }
  void blend(int x, int y, Rgb c, float a) {
    if (a <= 0) return;
    float* p = &rgba[(y * kSide + x) * 4];
    const float out = a + p[3] * (1 - a);
    p[0] = (c.r * a + p[0] * p[3] * (1 - a)) / out;
    p[1] = (c.g * a + p[1] * p[3] * (1 - a)) / out;
    p[2] = (c.b * a + p[2] * p[3] * (1 - a)) / out;
    p[3] = out;
  }
  std::vector<unsigned char> bytes() const {
    std::vector<unsigned char> out(rgba.size());
    for (std::size_t i = 0; i < rgba.size(); ++i) {
      out[i] = static_cast<unsigned char>(std::lround(std::clamp(rgba[i], 0.0f, 1.0f) * 255));
    }
    return out;
  }
};

// ---- shapes ----

Shape disc(float cx, float cy, float r) {
  return [=](float x, float y) { return std::hypot(x - cx, y - cy) <= r; };
}
Shape stroke(float ax, float ay, float bx, float by, float half_width) {
  return [=](float x, float y) {
    const float dx = bx - ax, dy = by - ay;
    const float t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0f, 1.0f);
    return std::hypot(x - (ax + t * dx), y - (ay + t * dy)) <= half_width;
  };
}
Shape polygon(std::vector<std::array<float, 2>> points) {
  return [=](float x, float y) {
    bool in = false;
    for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
      const auto& a = points[i];
      const auto& b = points[j];
      if ((a[1] > y) != (b[1] > y) && x < (b[0] - a[0]) * (y - a[1]) / (b[1] - a[1]) + a[0]) {
        in = !in;
      }
    }
    return in;
  };
}
Shape rounded_rect(float x0, float y0, float x1, float y1, float r) {
  return [=](float x, float y) {
    const float qx = std::max(std::max(x0 + r - x, x - (x1 - r)), 0.0f);
    const float qy = std::max(std::max(y0 + r - y, y - (y1 - r)), 0.0f);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && std::hypot(qx, qy) <= r;
  };
}
Shape arc(float cx, float cy, float r, float half_width, float from, float to) {
  return [=](float x, float y) {
    const float a = std::atan2(y - cy, x - cx);
    return a >= from && a <= to && std::fabs(std::hypot(x - cx, y - cy) - r) <= half_width;
  };
}
Shape any(std::vector<Shape> shapes) {
  return [=](float x, float y) {
    for (const auto& s : shapes) {
      if (s(x, y)) return true;
    }
    return false;
  };
}

Shape background() { return disc(kCentre, kCentre, 120); }

// ---- fonts ----

struct Font {
  std::vector<unsigned char> bytes;
  stbtt_fontinfo info{};
};

std::vector<unsigned char> read_file(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The character's coverage, centred on (cx, cy) with its cap height about `height` pixels.
std::vector<float> glyph_coverage(const Font& font, int codepoint, float height, float cx,
                                  float cy) {
  std::vector<float> cov(kSide * kSide, 0.0f);
  const float scale = stbtt_ScaleForPixelHeight(&font.info, height * 1.4f);
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  stbtt_GetCodepointBitmapBox(&font.info, codepoint, scale, scale, &x0, &y0, &x1, &y1);
  const int w = x1 - x0, h = y1 - y0;
  if (w <= 0 || h <= 0) return cov;
  std::vector<unsigned char> bitmap(static_cast<std::size_t>(w * h));
  stbtt_MakeCodepointBitmap(&font.info, bitmap.data(), w, h, w, scale, scale, codepoint);
  const int left = static_cast<int>(std::lround(cx - w / 2.0f));
  const int top = static_cast<int>(std::lround(cy - h / 2.0f));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const int px = left + x, py = top + y;
      if (px < 0 || py < 0 || px >= kSide || py >= kSide) continue;
      cov[py * kSide + px] = bitmap[y * w + x] / 255.0f;
    }
  }
  return cov;
}

void letter(Canvas& canvas, const Font& font, int codepoint, Rgb colour, float height,
            float cx = kCentre, float cy = kCentre) {
  const auto cov = glyph_coverage(font, codepoint, height, cx, cy);
  for (int y = 0; y < kSide; ++y) {
    for (int x = 0; x < kSide; ++x) canvas.blend(x, y, colour, cov[y * kSide + x]);
  }
}

constexpr Rgb kWhite{1, 1, 1};

// ---- the built-in icons ----

struct Icon {
  const char* key;
  std::function<void(Canvas&, const Font&)> draw;
};

std::vector<Icon> icons() {
  const float pi = std::numbers::pi_v<float>;
  return {
      {"video",
       [](Canvas& c, const Font&) {
         c.fill({0.86f, 0.14f, 0.14f}, background());
         c.fill(kWhite, polygon({{104, 82}, {104, 174}, {180, 128}}));
       }},
      {"stream",
       [](Canvas& c, const Font&) {
         c.fill({0.52f, 0.32f, 0.9f}, background());
         c.fill(kWhite, any({rounded_rect(72, 70, 184, 160, 14),
                             polygon({{96, 158}, {96, 192}, {130, 158}})}));
         c.fill({0.52f, 0.32f, 0.9f},
                any({rounded_rect(108, 92, 120, 132, 4), rounded_rect(140, 92, 152, 132, 4)}));
       }},
      {"search",
       [](Canvas& c, const Font& f) {
         c.fill(kWhite, background());
         letter(c, f, 'G', {0.26f, 0.52f, 0.96f}, 110);
       }},
      {"maps",
       [](Canvas& c, const Font&) {
         c.fill({0.2f, 0.66f, 0.33f}, background());
         c.fill(kWhite, any({disc(128, 104, 40), polygon({{92, 120}, {164, 120}, {128, 190}})}));
         c.fill({0.2f, 0.66f, 0.33f}, disc(128, 104, 16));
       }},
      {"chat",
       [pi](Canvas& c, const Font&) {
         c.fill({0.06f, 0.64f, 0.5f}, background());
         std::vector<Shape> sides;
         for (int i = 0; i < 6; ++i) {
           const float a = pi / 3 * i + pi / 6, b = pi / 3 * (i + 1) + pi / 6;
           sides.push_back(stroke(128 + 58 * std::cos(a), 128 + 58 * std::sin(a),
                                  128 + 58 * std::cos(b), 128 + 58 * std::sin(b), 9));
         }
         c.fill(kWhite, any(sides));
       }},
      {"spark",
       [pi](Canvas& c, const Font&) {
         c.fill({0.85f, 0.47f, 0.34f}, background());
         std::vector<Shape> rays;
         for (int i = 0; i < 8; ++i) {
           const float a = pi / 4 * i;
           rays.push_back(stroke(128, 128, 128 + 62 * std::cos(a), 128 + 62 * std::sin(a), 9));
         }
         c.fill(kWhite, any(rays));
       }},
      {"code",
       [](Canvas& c, const Font&) {
         c.fill({0.14f, 0.16f, 0.2f}, background());
         c.fill(kWhite, any({stroke(104, 86, 64, 128, 10), stroke(64, 128, 104, 170, 10),
                             stroke(152, 86, 192, 128, 10), stroke(192, 128, 152, 170, 10),
                             stroke(140, 76, 116, 180, 8)}));
       }},
      {"notes",
       [](Canvas& c, const Font& f) {
         c.fill(kWhite, background());
         c.fill({0.1f, 0.1f, 0.1f}, rounded_rect(70, 70, 186, 186, 12));
         c.fill(kWhite, rounded_rect(82, 82, 174, 174, 6));
         letter(c, f, 'N', {0.1f, 0.1f, 0.1f}, 64);
       }},
      {"design",
       [](Canvas& c, const Font&) {
         c.fill({0.12f, 0.12f, 0.12f}, background());
         c.fill({0.95f, 0.3f, 0.2f}, disc(108, 82, 20));
         c.fill({1.0f, 0.45f, 0.4f}, disc(148, 82, 20));
         c.fill({0.65f, 0.35f, 1.0f}, disc(108, 128, 20));
         c.fill({0.1f, 0.74f, 0.95f}, disc(148, 128, 20));
         c.fill({0.04f, 0.8f, 0.5f}, disc(108, 174, 20));
       }},
      {"cross",
       [](Canvas& c, const Font&) {
         c.fill({0.05f, 0.05f, 0.05f}, background());
         c.fill(kWhite, any({stroke(86, 80, 170, 176, 11), stroke(170, 80, 86, 176, 6)}));
       }},
      {"voice",
       [](Canvas& c, const Font&) {
         c.fill({0.35f, 0.4f, 0.95f}, background());
         c.fill(kWhite, rounded_rect(64, 88, 192, 170, 34));
         c.fill({0.35f, 0.4f, 0.95f}, any({disc(104, 126, 13), disc(152, 126, 13)}));
       }},
      {"forum",
       [](Canvas& c, const Font&) {
         c.fill({1.0f, 0.27f, 0.0f}, background());
         c.fill(kWhite, any({[](float x, float y) {
                               const float dx = (x - 128) / 70, dy = (y - 138) / 48;
                               return dx * dx + dy * dy <= 1;
                             },
                             disc(168, 76, 12), stroke(128, 92, 144, 60, 5)}));
         c.fill({1.0f, 0.27f, 0.0f}, any({disc(104, 132, 11), disc(152, 132, 11)}));
       }},
      {"music",
       [pi](Canvas& c, const Font&) {
         c.fill({0.11f, 0.73f, 0.33f}, background());
         c.fill({0.07f, 0.07f, 0.07f}, any({arc(128, 196, 110, 9, -pi * 0.72f, -pi * 0.28f),
                                            arc(128, 196, 82, 8, -pi * 0.7f, -pi * 0.3f),
                                            arc(128, 196, 56, 7, -pi * 0.68f, -pi * 0.32f)}));
       }},
      {"movies",
       [](Canvas& c, const Font& f) {
         c.fill({0.05f, 0.05f, 0.05f}, background());
         letter(c, f, 'N', {0.9f, 0.04f, 0.08f}, 120);
       }},
      {"edit",
       [](Canvas& c, const Font&) {
         c.fill({0.15f, 0.18f, 0.25f}, background());
         c.fill(kWhite,
                any({stroke(96, 160, 164, 92, 16), polygon({{78, 178}, {86, 146}, {110, 170}})}));
         c.fill({0.15f, 0.18f, 0.25f}, stroke(150, 106, 162, 118, 3));
       }},
  };
}

std::vector<unsigned char> png(const Canvas& canvas) {
  std::vector<unsigned char> out;
  const auto pixels = canvas.bytes();
  stbi_write_png_to_func(
      [](void* context, void* data, int size) {
        auto* o = static_cast<std::vector<unsigned char>*>(context);
        o->insert(o->end(), static_cast<unsigned char*>(data),
                  static_cast<unsigned char*>(data) + size);
      },
      &out, kSide, kSide, 4, pixels.data(), kSide * 4);
  return out;
}

void write_array(std::ofstream& out, const std::string& name,
                 const std::vector<unsigned char>& bytes) {
  out << "const unsigned char " << name << "[] = {";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 24 == 0) out << "\n";
    out << static_cast<int>(bytes[i]) << ",";
  }
  out << "\n};\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: make_app_images OUTPUT.cpp LABEL_FONT.ttf GLYPH_FONT.ttf\n");
    return 2;
  }
  Font glyphs;
  glyphs.bytes = read_file(argv[3]);
  const auto label_font = read_file(argv[2]);
  if (label_font.empty() || glyphs.bytes.empty() ||
      !stbtt_InitFont(&glyphs.info, glyphs.bytes.data(), 0)) {
    std::fprintf(stderr, "make_app_images: cannot read the fonts\n");
    return 1;
  }
  std::ofstream out(argv[1], std::ios::binary);
  out << "// Generated by make_app_images; do not edit.\n"
         "#include \"xr_stage/stage_plugins/app_icons/embedded_images.h\"\n\n"
         "namespace xr_stage::stage_plugins::app_icons::embedded {\nnamespace {\n";
  write_array(out, "kLabelFontBytes", label_font);
  const auto drawn = icons();
  for (const auto& icon : drawn) {
    Canvas canvas;
    icon.draw(canvas, glyphs);
    write_array(out, std::string("kIcon_") + icon.key, png(canvas));
  }
  const std::string characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ?";
  for (const char ch : characters) {
    Canvas canvas;
    letter(canvas, glyphs, ch, kWhite, 120);
    write_array(out,
                std::string("kGlyph_") + (ch == '?' ? std::string("question") : std::string(1, ch)),
                png(canvas));
  }
  out << "}  // namespace\n\n"
         "std::span<const unsigned char> label_font() { return kLabelFontBytes; }\n\n"
         "std::span<const unsigned char> icon_png(std::string_view key) {\n";
  for (const auto& icon : drawn) {
    out << "  if (key == \"" << icon.key << "\") return kIcon_" << icon.key << ";\n";
  }
  out << "  return {};\n}\n\nstd::span<const unsigned char> glyph_png(char c) {\n  switch (c) {\n";
  for (const char ch : characters) {
    if (ch == '?') continue;
    out << "    case '" << ch << "': return kGlyph_" << ch << ";\n";
  }
  out << "    default: return kGlyph_question;\n  }\n}\n\n"
         "}  // namespace xr_stage::stage_plugins::app_icons::embedded\n";
  return out.good() ? 0 : 1;
}
