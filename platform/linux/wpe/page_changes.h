#pragma once
// What a newly painted page buffer changed: compared with the pixels the frames handed out so far
// show, row band by row band, so that a frame brings only the parts that differ.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/browser_engine.h"

namespace platform::wpe {

/// A painted page buffer: B, G, R, A/X bytes, `stride` bytes a row.
struct PaintedBuffer {
  const std::uint8_t* pixels = nullptr;
  std::size_t stride = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  /// The fourth byte is no alpha: the frame makes it opaque.
  bool opaque = false;
};

/// The frame that shows `buffer` to a caller who has `seen` (the pixels of the frames before, as
/// painted), bringing `seen` up to date: the parts that changed, the whole page when `whole`
/// is asked, `seen` is of another size or everything changed, and none when nothing did.
std::optional<WebViewFrame> page_changes(const PaintedBuffer& buffer, bool whole,
                                         std::vector<std::uint8_t>& seen);

}  // namespace platform::wpe
