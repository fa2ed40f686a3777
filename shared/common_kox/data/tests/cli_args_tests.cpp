#include <cmath>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "shared/common_kox/data/cli_args.h"
#include "shared/common_kox/data/immersive_asset.h"
#include "shared/common_kox/json/json.h"

namespace {

namespace json = common_kox::json;
using common_kox::data::CliArgs;
using common_kox::data::ImmersiveAsset;
using common_kox::data::RenderingWindow;
namespace device = ar_driver_utils::ar_device;
namespace kind = common_kox::data::rendering_window_type;
using Device = std::optional<ar_driver_utils::ArDeviceType>;

constexpr std::string_view kDefaultRecord =
    R"({"monitor":null,"ar_device":null,"fixed_row_column":null,"initial_rendering_monitors":[],)"
    R"("ar_space_display_setup":null,"immersive_assets":[],"use_native_3dof":false})";

std::string read_error(std::string_view text) {
  auto r = CliArgs::from_json(text);
  EXPECT_FALSE(r.has_value()) << text;
  return r ? std::string() : r.error().text;
}

CliArgs full_record() {
  CliArgs args;
  RenderingWindow monitor;
  monitor.id = 65537;
  monitor.name = "HDMI-1";
  monitor.friendly_name = "Glasses";
  monitor.width = 1920;
  monitor.height = 1080;
  monitor.scale_factor = 1.25;
  args.monitor = monitor;
  args.ar_device = device::Remote{"127.0.0.1:4242"};
  args.fixed_row_column = {{2, 3}};
  RenderingWindow web;
  web.window_type = kind::WebApp{"https://example.org", "Example"};
  args.initial_rendering_monitors = {monitor, web};
  args.ar_space_display_setup = "Work \"desk\"";
  args.immersive_assets = {{"sky", "C:\\assets\\sky.exr"}, {"room", "/home/u/room.glb"}};
  args.use_native_3dof = true;
  return args;
}

TEST(CliArgsJson, default_is_written_compactly_and_reads_back) {
  EXPECT_EQ(CliArgs{}.stringify(), kDefaultRecord);
  EXPECT_EQ(CliArgs::from_json(kDefaultRecord), CliArgs{});
  // The two lists are all that a record needs.
  EXPECT_EQ(CliArgs::from_json(R"({"initial_rendering_monitors":[],"immersive_assets":[]})"),
            CliArgs{});
}

TEST(CliArgsJson, stringify_gives_the_line_that_the_renderer_reads_back) {
  const CliArgs args = full_record();
  const std::string monitor = args.monitor->encode_to_json();
  const std::string web = args.initial_rendering_monitors[1].encode_to_json();
  const auto line = args.stringify();
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, R"({"monitor":)" + monitor + R"(,"ar_device":{"Remote":"127.0.0.1:4242"},)" +
                       R"("fixed_row_column":[2,3],"initial_rendering_monitors":[)" + monitor +
                       "," + web + R"(],"ar_space_display_setup":"Work \"desk\"",)" +
                       R"("immersive_assets":[{"name":"sky","path":"C:\\assets\\sky.exr"},)" +
                       R"({"name":"room","path":"/home/u/room.glb"}],"use_native_3dof":true})");
  EXPECT_EQ(CliArgs::from_json(*line), args);
  EXPECT_EQ(CliArgs::from_json(json::to_json(args, json::Style::Pretty)), args);
}

TEST(CliArgsJson, stringify_refuses_what_would_not_read_back) {
  CliArgs args = full_record();
  args.monitor->scale_factor = std::nan("");
  EXPECT_EQ(args.stringify(), std::nullopt);

  args = full_record();
  args.initial_rendering_monitors[0].window_type = kind::Display{0.0f, INFINITY, false};
  EXPECT_EQ(args.stringify(), std::nullopt);

  args = full_record();
  args.immersive_assets[0].path = "/home/u/caf\xe9.exr";  // Latin-1, not UTF-8
  EXPECT_EQ(args.stringify(), std::nullopt);
}

