#pragma once
// Clips that the player's tests generate with ffmpeg: a moving test picture of a few seconds, and
// still patterns whose colours tell which part of the frame a view shows.

#include <QColor>
#include <QImage>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>
#include <filesystem>
#include <numbers>
#include <optional>

namespace app::features::vr_video::testing {

inline bool ffmpeg_installed() {
  QProcess probe;
  probe.start(QStringLiteral("ffmpeg"), {QStringLiteral("-version")});
  return probe.waitForFinished(10000) && probe.exitCode() == 0;
}

/// Runs ffmpeg with `args`; true when it made the file.
inline bool run_ffmpeg(const QStringList& args, const std::filesystem::path& out) {
  QProcess ffmpeg;
  ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
  QStringList all{QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                  QStringLiteral("error"), QStringLiteral("-y")};
  all << args << QString::fromStdString(out.string());
  ffmpeg.start(QStringLiteral("ffmpeg"), all);
  if (!ffmpeg.waitForFinished(120000)) {
    ffmpeg.kill();
    ffmpeg.waitForFinished(5000);
    return false;
  }
  return ffmpeg.exitCode() == 0 && std::filesystem::exists(out);
}

/// A `seconds` long clip of ffmpeg's moving test picture, `width` x `height` at 25 frames.
inline std::optional<std::filesystem::path> test_picture_clip(const std::filesystem::path& folder,
                                                              double seconds, int width = 320,
                                                              int height = 180) {
  const auto out = folder / "test_picture.mkv";
  const QString source =
      QStringLiteral("testsrc2=size=%1x%2:rate=25:duration=%3").arg(width).arg(height).arg(seconds);
  if (!run_ffmpeg({QStringLiteral("-f"), QStringLiteral("lavfi"), QStringLiteral("-i"), source,
                   QStringLiteral("-c:v"), QStringLiteral("mpeg4"), QStringLiteral("-q:v"),
                   QStringLiteral("4")},
                  out)) {
    return std::nullopt;
  }
  return out;
}

/// A still picture made into a clip of `seconds` at 10 frames, losslessly, so that the colours
/// stay what the test drew.
inline std::optional<std::filesystem::path> still_clip(const QImage& picture,
                                                       const std::filesystem::path& folder,
                                                       const std::string& name,
                                                       double seconds = 3.0) {
  const auto png = folder / (name + ".png");
  if (!picture.save(QString::fromStdString(png.string()))) return std::nullopt;
  const auto out = folder / (name + ".mkv");
  if (!run_ffmpeg({QStringLiteral("-loop"), QStringLiteral("1"), QStringLiteral("-framerate"),
                   QStringLiteral("10"), QStringLiteral("-i"), QString::fromStdString(png.string()),
                   QStringLiteral("-t"), QString::number(seconds), QStringLiteral("-c:v"),
                   QStringLiteral("ffv1"), QStringLiteral("-pix_fmt"), QStringLiteral("bgr0")},
                  out)) {
    return std::nullopt;
  }
  return out;
}

/// The colours of the longitude sectors: sector k is centred on k·45°, k = 0..7 east of the
/// frame's centre; above 50° of latitude is white, below −50° dark grey.
inline QColor sector_colour(int k) {
  static const QColor colours[8] = {
      QColor(220, 30, 30),   // 0°: red
      QColor(230, 150, 20),  // 45°: orange
      QColor(30, 200, 30),   // 90°: green
      QColor(20, 200, 200),  // 135°: cyan
      QColor(30, 30, 220),   // 180°: blue
      QColor(160, 30, 200),  // -135°: violet
      QColor(220, 30, 160),  // -90°: magenta
      QColor(200, 200, 30),  // -45°: yellow
  };
  return colours[((k % 8) + 8) % 8];
}
inline QColor top_colour() { return QColor(240, 240, 240); }
inline QColor bottom_colour() { return QColor(60, 60, 60); }

/// The colour of the pattern at longitude `lon` and latitude `lat` (degrees).
inline QColor pattern_colour(double lon, double lat) {
  if (lat > 50.0) return top_colour();
  if (lat < -50.0) return bottom_colour();
  return sector_colour(static_cast<int>(std::lround(lon / 45.0)));
}

/// An equirectangular picture spanning `span` degrees of longitude (360 or 180) of the pattern.
inline QImage equirect_pattern(int width, int height, double span) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    const double lat = 90.0 - (y + 0.5) * 180.0 / height;
    for (int x = 0; x < width; ++x) {
      const double lon = ((x + 0.5) / width - 0.5) * span;
      image.setPixelColor(x, y, pattern_colour(lon, lat));
    }
  }
  return image;
}

/// A flat picture: red left half, green right half, a blue band across the top tenth.
inline QImage flat_pattern(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      QColor c = x < width / 2 ? QColor(220, 30, 30) : QColor(30, 200, 30);
      if (y < height / 10) c = QColor(30, 30, 220);
      image.setPixelColor(x, y, c);
    }
  }
  return image;
}

/// Whether two colours are within `tolerance` in each channel.
inline bool close_to(QColor a, QColor b, int tolerance = 40) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

}  // namespace app::features::vr_video::testing
