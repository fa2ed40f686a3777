// The pure parts of the layer: session choices against a filled function table, the view merge,
// the projection layer and the extension set.

#include <vector>

#include <gtest/gtest.h>

#include "xr/openxr_layer/init.h"
#include "xr/openxr_layer/render.h"

namespace openxr_layer {
namespace {

// What the filled table answers.
struct Offer {
  std::vector<XrViewConfigurationType> configurations{XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
  std::vector<XrViewConfigurationView> views;
  std::vector<std::int64_t> formats{VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_B8G8R8A8_SRGB};
  std::vector<XrEnvironmentBlendMode> modes{XR_ENVIRONMENT_BLEND_MODE_OPAQUE};
};
Offer offer;

template <class T>
XrResult answer(const std::vector<T>& items, std::uint32_t cap, std::uint32_t* n, T* out) {
  *n = static_cast<std::uint32_t>(items.size());
  if (cap == 0) return XR_SUCCESS;
  if (cap < items.size()) return XR_ERROR_SIZE_INSUFFICIENT;
  for (std::size_t i = 0; i < items.size(); ++i) out[i] = items[i];
  return XR_SUCCESS;
}

OxrInstance fake_instance() {
  auto handle = std::make_shared<InstanceHandle>();
  auto& f = handle->fns;
  f.xrEnumerateViewConfigurations = [](XrInstance, XrSystemId, std::uint32_t cap, std::uint32_t* n,
                                       XrViewConfigurationType* out) {
    return answer(offer.configurations, cap, n, out);
  };
  f.xrEnumerateViewConfigurationViews =
      [](XrInstance, XrSystemId, XrViewConfigurationType, std::uint32_t cap, std::uint32_t* n,
         XrViewConfigurationView* out) { return answer(offer.views, cap, n, out); };
  f.xrEnumerateSwapchainFormats = [](XrSession, std::uint32_t cap, std::uint32_t* n,
                                     std::int64_t* out) {
    return answer(offer.formats, cap, n, out);
  };
  f.xrEnumerateEnvironmentBlendModes =
      [](XrInstance, XrSystemId, XrViewConfigurationType, std::uint32_t cap, std::uint32_t* n,
         XrEnvironmentBlendMode* out) { return answer(offer.modes, cap, n, out); };
  return OxrInstance{handle};
}

XrViewConfigurationView view(std::uint32_t w, std::uint32_t h, std::uint32_t max) {
  XrViewConfigurationView v{XR_TYPE_VIEW_CONFIGURATION_VIEW};
  v.recommendedImageRectWidth = w;
  v.recommendedImageRectHeight = h;
  v.maxImageRectWidth = v.maxImageRectHeight = max;
  return v;
}

using Size = std::pair<std::uint32_t, std::uint32_t>;

TEST(SessionChoices, resolutions_formats_and_blend_modes_follow_their_rules) {
  struct Case {
    const char* name;
    Offer offer;
    OxrSessionConfig config;
    Size size;
    VkFormat format;
    XrEnvironmentBlendMode mode;
  };
  const std::vector<XrEnvironmentBlendMode> program_preference = {
      XR_ENVIRONMENT_BLEND_MODE_ALPHA_BLEND, XR_ENVIRONMENT_BLEND_MODE_ADDITIVE,
      XR_ENVIRONMENT_BLEND_MODE_OPAQUE};
  Offer recommended_720;
  recommended_720.views = {view(1280, 720, 4096), view(1280, 720, 4096)};
  Offer recommended_2000 = recommended_720;
  recommended_2000.views = {view(2000, 2000, 4096)};
  Offer additive = recommended_720;
  additive.modes = {XR_ENVIRONMENT_BLEND_MODE_OPAQUE, XR_ENVIRONMENT_BLEND_MODE_ADDITIVE};
  OxrSessionConfig two_sizes;
  two_sizes.resolutions = std::vector<Size>{{1920, 1080}, {1280, 720}};
  OxrSessionConfig both_formats;
  both_formats.formats = std::vector<VkFormat>{VK_FORMAT_R8G8B8A8_SRGB, VK_FORMAT_B8G8R8A8_SRGB};
  OxrSessionConfig program;
  program.blend_mode_preference = program_preference;

  const std::vector<Case> cases = {
      {"defaults: first view's recommended size, the one sRGB format, opaque",
       recommended_720,
       {},
       {1280, 720},
       VK_FORMAT_R8G8B8A8_SRGB,
       XR_ENVIRONMENT_BLEND_MODE_OPAQUE},
      {"exact match in the first pass",
       recommended_720,
       two_sizes,
       {1280, 720},
       VK_FORMAT_R8G8B8A8_SRGB,
       XR_ENVIRONMENT_BLEND_MODE_OPAQUE},
      {"second pass: the last entry that fits wins",
       recommended_2000,
       two_sizes,
       {1280, 720},
       VK_FORMAT_R8G8B8A8_SRGB,
       XR_ENVIRONMENT_BLEND_MODE_OPAQUE},
      {"the last offered format wins",
       recommended_720,
       both_formats,
       {1280, 720},
       VK_FORMAT_B8G8R8A8_SRGB,
       XR_ENVIRONMENT_BLEND_MODE_OPAQUE},
      {"the first preferred blend mode on offer wins",
       additive,
       program,
       {1280, 720},
       VK_FORMAT_R8G8B8A8_SRGB,
       XR_ENVIRONMENT_BLEND_MODE_ADDITIVE},
  };
  for (const auto& c : cases) {
    offer = c.offer;
    auto chosen = choose_session_parameters(fake_instance(), 7, c.config, XR_NULL_HANDLE);
    ASSERT_TRUE(chosen) << c.name << ": " << chosen.error().text;
    EXPECT_EQ(Size(chosen->width, chosen->height), c.size) << c.name;
    EXPECT_EQ(chosen->format, c.format) << c.name;
    EXPECT_EQ(chosen->blend_modes.current, c.mode) << c.name;
  }
}

TEST(SessionChoices, what_cannot_be_met_fails_with_its_text) {
  struct Case {
    Offer offer;
    OxrSessionConfig config;
    std::string text;
  };
  Offer mono;
  mono.configurations = {XR_VIEW_CONFIGURATION_TYPE_PRIMARY_MONO};
  mono.views = {view(64, 48, 64)};
  Offer fine = mono;
  fine.configurations = {XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO};
  Offer no_known_format = fine;
  no_known_format.formats = {12345};
  OxrSessionConfig no_modes;
  no_modes.blend_mode_preference = {};
  OxrSessionConfig too_big;
  too_big.resolutions = std::vector<Size>{{8192, 8192}};
  const std::vector<Case> cases = {
      {mono, {}, "No compatible view configuration available"},
      {fine, too_big, "No compatible view configuration available"},
      {no_known_format, {}, "No compatible format available"},
      {fine, no_modes, "No compatible blend mode available"},
  };
  for (const auto& c : cases) {
    offer = c.offer;
    auto chosen = choose_session_parameters(fake_instance(), 7, c.config, XR_NULL_HANDLE);
    ASSERT_FALSE(chosen) << c.text;
    EXPECT_EQ(chosen.error().text, c.text);
  }
}

OxrView at(float x) {
  OxrView v;
  v.position = {x, 0, 0};
  v.orientation = {0, 0, 0, 1};
  v.fov = {-x, x, x, -x};
  return v;
}

TEST(ViewMerge, validity_flags_decide_what_is_taken) {
  constexpr auto orientation = XR_VIEW_STATE_ORIENTATION_VALID_BIT;
  constexpr auto position = XR_VIEW_STATE_POSITION_VALID_BIT;
  std::vector<OxrView> stored = {at(1), at(2)};
  OxrView turned = at(9);
  turned.orientation = {0, 1, 0, 0};

  merge_views(stored, {turned}, orientation);
  EXPECT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].orientation.y, 1.0f);
  EXPECT_EQ(stored[0].position.x, 1.0f);  // position and field of view stay
  EXPECT_EQ(stored[0].fov.angleRight, 1.0f);
  EXPECT_EQ(stored[1].orientation.y, 0.0f);