TEST(CliArgsJson, reading_rules) {
  auto read = [](std::string_view text) {
    auto r = CliArgs::from_json(text);
    EXPECT_TRUE(r) << text << ": " << (r ? "" : r.error().text);
    return r.value_or(CliArgs{});
  };
  constexpr std::string_view kLists = R"("initial_rendering_monitors":[],"immersive_assets":[])";
  auto with = [&](std::string_view members) {
    return "{" + std::string(members) + "," + std::string(kLists) + "}";
  };
  EXPECT_EQ(read(with(R"("monitor":null)")).monitor, std::nullopt);
  EXPECT_EQ(read(with(R"("fixed_row_column":[2,3])")).fixed_row_column, std::make_pair(2, 3));
  EXPECT_EQ(read(with(R"("fixed_row_column":[-1,0])")).fixed_row_column, std::make_pair(-1, 0));
  EXPECT_EQ(read(with(R"("ar_device":"Xreal")")).ar_device, Device(device::Xreal{}));
  EXPECT_EQ(read(with(R"("ar_device":{"OpenXR":null})")).ar_device, Device(device::OpenXR{}));
  EXPECT_EQ(read(with(R"("ar_device":null,"ar_space_display_setup":null)")).ar_device,
            std::nullopt);
  EXPECT_EQ(read(with(R"("ar_space_display_setup":"Work")")).ar_space_display_setup, "Work");
  EXPECT_TRUE(read(with(R"("use_native_3dof":true)")).use_native_3dof);
  EXPECT_EQ(read(with(R"("Monitor":{"not":"a record"},"extra":[[{}]])")), CliArgs{});
  EXPECT_EQ(read(std::string(kDefaultRecord) + "\n   \r\n\t"), CliArgs{});

  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"{}", "missing field `initial_rendering_monitors` at line 1 column 2"},
      {R"({"immersive_assets":[]})",
       "missing field `initial_rendering_monitors` at line 1 column 23"},
      {R"({"initial_rendering_monitors":[]})",
       "missing field `immersive_assets` at line 1 column 33"},
      {with(R"("fixed_row_column":[1])"),
       "invalid length 1, expected a tuple of size 2 at line 1 column 23"},
      {with(R"("fixed_row_column":[1,2,3])"), "trailing characters at line 1 column 26"},
      {with(R"("fixed_row_column":[1.0,2])"),
       "invalid type: floating point `1.0`, expected i32 at line 1 column 24"},
      {with(R"("fixed_row_column":[2147483648,1])"),
       "invalid value: integer `2147483648`, expected i32 at line 1 column 31"},
      {with(R"("use_native_3dof":1)"),
       "invalid type: integer `1`, expected a boolean at line 1 column 20"},
      {with(R"("ar_device":"Xreal","ar_device":"Rokid")"),
       "duplicate field `ar_device` at line 1 column 33"},
      {with(R"("ar_device":"xreal")"),
       "unknown variant `xreal`, expected one of `Virtual`, `Xreal`, `XrealOne`, `Rokid`, `Nreal`, "
       "`RayNeo`, `InAir`, `Viture`, `VitureBle`, `OpenXR`, `Remote` at line 1 column 20"},
      {with(R"("ar_device":"Remote")"),
       "invalid type: unit variant, expected newtype variant at line 1 column 21"},
      {with(R"("ar_space_display_setup":7)"),
       "invalid type: integer `7`, expected a string at line 1 column 27"},
      {with(R"("monitor":{})"), "missing field `id` at line 1 column 13"},
      {R"({"immersive_assets":[],"immersive_assets":[]})",
       "duplicate field `immersive_assets` at line 1 column 42"},
      {std::string(kDefaultRecord) + " {}", "trailing characters at line 1 column "},
      {std::string(kDefaultRecord) + "\n1", "trailing characters at line 2 column 1"},
      {R"({"INITIAL_RENDERING_MONITORS":[],"immersive_assets":[]})",
       "missing field `initial_rendering_monitors` at line 1 column 55"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\"{}\"", "invalid type: string \"{}\", expected struct CliArgs at line 1 column 4"},
  };
  for (const auto& c : cases) {
    const std::string error = read_error(c.text);
    EXPECT_EQ(error.substr(0, c.error.size()), c.error) << c.text;
  }
}

