#include "glasses/glasses_drivers/driver_error.h"

#include <fmt/format.h>

namespace glasses_drivers {
namespace {

template <class... F>
struct Overload : F... {
  using F::operator()...;
};
template <class... F>
Overload(F...) -> Overload<F...>;

}  // namespace

std::string DriverError::display() const {
  using namespace driver_error;
  return std::visit(
      Overload{
          [](const IoError& e) { return fmt::format("I/O error: {}", e.message); },
          [](const HidError& e) { return e.error.display(); },
          [](const NotFound&) { return std::string("Glasses not found"); },
          [](const NotImplemented&) { return std::string("Not implemented for these glasses"); },
          [](const NotSupported&) { return std::string("Not supported"); },
          [](const PacketTimeout&) { return std::string("Packet timeout"); },
          [](const Other& e) { return e.text; },
          [](const OtherString& e) { return e.text; },
      },
      static_cast<const variant&>(*this));
}

std::string DriverError::debug() const {
  using namespace driver_error;
  return std::visit(
      Overload{
          [](const IoError& e) { return fmt::format("IoError({:?})", e.message); },
          [](const HidError& e) { return fmt::format("HidError({})", e.error.debug()); },
          [](const NotFound&) { return std::string("NotFound"); },
          [](const NotImplemented&) { return std::string("NotImplemented"); },
          [](const NotSupported&) { return std::string("NotSupported"); },
          [](const PacketTimeout&) { return std::string("PacketTimeout"); },
          [](const Other& e) { return fmt::format("Other({:?})", e.text); },
          [](const OtherString& e) { return fmt::format("OtherString({:?})", e.text); },
      },
      static_cast<const variant&>(*this));
}

}  // namespace glasses_drivers
