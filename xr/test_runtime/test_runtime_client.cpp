#include "xr/test_runtime/test_runtime_client.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <utility>

namespace xr::test_runtime {

namespace {

constexpr const char* kValidationLayer = "XR_APILAYER_LUNARG_core_validation";

// Sets an environment variable and gives back its earlier value on destruction.
class EnvValue {
 public:
  EnvValue(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
    if (const char* old = std::getenv(name_.c_str())) previous_ = old;
    if (value) {
      setenv(name_.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ~EnvValue() {
    if (previous_) {
      setenv(name_.c_str(), previous_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  EnvValue(const EnvValue&) = delete;
  EnvValue& operator=(const EnvValue&) = delete;

 private:
  std::string name_;
  std::optional<std::string> previous_;
};

}  // namespace

std::filesystem::path manifest_path() { return ORVELXR_TEST_RUNTIME_MANIFEST; }
std::filesystem::path library_path() { return ORVELXR_TEST_RUNTIME_LIBRARY; }

struct TestRuntimeEnvironment::Saved {
  std::vector<std::unique_ptr<EnvValue>> values;
};

TestRuntimeEnvironment::TestRuntimeEnvironment(const std::filesystem::path& folder, bool validation)
    : saved_(std::make_unique<Saved>()), validation_file_(folder / "xr_validation.txt") {
  auto set = [&](const char* name, std::optional<std::string> value) {
    saved_->values.push_back(std::make_unique<EnvValue>(name, std::move(value)));
  };
  set("XR_RUNTIME_JSON", manifest_path().string());
  set("ORVELXR_TEST_RUNTIME_CONFIG", std::nullopt);
  if (validation) {
    set("XR_ENABLE_API_LAYERS", kValidationLayer);
    set("XR_CORE_VALIDATION_EXPORT_TYPE", "text");
    set("XR_CORE_VALIDATION_FILE_NAME", validation_file_.string());
  } else {
    set("XR_ENABLE_API_LAYERS", std::nullopt);
  }
}

TestRuntimeEnvironment::~TestRuntimeEnvironment() = default;

Control& TestRuntimeEnvironment::control() {
  static Control* control = [] {
    void* lib = dlopen(library_path().c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!lib) throw std::runtime_error(dlerror());
    using Get = Control* (*)();
    auto get = reinterpret_cast<Get>(dlsym(lib, "orvelxr_test_runtime_control"));
    if (!get) throw std::runtime_error("the test runtime has no control entry");
    return get();
  }();
  return *control;
}

std::vector<std::string> TestRuntimeEnvironment::validation_messages() const {
  std::vector<std::string> lines;
  std::ifstream in(validation_file_);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace xr::test_runtime
