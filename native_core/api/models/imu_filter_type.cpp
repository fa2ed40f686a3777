#include "native_core/api/models/imu_filter_type.h"

#include <stdexcept>

namespace native_core::api::models {
namespace {

constexpr std::string_view kUnwrapFailed = "called `Result::unwrap()` on an `Err` value: ";

}  // namespace

std::string imu_filter_type_to_json_string(const ar_driver_utils::ImuFilterType& filter) {
  auto text = filter.to_json();
  if (!text) throw std::runtime_error(std::string(kUnwrapFailed) + text.error().text);
  return std::move(*text);
}

ar_driver_utils::ImuFilterType imu_filter_type_from_json_string(const std::string& text) {
  auto filter = ar_driver_utils::ImuFilterType::from_json(text);
  if (!filter) throw std::runtime_error(std::string(kUnwrapFailed) + filter.error().text);
  return std::move(*filter);
}

}  // namespace native_core::api::models
