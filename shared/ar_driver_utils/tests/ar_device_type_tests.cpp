#include <optional>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shared/ar_driver_utils/ar_device_type.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using ar_driver_utils::ArDeviceType;
using ar_driver_utils::parse_ar_device_type;
namespace kind = ar_driver_utils::ar_device;

TEST(ParseArDeviceType, json_form_first_then_bare_lower_case_names) {
  struct Case {
    std::string_view text;
    std::optional<ArDeviceType> expected;
  };
  const Case cases[] = {
      {R"("Virtual")", kind::Virtual{}},
      {"virtual", std::nullopt},  // the bare names have no virtual kind
      {R"( {"OpenXR" : null} )", kind::OpenXR{}},
      {" \"Xreal\"\r\n", kind::Xreal{}},
      {"XREAL", kind::Xreal{}},
      {"xreal", kind::Xreal{}},
      {"XrEaL_oNe", kind::XrealOne{}},
      {"xrealone", std::nullopt},
      {"xreal-one", std::nullopt},
      {" xreal", std::nullopt},  // bare names are not trimmed
      {"xreal ", std::nullopt},
      {"RO\xE2\x84\xAAID", kind::Rokid{}},  // the Kelvin sign lower-cases to "k"
      {"Nreal", kind::Nreal{}},
      {"RayNeo", kind::RayNeo{}},
      {"INAIR", kind::InAir{}},
      {"Viture", kind::Viture{}},
      {"VitureBle", kind::VitureBle{}},
      {"viture_ble", kind::VitureBle{}},
      {"Viture_Adapter", kind::VitureBle{}},
      {"OpenXR", kind::OpenXR{}},
      {"remote", kind::Remote{"0.0.0.0:4242"}},
      {R"({"Remote":"192.168.1.20:5555"})", kind::Remote{"192.168.1.20:5555"}},
      {R"({"Remote":""})", kind::Remote{""}},
      {R"("Remote")", std::nullopt},  // fails as JSON, and "\"remote\"" names no kind
      {R"("Xreal" "Rokid")", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_ar_device_type(c.text), c.expected) << c.text;
  }
}

TEST(ArDeviceTypeJson, writes_names_and_the_remote_object) {
  const std::pair<ArDeviceType, std::string_view> cases[] = {
      {kind::Virtual{}, R"("Virtual")"},
      {kind::Xreal{}, R"("Xreal")"},
      {kind::XrealOne{}, R"("XrealOne")"},
      {kind::Rokid{}, R"("Rokid")"},
      {kind::Nreal{}, R"("Nreal")"},
      {kind::RayNeo{}, R"("RayNeo")"},
      {kind::InAir{}, R"("InAir")"},
      {kind::Viture{}, R"("Viture")"},
      {kind::VitureBle{}, R"("VitureBle")"},
      {kind::OpenXR{}, R"("OpenXR")"},
      {kind::Remote{"h:1 \"q\""}, R"({"Remote":"h:1 \"q\""})"},
  };
  for (const auto& [value, text] : cases) {
    EXPECT_EQ(json::to_json(value), text);
    EXPECT_EQ(json::from_json<ArDeviceType>(text), value) << text;
  }
}

TEST(ArDeviceTypeJson, reading_errors) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("Remote")", "invalid type: unit variant, expected newtype variant at line 1 column 8"},
      {R"("xreal")",
       "unknown variant `xreal`, expected one of `Virtual`, `Xreal`, `XrealOne`, `Rokid`, "
       "`Nreal`, `RayNeo`, `InAir`, `Viture`, `VitureBle`, `OpenXR`, `Remote` at line 1 column 7"},
      {R"({"Remote":5})", "invalid type: integer `5`, expected a string at line 1 column 11"},
      {R"({"Xreal":null,"Rokid":null})", "expected value at line 1 column 14"},
      {R"({"Xreal":1})", "invalid type: integer `1`, expected unit at line 1 column 10"},
      {"7", "expected value at line 1 column 1"},
  };
  for (const auto& [text, error] : cases) {
    auto r = json::from_json<ArDeviceType>(text);
    ASSERT_FALSE(r.has_value()) << text;
    EXPECT_EQ(r.error().text, error) << text;
  }
}

}  // namespace
