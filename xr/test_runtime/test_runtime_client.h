#pragma once
// How a test uses the test runtime: the environment that makes the OpenXR loader pick it (with
// the core validation layer writing its findings to a file), and the runtime's Control, reached by
// opening the same shared object the loader opened.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "xr/test_runtime/control.h"

namespace xr::test_runtime {

/// The built runtime's manifest and library.
std::filesystem::path manifest_path();
std::filesystem::path library_path();

/// Points the loader at the test runtime for its lifetime; with `validation` the core validation
/// layer is on and writes to a file in `folder`.
class TestRuntimeEnvironment {
 public:
  TestRuntimeEnvironment(const std::filesystem::path& folder, bool validation = true);
  ~TestRuntimeEnvironment();
  TestRuntimeEnvironment(const TestRuntimeEnvironment&) = delete;
  TestRuntimeEnvironment& operator=(const TestRuntimeEnvironment&) = delete;

  /// The runtime's control (the library is opened once and stays open).
  Control& control();
  /// What the core validation layer reported so far, one entry per line of its file.
  std::vector<std::string> validation_messages() const;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
  std::filesystem::path validation_file_;
};

}  // namespace xr::test_runtime
