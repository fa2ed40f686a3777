#include "native_core/virtual_display/edid.h"

#include <algorithm>
#include <array>

namespace native_core::virtual_display {
namespace {

// "ORV" packed as three 5-bit letters, big-endian, as EDID manufacturer ids are.
constexpr std::array<std::uint8_t, 2> kManufacturer{0x3E, 0x56};
// Product code, little-endian: "VD".
constexpr std::array<std::uint8_t, 2> kProduct{0x56, 0x44};
constexpr std::array<std::uint8_t, 8> kHeader{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};

void put_descriptor(std::vector<std::uint8_t>& edid, std::size_t at, std::uint8_t tag,
                    std::string_view text) {
  edid[at + 3] = tag;
  // Bytes 0-2 and 4 stay 0, as a display descriptor has them.
  const std::size_t n = std::min<std::size_t>(text.size(), 13);
  std::copy_n(text.begin(), n, edid.begin() + static_cast<std::ptrdiff_t>(at + 5));
  if (n < 13) {
    edid[at + 5 + n] = 0x0A;
    std::fill(edid.begin() + static_cast<std::ptrdiff_t>(at + 6 + n),
              edid.begin() + static_cast<std::ptrdiff_t>(at + 18), 0x20);
  }
}

}  // namespace

std::vector<std::uint8_t> make_virtual_monitor_edid(std::uint32_t serial, std::string_view name) {
  std::vector<std::uint8_t> edid(kEdidBlockBytes, 0);
  std::copy(kHeader.begin(), kHeader.end(), edid.begin());
  edid[8] = kManufacturer[0];
  edid[9] = kManufacturer[1];
  edid[10] = kProduct[0];
  edid[11] = kProduct[1];
  for (int i = 0; i < 4; ++i) edid[12 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
  edid[16] = 1;   // week
  edid[17] = 36;  // year - 1990
  edid[18] = 1;   // version 1.4
  edid[19] = 4;
  edid[20] = 0xA5;  // digital, 8 bits per colour, DisplayPort
  edid[24] = 0x06;  // RGB 4:4:4, preferred timing is native
  // The first descriptor stays empty: the driver's modes come from the server, not from here.
  for (std::size_t at : {54, 90, 108}) edid[at + 3] = 0x10;  // dummy descriptors
  put_descriptor(edid, 72, 0xFC, name);
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i + 1 < kEdidBlockBytes; ++i)
    sum = static_cast<std::uint8_t>(sum + edid[i]);
  edid[127] = static_cast<std::uint8_t>(0x100 - sum);
  return edid;
}

std::optional<std::uint32_t> edid_serial(std::span<const std::uint8_t> edid) {
  if (edid.size() < 16) return std::nullopt;
  return std::uint32_t{edid[12]} | std::uint32_t{edid[13]} << 8 | std::uint32_t{edid[14]} << 16 |
         std::uint32_t{edid[15]} << 24;
}

std::optional<std::uint32_t> virtual_monitor_serial(std::span<const std::uint8_t> edid) {
  if (edid.size() < 16 || !std::equal(kHeader.begin(), kHeader.end(), edid.begin()) ||
      edid[8] != kManufacturer[0] || edid[9] != kManufacturer[1] || edid[10] != kProduct[0] ||
      edid[11] != kProduct[1]) {
    return std::nullopt;
  }
  return edid_serial(edid);
}

}  // namespace native_core::virtual_display
