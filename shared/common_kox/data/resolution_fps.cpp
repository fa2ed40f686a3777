#include "shared/common_kox/data/fps.h"
#include "shared/common_kox/data/resolution.h"

namespace common_kox::data {
namespace {

constexpr std::array<std::string_view, 7> kResolutionTexts = {"480p",  "720p",  "1080p",   "1440p",
                                                              "2160p", "4320p", "Captured"};
constexpr std::array<std::string_view, 5> kFpsTexts = {"30", "60", "75", "90", "120"};
constexpr std::array<std::uint32_t, 5> kFpsValues = {30, 60, 75, 90, 120};

template <class E, std::size_t N>
std::optional<E> find_text(const std::array<std::string_view, N>& texts, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (texts[i] == text) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace

std::string_view to_string_value(Resolution value) {
  return kResolutionTexts[static_cast<std::size_t>(value)];
}

std::optional<Resolution> resolution_from_string(std::string_view text) {
  return find_text<Resolution>(kResolutionTexts, text);
}

std::string_view to_string_value(Fps value) { return kFpsTexts[static_cast<std::size_t>(value)]; }

std::uint32_t to_int(Fps value) { return kFpsValues[static_cast<std::size_t>(value)]; }

std::optional<Fps> fps_from_string(std::string_view text) {
  return find_text<Fps>(kFpsTexts, text);
}

}  // namespace common_kox::data
