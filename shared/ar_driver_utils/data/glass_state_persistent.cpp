#include "shared/ar_driver_utils/data/glass_state_persistent.h"

#include <cstdint>

namespace ar_driver_utils::data {
namespace {

constexpr std::string_view kResourcePrefix = "glasses_state_";

// The source axis of one output axis, by the first pair whose output text is `axis`.
std::string_view source_axis(const std::vector<AxisPair>& pairs, std::string_view axis) {
  for (const auto& [output, input] : pairs) {
    if (output == axis) return input;
  }
  return axis;
}

float pick(std::string_view source, float yaw, float pitch, float roll) {
  if (source == "pitch") return pitch;
  if (source == "roll") return roll;
  return yaw;
}

float shaped(float value, bool invert, float sensitivity) {
  return (invert ? -value : value) * sensitivity;
}

bool must_escape(std::string_view name, std::size_t i) {
  const auto c = static_cast<unsigned char>(name[i]);
  if (c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == '%') return true;
  if (c != '.') return false;
  // Only dots that are part of a ".." run; a lone dot ("Air 2.0") stays.
  return (i > 0 && name[i - 1] == '.') || (i + 1 < name.size() && name[i + 1] == '.');
}

}  // namespace

std::vector<AxisPair> default_axis_pairs() {
  return {{"yaw", "yaw"}, {"pitch", "pitch"}, {"roll", "roll"}};
}

GlassStatePersistent GlassStatePersistent::default_for(std::string_view glasses_name) {
  GlassStatePersistent state;
  state.name = std::string(glasses_name);
  return state;
}

void GlassStatePersistent::ensure_default_axis_pairs() {
  if (axis_pairs.empty()) axis_pairs = default_axis_pairs();
}

void GlassStatePersistent::reset_keeping_name() {
  GlassStatePersistent fresh = default_for({});
  fresh.name = std::move(name);
  fresh.unknown_members = std::move(unknown_members);  // not ours to reset
  *this = std::move(fresh);
}

YawPitchRoll GlassStatePersistent::apply_axis_pairs(float yaw, float pitch, float roll) const {
  const float yaw_in = pick(source_axis(axis_pairs, "yaw"), yaw, pitch, roll);
  const float pitch_in = pick(source_axis(axis_pairs, "pitch"), yaw, pitch, roll);
  const float roll_in = pick(source_axis(axis_pairs, "roll"), yaw, pitch, roll);
  return {shaped(yaw_in, invert_yaw, yaw_sensitivity),
          shaped(pitch_in, invert_pitch, pitch_sensitivity),
          shaped(roll_in, invert_roll, roll_sensitivity)};
}

std::string glass_state_resource_name(std::string_view glasses_name) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out(kResourcePrefix);
  out.reserve(out.size() + glasses_name.size());
  for (std::size_t i = 0; i < glasses_name.size(); ++i) {
    const auto c = static_cast<unsigned char>(glasses_name[i]);
    if (c == ' ') {
      out.push_back('_');
    } else if (must_escape(glasses_name, i)) {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  // A file name has at most 255 bytes: a longer name keeps its start and a hash of the whole.
  constexpr std::size_t kMaxName = 200;
  if (out.size() > kMaxName) {
    std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : out) hash = (hash ^ c) * 1099511628211ull;
    out.resize(kMaxName - 17);
    out.push_back('~');
    for (int shift = 60; shift >= 0; shift -= 4) out.push_back(kHex[(hash >> shift) & 0xF]);
  }
  return out;
}

std::string glass_state_file_name(std::string_view glasses_name) {
  return glass_state_resource_name(glasses_name) + ".json";
}

}  // namespace ar_driver_utils::data
