#pragma once
// An opaque native service object held by the app. The app's share of the native count is
// dropped when the last copy of the handle goes away.

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <utility>

namespace app::services::native {

/// One native object: its address, the library's size hint, and the release of the app's share.
class NativeObject {
 public:
  NativeObject(std::uint64_t address, std::int32_t size_hint,
               std::function<void(std::uint64_t)> release)
      : address_(address), size_hint_(size_hint), release_(std::move(release)) {}
  ~NativeObject() {
    if (release_) release_(address_);
  }
  NativeObject(const NativeObject&) = delete;
  NativeObject& operator=(const NativeObject&) = delete;

  std::uint64_t address() const { return address_; }
  std::int32_t size_hint() const { return size_hint_; }

 private:
  std::uint64_t address_;
  std::int32_t size_hint_;
  std::function<void(std::uint64_t)> release_;
};

/// A typed, shared handle; `Tag::kType` is the native type's name.
template <class Tag>
class NativeHandle {
 public:
  using tag_type = Tag;
  static constexpr std::string_view kType = Tag::kType;

  NativeHandle() = default;
  explicit NativeHandle(std::shared_ptr<const NativeObject> object) : object_(std::move(object)) {}

  explicit operator bool() const { return object_ != nullptr; }
  std::uint64_t address() const { return object_ ? object_->address() : 0; }
  const std::shared_ptr<const NativeObject>& object() const { return object_; }
  bool operator==(const NativeHandle& other) const { return address() == other.address(); }

 private:
  std::shared_ptr<const NativeObject> object_;
};

// clang-format off
struct GlassesServiceTag { static constexpr std::string_view kType = "GlassesService"; };
struct SocketServiceTag { static constexpr std::string_view kType = "SocketService"; };
struct VigemServiceTag { static constexpr std::string_view kType = "VigemService"; };
struct ScapServiceTag { static constexpr std::string_view kType = "ScapService"; };
struct VirtualDisplayTag { static constexpr std::string_view kType = "VirtualDisplay"; };
struct DisplaySetupManagerTag { static constexpr std::string_view kType = "RiRididDisplaySetupManager"; };
struct ArDisplaySetupStateTag { static constexpr std::string_view kType = "ArDisplaySetupState"; };
// clang-format on

using GlassesServiceHandle = NativeHandle<GlassesServiceTag>;
using SocketServiceHandle = NativeHandle<SocketServiceTag>;
using VigemServiceHandle = NativeHandle<VigemServiceTag>;
using ScapServiceHandle = NativeHandle<ScapServiceTag>;
using VirtualDisplayHandle = NativeHandle<VirtualDisplayTag>;
using DisplaySetupManagerHandle = NativeHandle<DisplaySetupManagerTag>;
using ArDisplaySetupStateHandle = NativeHandle<ArDisplaySetupStateTag>;

}  // namespace app::services::native
