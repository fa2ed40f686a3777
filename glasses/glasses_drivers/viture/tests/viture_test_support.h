#pragma once
// What the VITURE tests share besides the shared test support: the paths of the fake SDK library
// and fake helper program.

#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>

#include "shared/test_support/scoped_env.h"
#include "shared/test_support/temp_folder.h"

namespace glasses_drivers::viture::test_support {

using ::test_support::ScopedEnv;
using ::test_support::TempFolder;

inline std::string fake_sdk_path() { return VITURE_FAKE_SDK; }
inline std::string fake_sdk_without_stat_path() { return VITURE_FAKE_SDK_NO_STAT; }
inline std::string fake_helper_path() { return VITURE_FAKE_HELPER; }

}  // namespace glasses_drivers::viture::test_support
