// The virtual-key table: every name and every code maps both ways, and the codes the wire
// format and the driver's configuration rely on are Windows' own.
#include "platform/virtual_keys.h"

#include <set>

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(VirtualKeys, every_name_and_code_maps_both_ways) {
  std::set<std::string_view> names;
  std::set<std::uint8_t> codes;
  for (const VirtualKey& key : kVirtualKeys) {
    EXPECT_TRUE(names.insert(key.name).second) << key.name;
    EXPECT_TRUE(codes.insert(key.code).second) << key.name;
    EXPECT_EQ(virtual_key_name(key.code), key.name);
  }
  EXPECT_FALSE(virtual_key_name(0x00));
  EXPECT_FALSE(virtual_key_name(0xFF));
  static_assert(virtual_key("VK_LSHIFT") == 0xA0);
  static_assert(virtual_key("VK_RETURN") == 0x0D);
  static_assert(virtual_key("VK_A") == 0x41 && virtual_key("VK_0") == 0x30);
  static_assert(virtual_key("VK_F24") == 0x87 && virtual_key("VK_OEM_102") == 0xE2);
}

}  // namespace
}  // namespace platform
