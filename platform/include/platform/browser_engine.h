#pragma once
// The browser engine's runtime as the renderer's entry meets it: a process the engine started as
// one of its helpers runs the helper's work and ends with its status.

#include <memory>
#include <span>
#include <string>

#include "platform/error.h"

namespace platform {

/// The API version of the engine the browser panels are built for.
inline constexpr int kBrowserEngineApiVersion = 15400;

class BrowserEngine {
 public:
  virtual ~BrowserEngine() = default;
  /// Runs the helper's work when this process is one of the engine's helpers and gives its exit
  /// status (0 or more); a negative value for the main process.
  virtual Result<int> execute_process(std::span<char* const> argv) = 0;
};

/// The engine whose runtime lies in `runtime_folder`. No runtime is bundled on this platform:
/// the engine reports every process as the main one.
std::shared_ptr<BrowserEngine> browser_engine(const std::string& runtime_folder);

}  // namespace platform
