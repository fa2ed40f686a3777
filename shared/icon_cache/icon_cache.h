#pragma once
// The icon caches of the app mover and of the renderer's app catalog: one PNG file per source (an
// executable or an application entry), named by a hash of the source's path, in a folder of the
// user's own cache. Files are written whole under a temporary name and renamed, and a file older
// than its source is made again. Icon files from outside are read with bounded size; SVG icons
// are drawn with librsvg.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

namespace icon_cache {

/// "$XDG_CACHE_HOME/orvel_xr/<name>" ($HOME/.cache without the variable), made 0700 with its
/// missing parents; none when it cannot be made or is not a private folder of this user.
std::optional<std::string> icon_cache_dir(std::string_view name = "icon_cache");

/// SipHash-1-3 with both keys zero.
std::uint64_t siphash13(std::string_view bytes);
/// Sixteen lower-case hexadecimal digits of the hash of the path's bytes, and ".png".
std::string icon_file_name(std::string_view source);

/// The cached file of `source`, when it is a PNG file at least as new as `reference` (the file
/// the icon was drawn from; the check is skipped when it cannot be read).
std::optional<std::string> cached_icon(std::string_view source, const std::string& folder,
                                       const std::string& reference);

/// Stores `width` × `height` RGBA pixels as the cached PNG of `source`; its path, or none when
/// the pixels do not fit the size or the file cannot be written.
std::optional<std::string> store_icon(std::string_view source, const std::string& folder,
                                      std::uint32_t width, std::uint32_t height,
                                      const std::vector<std::uint8_t>& rgba);

/// RGBA pixels of a PNG file of at most 1024 × 1024 pixels; none for any other file, and for one
/// whose chunks claim more bytes than it holds.
struct Pixels {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
};
std::optional<Pixels> read_png(const std::string& path);

/// The side of the square an SVG icon is drawn into: the size of the icons the cache holds.
constexpr std::uint32_t kSvgIconSide = 256;

/// The longest one SVG icon may take to draw.
inline constexpr std::chrono::milliseconds kSvgDrawDeadline{2000};

/// RGBA pixels of an icon file found for an application: an SVG file (by its ".svg" name, at
/// most 8 MiB) drawn into a `kSvgIconSide` square as `rasterize_svg` draws it, any other file
/// read as `read_png` does.
std::optional<Pixels> read_icon_file(const std::string& path, std::stop_token stop = {});

/// An SVG document drawn into a `side` × `side` square (at most 1024), its proportions kept and
/// centred; none for a document that does not parse or draw. It reads no other file. It is drawn
/// in a child process, given up (none) when it takes longer than `deadline` or a stop is
/// requested.
std::optional<Pixels> rasterize_svg(std::span<const unsigned char> bytes, std::uint32_t side,
                                    std::stop_token stop = {},
                                    std::chrono::milliseconds deadline = kSvgDrawDeadline);

/// RGBA pixels (straight alpha, rows from the top) of an image file whose format is told by its
/// first bytes (PNG, JPEG, BMP or GIF); none for a file over 8 MiB, an image over 1024 × 1024
/// (checked before decoding), an empty image, or one that does not decode.
std::optional<Pixels> load_icon_rgba(const std::string& path);

/// The same for image bytes held in memory.
std::optional<Pixels> decode_icon(std::span<const unsigned char> bytes);

}  // namespace icon_cache
