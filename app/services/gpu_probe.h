#pragma once
// The renderer's GPU probe ("--check-gpu") and the choice of "--use-vulkan" that rests on it.

#include <QString>

#include <chrono>
#include <map>
#include <optional>

#include <QCoro/QCoroTask>
#include <nlohmann/json.hpp>

#include "app/services/gpu_backend.h"

namespace app::services {

/// What the probe wrote: one JSON object.
struct GpuProbeOutput {
  nlohmann::json object;
};

/// Runs `program --check-gpu` to its end, at most `limit` long (a hung probe is killed), and
/// gives its standard output as a JSON object; none on any failure, which is logged.
QCoro::Task<std::optional<GpuProbeOutput>> check_gpu_backend(
    QString program, std::map<QString, QString> environment,
    std::chrono::milliseconds limit = std::chrono::seconds(10));

/// The adapters the probe counted; none when it found neither kind (or the counts are missing).
std::optional<SupportedGpuBackends> supported_from_probe(const nlohmann::json& probe);

/// Vulkan when chosen, DX12 when chosen; with `auto_`, Vulkan only when the probe found Vulkan
/// adapters and no DX12 adapter.
bool resolve_use_vulkan(GpuBackendPreference preference,
                        const std::optional<SupportedGpuBackends>& supported);

}  // namespace app::services