  merge_views(stored, {turned}, position);
  EXPECT_EQ(stored[0].position.x, 9.0f);

  merge_views(stored, {at(3), at(4), at(5)}, orientation | position);
  EXPECT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[2].position.x, 5.0f);
}

TEST(ProjectionLayer, two_views_over_the_full_image_and_none_with_one_view) {
  const auto space = reinterpret_cast<XrSpace>(std::uintptr_t{5});
  const auto swapchain = reinterpret_cast<XrSwapchain>(std::uintptr_t{6});
  const OxrCurrentSessionConfig config{VK_FORMAT_R8G8B8A8_SRGB, 64, 48};
  EXPECT_FALSE(build_projection_layer(space, OxrViews{{at(1)}}, swapchain, config));
  const auto layer =
      build_projection_layer(space, OxrViews{{at(1), at(2), at(3)}}, swapchain, config);
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->layer.viewCount, 2u);
  EXPECT_EQ(layer->layer.layerFlags, XR_COMPOSITION_LAYER_BLEND_TEXTURE_SOURCE_ALPHA_BIT);
  for (std::uint32_t i = 0; i < 2; ++i) {
    const auto& v = layer->views[i];
    EXPECT_EQ(v.subImage.imageArrayIndex, i);
    EXPECT_EQ(v.subImage.imageRect.offset.x, 0);
    EXPECT_EQ(v.subImage.imageRect.extent.width, 64);
    EXPECT_EQ(v.subImage.imageRect.extent.height, 48);
    EXPECT_EQ(v.pose.position.x, static_cast<float>(i + 1));
  }
}

