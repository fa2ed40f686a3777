#include "native_core/wire/codec.h"

namespace native_core::wire::detail {

bool invalid_unit_variant(WireReader& r, std::string_view enum_name, std::int32_t index) {
  return r.fail(fmt::format("internal error: entered unreachable code: Invalid variant for {}: {}",
                            enum_name, index));
}

bool unknown_data_variant(WireReader& r) { return r.fail("not implemented: "); }

}  // namespace native_core::wire::detail
