#pragma once
// Reads the files of one asset: only files that lie inside the asset's folder once every link
// is resolved, each within the size limit and all of them within the scene's budget.

#include <cstdint>
#include <filesystem>
#include <vector>

#include "xr_stage/stage_plugins/immersive_environment/load_error.h"

namespace xr_stage::stage_plugins::immersive_environment {

class ConfinedFiles {
 public:
  ConfinedFiles(std::filesystem::path folder, const LoadLimits& limits);

  /// The file's real path when it lies inside the folder, else an OutsideFolder or Unreadable
  /// error.
  LoadResult<std::filesystem::path> resolve(const std::filesystem::path& path) const;
  /// The file's bytes, counted against the budget.
  LoadResult<std::vector<std::uint8_t>> read(const std::filesystem::path& path);

  std::uint64_t bytes_read() const { return bytes_read_; }

 private:
  std::filesystem::path folder_;
  LoadLimits limits_;
  std::uint64_t bytes_read_ = 0;
};

}  // namespace xr_stage::stage_plugins::immersive_environment