TEST(ExtensionSet, missing_names_come_flags_first_then_others) {
  OxrExtensions requested;
  requested.enable("XR_EXT_hand_tracking").enable("XR_KHR_vulkan_enable2").enable("XR_MY_own");
  OxrExtensions offered;
  offered.enable("XR_KHR_vulkan_enable2").enable("XR_KHR_vulkan_enable");
  EXPECT_EQ(requested.missing_from(offered),
            (std::vector<std::string>{"XR_EXT_hand_tracking", "XR_MY_own"}));
  const auto enabled = requested.intersection(offered);
  EXPECT_EQ(enabled.names(), (std::vector<std::string>{"XR_KHR_vulkan_enable2"}));
  EXPECT_TRUE(enabled.is_subset_of(offered));
  EXPECT_FALSE(requested.is_subset_of(offered));
  EXPECT_EQ(enabled.union_with(requested).names().size(), 3u);
}

TEST(ExtensionSet, names_unfit_for_a_log_line_are_told_apart) {
  std::string reason;
  EXPECT_EQ(extension_name_fault("XR_EXT_hand_tracking", &reason), NameFault::None);
  EXPECT_EQ(extension_name_fault(std::string("XR_a\0b", 6), &reason), NameFault::InteriorNul);
  EXPECT_EQ(extension_name_fault("XR_\xff", &reason), NameFault::InvalidUtf8);
  EXPECT_EQ(extension_name_fault("XR_\xc3", &reason), NameFault::InvalidUtf8);  // cut short
  EXPECT_EQ(extension_name_fault("XR_\xc3\xa9", &reason), NameFault::None);
}

TEST(DeviceExtensions, only_a_repeat_of_the_entry_just_before_is_dropped) {
  const std::vector<std::string> five = {
      "VK_KHR_swapchain", "VK_KHR_draw_indirect_count", "VK_KHR_timeline_semaphore",
      "VK_KHR_imageless_framebuffer", "VK_KHR_image_format_list"};
  EXPECT_EQ(xr_device_extensions(nullptr), five);
  OxrManualGraphicsConfig repeat_last{{}, {"VK_KHR_image_format_list"}};
  EXPECT_EQ(xr_device_extensions(&repeat_last), five);
  OxrManualGraphicsConfig repeat_first{{}, {"VK_KHR_swapchain"}};
  auto with_first = five;
  with_first.push_back("VK_KHR_swapchain");
  EXPECT_EQ(xr_device_extensions(&repeat_first), with_first);
}

}  // namespace
}  // namespace openxr_layer
