#pragma once
// The extension set: one flag per registered OpenXR extension name, and the other names.

#include <bitset>
#include <string>
#include <string_view>
#include <vector>

namespace openxr_layer {

/// The registered extension names this layer knows, in registry order.
const std::vector<std::string_view>& registered_extension_names();

class OxrExtensions {
 public:
  static constexpr std::size_t kMaxFlags = 256;

  /// Sets the flag of a registered name, or adds it to `other`.
  OxrExtensions& enable(std::string_view name);
  bool contains(std::string_view name) const;

  OxrExtensions intersection(const OxrExtensions& b) const;
  OxrExtensions union_with(const OxrExtensions& b) const;
  bool is_subset_of(const OxrExtensions& b) const;
  /// The set names: registered flags in registry order, then `other`.
  std::vector<std::string> names() const;
  /// Names in this request that `offered` lacks: flags first, then `other`.
  std::vector<std::string> missing_from(const OxrExtensions& offered) const;

  std::vector<std::string> other;
  friend bool operator==(const OxrExtensions& a, const OxrExtensions& b);

 private:
  std::bitset<kMaxFlags> flags_;
};

/// Why a name is not fit for a log line, if it is not.
enum class NameFault { None, InteriorNul, InvalidUtf8 };
/// A name fit for a log line has no NUL inside and is valid UTF-8; `reason` says why not.
NameFault extension_name_fault(const std::string& name, std::string* reason);

}  // namespace openxr_layer
