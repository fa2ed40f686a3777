#pragma once
// The user's choice of graphics API and DX12 shader compiler, and the cached result of the
// renderer's GPU probe.

#include <QString>

#include <optional>

#include <tl/expected.hpp>

#include "app/core/error.h"

namespace app::services {

enum class GpuBackendPreference { auto_, vulkan, dx12 };

/// The stored name: "auto", "vulkan" or "dx12".
QString storage_name(GpuBackendPreference preference);
/// None or an unknown text (names match exactly, case included) gives `auto_`.
GpuBackendPreference gpu_backend_from_storage(const std::optional<QString>& text);
/// "GpuBackendPreference." + the name.
QString to_text(GpuBackendPreference preference);

enum class Dx12CompilerPreference { fxc, dxc };

/// The stored name, also the renderer's "--dxcompiler" word: "fxc" or "dxc".
QString storage_name(Dx12CompilerPreference preference);
/// None or an unknown text gives `fxc`.
Dx12CompilerPreference dx12_compiler_from_storage(const std::optional<QString>& text);
/// "Dx12CompilerPreference." + the name.
QString to_text(Dx12CompilerPreference preference);

/// Which kinds of graphics adapters the probe found.
struct SupportedGpuBackends {
  bool vulkan = false;
  bool dx12 = false;

  /// {"vulkan":bool,"dx12":bool}, compact.
  QString toJson() const;
  /// None unless the text is an object with both members as bools.
  static std::optional<SupportedGpuBackends> fromJson(const QString& text);
  /// As `fromJson`, but tells a broken text (not JSON, not an object, a member of another kind:
  /// an error) from an incomplete one (a member missing: none).
  static core::Result<std::optional<SupportedGpuBackends>> decode(const QString& text);
  /// "SupportedGpuBackends(vulkan: true, dx12: false)".
  QString toString() const;
  bool operator==(const SupportedGpuBackends&) const = default;
};

}  // namespace app::services
