#pragma once
// The GPU probe: how many adapters each backend the renderer can use offers, printed as one
// compact JSON line that the UI reads before it chooses a backend.

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace xr_stage::data {

/// The probe's answer.
struct GpuProbeReport {
  std::uint64_t dx12_adapters = 0;
  std::uint64_t vulkan_adapters = 0;
  bool operator==(const GpuProbeReport&) const = default;
};

enum class GpuBackend { Dx12, Vulkan };

/// Counts the adapters of one backend; none when the count failed.
using AdapterCounter = std::function<std::optional<std::uint64_t>(GpuBackend)>;

/// The adapters of this machine: DX12 has none here; Vulkan adapters are those the system's
/// Vulkan loader lists (none when the loader is missing or fails).
std::optional<std::uint64_t> count_adapters(GpuBackend backend);

/// The report line, keys in this order: {"dx12_adapters":1,"vulkan_adapters":2} and a line end.
std::string report_line(const GpuProbeReport& report);

/// Runs both counts at once, each on a thread of its own, then waits for the DX12 count and
/// then for the Vulkan count, up to `limit` each. A count that fails or is late is 0; its thread
/// is left behind, detached.
GpuProbeReport check_gpu(const AdapterCounter& counter,
                         std::chrono::milliseconds limit = std::chrono::seconds(2));

/// The probe of `--check-gpu`: prints the report line and ends the process with status 0.
/// Nothing reaches standard error unless the counting threads cannot be started, which ends the
/// process with a message there and status 1.
[[noreturn]] void run_gpu_check();

}  // namespace xr_stage::data
