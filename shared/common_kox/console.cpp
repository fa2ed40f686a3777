#include "shared/common_kox/console.h"

#include <cstdio>

namespace common_kox {

void print_line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

}  // namespace common_kox
