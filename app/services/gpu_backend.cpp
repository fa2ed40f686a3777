#include "app/services/gpu_backend.h"

#include <nlohmann/json.hpp>

namespace app::services {
namespace {

QString flag(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

QString storage_name(GpuBackendPreference preference) {
  switch (preference) {
    case GpuBackendPreference::vulkan:
      return QStringLiteral("vulkan");
    case GpuBackendPreference::dx12:
      return QStringLiteral("dx12");
    case GpuBackendPreference::auto_:
      break;
  }
  return QStringLiteral("auto");
}

GpuBackendPreference gpu_backend_from_storage(const std::optional<QString>& text) {
  if (!text) return GpuBackendPreference::auto_;
  for (auto value :
       {GpuBackendPreference::auto_, GpuBackendPreference::vulkan, GpuBackendPreference::dx12}) {
    if (storage_name(value) == *text) return value;
  }
  return GpuBackendPreference::auto_;
}

QString to_text(GpuBackendPreference preference) {
  return QStringLiteral("GpuBackendPreference.") + storage_name(preference);
}

QString storage_name(Dx12CompilerPreference preference) {
  return preference == Dx12CompilerPreference::dxc ? QStringLiteral("dxc") : QStringLiteral("fxc");
}

Dx12CompilerPreference dx12_compiler_from_storage(const std::optional<QString>& text) {
  if (text && *text == storage_name(Dx12CompilerPreference::dxc)) {
    return Dx12CompilerPreference::dxc;
  }
  return Dx12CompilerPreference::fxc;
}

QString to_text(Dx12CompilerPreference preference) {
  return QStringLiteral("Dx12CompilerPreference.") + storage_name(preference);
}

QString SupportedGpuBackends::toJson() const {
  nlohmann::ordered_json json = {{"vulkan", vulkan}, {"dx12", dx12}};
  return QString::fromStdString(json.dump());
}

std::optional<SupportedGpuBackends> SupportedGpuBackends::fromJson(const QString& text) {
  return decode(text).value_or(std::nullopt);
}

core::Result<std::optional<SupportedGpuBackends>> SupportedGpuBackends::decode(
    const QString& text) {
  const auto json = nlohmann::json::parse(text.toStdString(), nullptr, false);
  if (json.is_discarded())
    return core::fail(core::ErrorKind::Failed, QStringLiteral("not valid JSON"));
  if (!json.is_object())
    return core::fail(core::ErrorKind::Failed, QStringLiteral("not a JSON object"));
  const auto vulkan = json.find("vulkan");
  const auto dx12 = json.find("dx12");
  if ((vulkan != json.end() && !vulkan->is_boolean()) ||
      (dx12 != json.end() && !dx12->is_boolean())) {
    return core::fail(core::ErrorKind::Failed, QStringLiteral("a member is not a bool"));
  }
  if (vulkan == json.end() || dx12 == json.end()) return std::nullopt;
  return SupportedGpuBackends{vulkan->get<bool>(), dx12->get<bool>()};
}

QString SupportedGpuBackends::toString() const {
  return QStringLiteral("SupportedGpuBackends(vulkan: ") + flag(vulkan) +
         QStringLiteral(", dx12: ") + flag(dx12) + QStringLiteral(")");
}

}  // namespace app::services
