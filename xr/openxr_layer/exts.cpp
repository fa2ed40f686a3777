#include "xr/openxr_layer/exts.h"

#include <algorithm>

#include <openxr/openxr_reflection.h>

namespace openxr_layer {

const std::vector<std::string_view>& registered_extension_names() {
  static const std::vector<std::string_view> names = {
#define ORVELXR_EXT_NAME(name, number) #name,
      XR_LIST_EXTENSIONS(ORVELXR_EXT_NAME)
#undef ORVELXR_EXT_NAME
  };
  return names;
}

namespace {

std::size_t flag_index(std::string_view name) {
  const auto& names = registered_extension_names();
  const auto it = std::find(names.begin(), names.end(), name);
  return it == names.end() ? OxrExtensions::kMaxFlags
                           : static_cast<std::size_t>(it - names.begin());
}

bool has(const std::vector<std::string>& list, const std::string& name) {
  return std::find(list.begin(), list.end(), name) != list.end();
}

}  // namespace

OxrExtensions& OxrExtensions::enable(std::string_view name) {
  const std::size_t i = flag_index(name);
  if (i < kMaxFlags) {
    flags_.set(i);
  } else if (!has(other, std::string(name))) {
    other.emplace_back(name);
  }
  return *this;
}

bool OxrExtensions::contains(std::string_view name) const {
  const std::size_t i = flag_index(name);
  return i < kMaxFlags ? flags_.test(i) : has(other, std::string(name));
}

OxrExtensions OxrExtensions::intersection(const OxrExtensions& b) const {
  OxrExtensions out;
  out.flags_ = flags_ & b.flags_;
  for (const auto& n : other) {
    if (has(b.other, n)) out.other.push_back(n);
  }
  return out;
}

OxrExtensions OxrExtensions::union_with(const OxrExtensions& b) const {
  OxrExtensions out = *this;
  out.flags_ |= b.flags_;
  for (const auto& n : b.other) {
    if (!has(out.other, n)) out.other.push_back(n);
  }
  return out;
}

bool OxrExtensions::is_subset_of(const OxrExtensions& b) const { return intersection(b) == *this; }

std::vector<std::string> OxrExtensions::names() const {
  std::vector<std::string> out;
  const auto& registered = registered_extension_names();
  for (std::size_t i = 0; i < registered.size() && i < kMaxFlags; ++i) {
    if (flags_.test(i)) out.emplace_back(registered[i]);
  }
  out.insert(out.end(), other.begin(), other.end());
  return out;
}

std::vector<std::string> OxrExtensions::missing_from(const OxrExtensions& offered) const {
  std::vector<std::string> out;
  const auto& registered = registered_extension_names();
  const auto missing = flags_ & ~offered.flags_;
  for (std::size_t i = 0; i < registered.size() && i < kMaxFlags; ++i) {
    if (missing.test(i)) out.emplace_back(registered[i]);
  }
  for (const auto& n : other) {
    if (!has(offered.other, n)) out.push_back(n);
  }
  return out;
}

bool operator==(const OxrExtensions& a, const OxrExtensions& b) {
  if (a.flags_ != b.flags_ || a.other.size() != b.other.size()) return false;
  return std::all_of(a.other.begin(), a.other.end(),
                     [&](const auto& n) { return has(b.other, n); });
}

NameFault extension_name_fault(const std::string& name, std::string* reason) {
  if (const auto at = name.find('\0'); at != std::string::npos) {
    *reason = "data provided contains an interior nul byte at pos " + std::to_string(at);
    return NameFault::InteriorNul;
  }
  // UTF-8: every lead byte followed by the right number of continuation bytes.
  for (std::size_t i = 0; i < name.size();) {
    const auto c = static_cast<unsigned char>(name[i]);
    const std::size_t extra = c < 0x80           ? 0
                              : (c >> 5) == 0x6  ? 1
                              : (c >> 4) == 0xE  ? 2
                              : (c >> 3) == 0x1E ? 3
                                                 : 99;
    if (extra == 99 || i + extra >= name.size()) {
      *reason = "invalid utf-8 sequence of 1 bytes from index " + std::to_string(i);
      return NameFault::InvalidUtf8;
    }
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((static_cast<unsigned char>(name[i + k]) >> 6) != 0x2) {
        *reason = "invalid utf-8 sequence of 1 bytes from index " + std::to_string(i);
        return NameFault::InvalidUtf8;
      }
    }
    i += extra + 1;
  }
  return NameFault::None;
}

}  // namespace openxr_layer
