#pragma once
// What the tests that run xr_stage as a process on our OpenXR test runtime share: the child's
// environment that points the loader at the runtime (with the core validation layer writing its
// findings to a file), waiting until the runtime recorded the session's end, and the frame it
// recorded.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "shared/test_support/child_process.h"
#include "shared/test_support/png_file.h"
#include "shared/test_support/text_file.h"
#include "xr/test_runtime/test_runtime_client.h"

namespace xr_stage::testing {

/// `env` with the runtime configured by `config` (written to "runtime.json" in `folder`) and
/// the core validation layer writing to "xr_validation.txt" there.
inline std::map<std::string, std::string> runtime_env(std::map<std::string, std::string> env,
                                                      const std::filesystem::path& folder,
                                                      const std::string& config) {
  std::ofstream(folder / "runtime.json") << config;
  env["XR_RUNTIME_JSON"] = xr::test_runtime::manifest_path().string();
  env["ORVELXR_TEST_RUNTIME_CONFIG"] = (folder / "runtime.json").string();
  env["XR_ENABLE_API_LAYERS"] = "XR_APILAYER_LUNARG_core_validation";
  env["XR_CORE_VALIDATION_EXPORT_TYPE"] = "text";
  env["XR_CORE_VALIDATION_FILE_NAME"] = (folder / "xr_validation.txt").string();
  return env;
}

/// Waits until the runtime recorded "xrDestroySession" in `record`, keeping the child's pipes
/// drained meanwhile; false when it did not within `limit`.
inline bool session_destroyed(test_support::ChildProcess& process,
                              const std::filesystem::path& record,
                              std::chrono::milliseconds limit = std::chrono::seconds(60)) {
  auto destroyed = [&] {
    return test_support::read_file(record / "calls.txt").find("xrDestroySession") !=
           std::string::npos;
  };
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!destroyed() && std::chrono::steady_clock::now() < deadline) {
    (void)process.wait_for_output("\x01", std::chrono::milliseconds(50));
  }
  return destroyed();
}

/// The frame the runtime recorded: both eyes side by side as a binary PPM.
struct RecordedFrame {
  std::uint32_t width = 0, height = 0;  // of the whole picture
  std::vector<std::uint8_t> rgb;
};

/// The frame in `path`; empty (width 0) when there is none or it is not a binary PPM.
inline RecordedFrame read_recorded_frame(const std::filesystem::path& path) {
  RecordedFrame f;
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  int max = 0;
  in >> magic >> f.width >> f.height >> max;
  in.get();
  f.rgb.resize(static_cast<std::size_t>(f.width) * f.height * 3);
  in.read(reinterpret_cast<char*>(f.rgb.data()), static_cast<std::streamsize>(f.rgb.size()));
  if (magic != "P6" || !in) return {};
  return f;
}

/// Saves the frame as `name` in the screenshots folder.
inline void save_recorded_frame(const RecordedFrame& frame, const std::string& name) {
  std::vector<std::uint8_t> rgba;
  rgba.reserve(frame.rgb.size() / 3 * 4);
  for (std::size_t i = 0; i < frame.rgb.size(); i += 3) {
    rgba.insert(rgba.end(), {frame.rgb[i], frame.rgb[i + 1], frame.rgb[i + 2], 255});
  }
  test_support::save_png(test_support::screenshot_path(name), frame.width, frame.height, rgba);
}

}  // namespace xr_stage::testing