TEST(CliArgsJson, array_form_may_leave_out_the_last_value) {
  auto six = CliArgs::from_json(R"([null,"Rokid",[1,4],[],"desk",[["a","b"]]])");
  ASSERT_TRUE(six) << six.error().text;
  EXPECT_EQ(six->ar_device, Device(device::Rokid{}));
  EXPECT_EQ(six->fixed_row_column, std::make_pair(1, 4));
  EXPECT_EQ(six->immersive_assets, (std::vector<ImmersiveAsset>{{"a", "b"}}));
  EXPECT_FALSE(six->use_native_3dof);
  EXPECT_TRUE(CliArgs::from_json("[null,null,null,[],null,[],true]")->use_native_3dof);
  EXPECT_EQ(read_error("[null,null,null,[],null]"),
            "invalid length 5, expected struct CliArgs with 7 elements at line 1 column 24");
  EXPECT_EQ(read_error("[null,null,null,[],null,[],false,1]"),
            "trailing characters at line 1 column 34");
}

TEST(ImmersiveAssetJson, written_as_name_then_path) {
  const ImmersiveAsset sky{"Sky \"night\"", "C:\\assets\\sky.exr"};
  EXPECT_EQ(sky.to_json(), R"({"name":"Sky \"night\"","path":"C:\\assets\\sky.exr"})");
  EXPECT_EQ(ImmersiveAsset::from_json(*sky.to_json()), sky);
  EXPECT_EQ(ImmersiveAsset{}.to_json(), R"({"name":"","path":""})");

  const ImmersiveAsset not_utf8{"room", "/srv/\xff.glb"};
  ASSERT_FALSE(not_utf8.to_json());
  EXPECT_EQ(not_utf8.to_json().error().text.substr(0, 26), "invalid unicode code point");
}

TEST(ImmersiveAssetJson, reading_rules) {
  auto with_transform = ImmersiveAsset::from_json(
      R"({"transform":{"translation":[0,1,0]},"path":"room.glb","name":"room","scale":10})");
  ASSERT_TRUE(with_transform) << with_transform.error().text;
  EXPECT_EQ(*with_transform, (ImmersiveAsset{"room", "room.glb"}));
  EXPECT_EQ(ImmersiveAsset::from_json(R"(["a","b"])"), (ImmersiveAsset{"a", "b"}));

  struct Case {
    std::string_view text;
    std::string_view error;
  };
  const Case cases[] = {
      {R"({"name":"a"})", "missing field `path` at line 1 column 12"},
      {R"({"path":"p"})", "missing field `name` at line 1 column 12"},
      {R"({"name":"a","name":"b","path":"p"})", "duplicate field `name` at line 1 column 19"},
      {R"({"Name":"a","path":"p"})", "missing field `name` at line 1 column 23"},
      {R"({"name":null,"path":"p"})", "invalid type: null, expected a string at line 1 column 12"},
      {R"(["a"])",
       "invalid length 1, expected struct ImmersiveAsset with 2 elements at line 1 "
       "column 5"},
      {R"(["a","b","c"])", "trailing characters at line 1 column 10"},
      {R"({"name":"a","path":"p"}{})", "trailing characters at line 1 column 24"},
      {R"({"name":"a","path":"p","x":[})", "expected value at line 1 column 29"},
  };
  for (const auto& c : cases) {
    auto r = ImmersiveAsset::from_json(c.text);
    ASSERT_FALSE(r) << c.text;
    EXPECT_EQ(r.error().text, c.error) << c.text;
  }
}

}  // namespace
