// The ".desktop" parser and the expansion of its "Exec" line: the first byte picks the locale,
// the rest is the file.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "platform/applications.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::array<std::string_view, 4> kLocales = {"C", "de_DE.UTF-8@euro", "sr@latin",
                                                        "pt_BR"};
  auto input = fuzz::input_of(data, size);
  const auto locale = kLocales[input.take_byte() % kLocales.size()];
  auto entry = platform::parse_desktop_entry(input.text(), locale);
  if (!entry) return 0;
  (void)platform::exec_arguments(*entry);
  (void)platform::exec_arguments(*entry, {"/tmp/a b.txt", "file:///tmp/%41"});
  return 0;
}
