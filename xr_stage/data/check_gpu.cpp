#include "xr_stage/data/check_gpu.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <vulkan/vulkan.h>

namespace xr_stage::data {
namespace {

// The loader is opened at run time, so a machine without it still gets its report.
std::optional<std::uint64_t> count_vulkan_adapters() {
  void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
  if (!loader) return std::nullopt;
  auto get_proc =
      reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
  if (!get_proc) return std::nullopt;
  auto create = reinterpret_cast<PFN_vkCreateInstance>(get_proc(nullptr, "vkCreateInstance"));
  if (!create) return std::nullopt;

  VkApplicationInfo app{};
  app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
  app.pApplicationName = "xr_stage";
  app.apiVersion = VK_API_VERSION_1_0;
  VkInstanceCreateInfo info{};
  info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
  info.pApplicationInfo = &app;
  VkInstance instance = VK_NULL_HANDLE;
  if (create(&info, nullptr, &instance) != VK_SUCCESS) return std::nullopt;

  auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(
      get_proc(instance, "vkEnumeratePhysicalDevices"));
  auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(get_proc(instance, "vkDestroyInstance"));
  std::optional<std::uint64_t> count;
  std::uint32_t n = 0;
  if (enumerate && enumerate(instance, &n, nullptr) == VK_SUCCESS) count = n;
  if (destroy) destroy(instance, nullptr);
  return count;
}

using CountFuture = std::future<std::optional<std::uint64_t>>;

// A detached thread: a count that never ends must not hold up the probe or its exit.
CountFuture spawn_count(const AdapterCounter& counter, GpuBackend backend) {
  auto promise = std::make_shared<std::promise<std::optional<std::uint64_t>>>();
  auto future = promise->get_future();
  std::thread([counter, backend, promise] {
    std::optional<std::uint64_t> n;
    try {
      n = counter(backend);
    } catch (...) {
      // A failed count is a missing one.
    }
    promise->set_value(n);
  }).detach();
  return future;
}

std::uint64_t wait_count(CountFuture& future, std::chrono::milliseconds limit) {
  if (future.wait_for(limit) != std::future_status::ready) return 0;
  return future.get().value_or(0);
}

}  // namespace

std::optional<std::uint64_t> count_adapters(GpuBackend backend) {
  switch (backend) {
    case GpuBackend::Dx12:
      return 0;  // DirectX 12 does not exist on this platform
    case GpuBackend::Vulkan:
      return count_vulkan_adapters();
  }
  return std::nullopt;
}

std::string report_line(const GpuProbeReport& report) {
  return fmt::format("{{\"dx12_adapters\":{},\"vulkan_adapters\":{}}}\n", report.dx12_adapters,
                     report.vulkan_adapters);
}

GpuProbeReport check_gpu(const AdapterCounter& counter, std::chrono::milliseconds limit) {
  auto dx12 = spawn_count(counter, GpuBackend::Dx12);
  auto vulkan = spawn_count(counter, GpuBackend::Vulkan);
  GpuProbeReport report;
  report.dx12_adapters = wait_count(dx12, limit);
  report.vulkan_adapters = wait_count(vulkan, limit);
  return report;
}

void run_gpu_check() {
  // Drivers write their own notices to standard error (lavapipe warns that it is not conformant);
  // the reader takes any text there as a failed probe, so standard error goes nowhere meanwhile.
  const int saved_stderr = dup(STDERR_FILENO);
  if (const int null = open("/dev/null", O_WRONLY | O_CLOEXEC); null >= 0) {
    dup2(null, STDERR_FILENO);
    close(null);
  }
  GpuProbeReport report;
  try {
    report = check_gpu(count_adapters);
  } catch (const std::system_error& e) {
    if (saved_stderr >= 0) dup2(saved_stderr, STDERR_FILENO);
    std::fprintf(stderr, "failed to create the async runtime for the GPU check: %s (%d)\n",
                 e.what(), e.code().value());
    std::fflush(stderr);
    _exit(1);
  }
  const std::string line = report_line(report);
  const bool written = std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
  if (!written || std::fflush(stdout) != 0) {
    // The reader would take the missing line for a failed probe anyway; say why and fail.
    const int error = errno;
    if (saved_stderr >= 0) dup2(saved_stderr, STDERR_FILENO);
    std::fprintf(stderr, "failed printing to stdout: %s\n", std::strerror(error));
    std::fflush(stderr);
    _exit(1);
  }
  // Leave without running destructors or joining anything: a late count may still be running.
  _exit(0);
}

}  // namespace xr_stage::data
