#pragma once
// A command typed on the renderer's standard input in server mode, as an engine message.

#include <array>
#include <string_view>

namespace xr_stage::data {

enum class CliCommand { Recenter, ResetPose, Calibrate };

constexpr std::array<std::string_view, 3> json_names(CliCommand) {
  return {"Recenter", "ResetPose", "Calibrate"};
}

}  // namespace xr_stage::data
