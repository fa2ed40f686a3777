// Every harness runs with logging off: decoders log each refused input, and writing millions of
// log lines would be most of the run.

#include <spdlog/spdlog.h>

namespace {

const bool kQuiet = [] {
  spdlog::set_level(spdlog::level::off);
  return true;
}();

}  // namespace
