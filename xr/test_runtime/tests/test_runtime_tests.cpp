// The test runtime driven through the OpenXR loader like an application would, on lavapipe,
// under the OpenXR core validation layer and the Vulkan validation layer.

#include <vulkan/vulkan.h>
#define XR_USE_GRAPHICS_API_VULKAN
#include <openxr/openxr.h>
#include <openxr/openxr_platform.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shared/test_support/temp_folder.h"
#include "xr/test_runtime/test_runtime_client.h"

namespace xr::test_runtime {
namespace {

std::atomic<int> vulkan_messages{0};

VKAPI_ATTR VkBool32 VKAPI_CALL on_vulkan_message(VkDebugUtilsMessageSeverityFlagBitsEXT,
                                                 VkDebugUtilsMessageTypeFlagsEXT,
                                                 const VkDebugUtilsMessengerCallbackDataEXT* data,
                                                 void*) {
  ++vulkan_messages;
  ADD_FAILURE() << "Vulkan validation: " << data->pMessage;
  return VK_FALSE;
}

template <class F>
F xr_fn(XrInstance instance, const char* name) {
  PFN_xrVoidFunction f = nullptr;
  EXPECT_EQ(xrGetInstanceProcAddr(instance, name, &f), XR_SUCCESS) << name;
  return reinterpret_cast<F>(f);
}

// An application of the runtime: instance, Vulkan through enable2, one session.
class RuntimeApp : public ::testing::Test {
 protected:
  void SetUp() override {
    vulkan_messages = 0;
    ASSERT_TRUE(env.control().configure(R"({"views": [{"width": 8, "height": 4},
                                                       {"width": 8, "height": 4}]})",
                                        nullptr));
  }

  void TearDown() override {
    if (swapchain != XR_NULL_HANDLE) {
      EXPECT_EQ(xrDestroySwapchain(swapchain), XR_SUCCESS);
    }
    if (space != XR_NULL_HANDLE) {
      EXPECT_EQ(xrDestroySpace(space), XR_SUCCESS);
    }
    if (session != XR_NULL_HANDLE) {
      EXPECT_EQ(xrDestroySession(session), XR_SUCCESS);
    }
    if (device) vkDestroyDevice(device, nullptr);
    if (messenger) {
      auto destroy = reinterpret_cast<PFN_vkDestroyDebugUtilsMessengerEXT>(
          vkGetInstanceProcAddr(vk_instance, "vkDestroyDebugUtilsMessengerEXT"));
      destroy(vk_instance, messenger, nullptr);
    }
    if (vk_instance) vkDestroyInstance(vk_instance, nullptr);
    if (instance != XR_NULL_HANDLE) {
      EXPECT_EQ(xrDestroyInstance(instance), XR_SUCCESS);
    }
    EXPECT_EQ(env.validation_messages(), std::vector<std::string>{});
    EXPECT_EQ(vulkan_messages.load(), 0);
  }

  void create_instance() {
    const char* extensions[] = {XR_KHR_VULKAN_ENABLE2_EXTENSION_NAME};
    XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
    std::strcpy(info.applicationInfo.applicationName, "runtime test");
    info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
    info.enabledExtensionCount = 1;
    info.enabledExtensionNames = extensions;
    ASSERT_EQ(xrCreateInstance(&info, &instance), XR_SUCCESS);
    XrSystemGetInfo system_info{XR_TYPE_SYSTEM_GET_INFO};
    system_info.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
    ASSERT_EQ(xrGetSystem(instance, &system_info, &system), XR_SUCCESS);
  }

  void create_vulkan() {
    XrGraphicsRequirementsVulkan2KHR requirements{XR_TYPE_GRAPHICS_REQUIREMENTS_VULKAN2_KHR};
    ASSERT_EQ(xr_fn<PFN_xrGetVulkanGraphicsRequirements2KHR>(
                  instance, "xrGetVulkanGraphicsRequirements2KHR")(instance, system, &requirements),
              XR_SUCCESS);
    VkApplicationInfo app{VK_STRUCTURE_TYPE_APPLICATION_INFO};
    app.apiVersion = VK_API_VERSION_1_2;
    const char* layers[] = {"VK_LAYER_KHRONOS_validation"};
    const char* vk_extensions[] = {VK_EXT_DEBUG_UTILS_EXTENSION_NAME};
    VkDebugUtilsMessengerCreateInfoEXT messenger_info{
        VK_STRUCTURE_TYPE_DEBUG_UTILS_MESSENGER_CREATE_INFO_EXT};
    messenger_info.messageSeverity = VK_DEBUG_UTILS_MESSAGE_SEVERITY_WARNING_BIT_EXT |
                                     VK_DEBUG_UTILS_MESSAGE_SEVERITY_ERROR_BIT_EXT;
    messenger_info.messageType = VK_DEBUG_UTILS_MESSAGE_TYPE_VALIDATION_BIT_EXT |
                                 VK_DEBUG_UTILS_MESSAGE_TYPE_GENERAL_BIT_EXT;
    messenger_info.pfnUserCallback = on_vulkan_message;
    VkInstanceCreateInfo create{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
    create.pApplicationInfo = &app;
    create.enabledLayerCount = 1;
    create.ppEnabledLayerNames = layers;
    create.enabledExtensionCount = 1;
    create.ppEnabledExtensionNames = vk_extensions;
    XrVulkanInstanceCreateInfoKHR xr_create{XR_TYPE_VULKAN_INSTANCE_CREATE_INFO_KHR};
    xr_create.systemId = system;
    xr_create.pfnGetInstanceProcAddr = &vkGetInstanceProcAddr;
    xr_create.vulkanCreateInfo = &create;
    VkResult vk_result = VK_ERROR_UNKNOWN;
    ASSERT_EQ(xr_fn<PFN_xrCreateVulkanInstanceKHR>(instance, "xrCreateVulkanInstanceKHR")(
                  instance, &xr_create, &vk_instance, &vk_result),
              XR_SUCCESS);
    ASSERT_EQ(vk_result, VK_SUCCESS);
    auto make_messenger = reinterpret_cast<PFN_vkCreateDebugUtilsMessengerEXT>(
        vkGetInstanceProcAddr(vk_instance, "vkCreateDebugUtilsMessengerEXT"));
    ASSERT_EQ(make_messenger(vk_instance, &messenger_info, nullptr, &messenger), VK_SUCCESS);

    XrVulkanGraphicsDeviceGetInfoKHR device_info{XR_TYPE_VULKAN_GRAPHICS_DEVICE_GET_INFO_KHR};
    device_info.systemId = system;
    device_info.vulkanInstance = vk_instance;
    ASSERT_EQ(xr_fn<PFN_xrGetVulkanGraphicsDevice2KHR>(instance, "xrGetVulkanGraphicsDevice2KHR")(
                  instance, &device_info, &physical),
              XR_SUCCESS);
    const float priority = 1.0f;
    VkDeviceQueueCreateInfo queue_info{VK_STRUCTURE_TYPE_DEVICE_QUEUE_CREATE_INFO};
    queue_info.queueFamilyIndex = 0;
    queue_info.queueCount = 1;
    queue_info.pQueuePriorities = &priority;
    VkDeviceCreateInfo device_create{VK_STRUCTURE_TYPE_DEVICE_CREATE_INFO};
    device_create.queueCreateInfoCount = 1;
    device_create.pQueueCreateInfos = &queue_info;
    XrVulkanDeviceCreateInfoKHR xr_device{XR_TYPE_VULKAN_DEVICE_CREATE_INFO_KHR};
    xr_device.systemId = system;
    xr_device.pfnGetInstanceProcAddr = &vkGetInstanceProcAddr;
    xr_device.vulkanPhysicalDevice = physical;
    xr_device.vulkanCreateInfo = &device_create;
    ASSERT_EQ(xr_fn<PFN_xrCreateVulkanDeviceKHR>(instance, "xrCreateVulkanDeviceKHR")(
                  instance, &xr_device, &device, &vk_result),
              XR_SUCCESS);
    ASSERT_EQ(vk_result, VK_SUCCESS);
    vkGetDeviceQueue(device, 0, 0, &queue);
  }

  void create_session() {
    XrGraphicsBindingVulkanKHR binding{XR_TYPE_GRAPHICS_BINDING_VULKAN_KHR};
    binding.instance = vk_instance;
    binding.physicalDevice = physical;
    binding.device = device;
    XrSessionCreateInfo info{XR_TYPE_SESSION_CREATE_INFO};
    info.next = &binding;
    info.systemId = system;
    ASSERT_EQ(xrCreateSession(instance, &info, &session), XR_SUCCESS);
    XrReferenceSpaceCreateInfo space_info{XR_TYPE_REFERENCE_SPACE_CREATE_INFO};
    space_info.referenceSpaceType = XR_REFERENCE_SPACE_TYPE_STAGE;
    space_info.poseInReferenceSpace.orientation.w = 1.0f;
    ASSERT_EQ(xrCreateReferenceSpace(session, &space_info, &space), XR_SUCCESS);
    XrSwapchainCreateInfo chain{XR_TYPE_SWAPCHAIN_CREATE_INFO};
    chain.usageFlags =
        XR_SWAPCHAIN_USAGE_COLOR_ATTACHMENT_BIT | XR_SWAPCHAIN_USAGE_TRANSFER_DST_BIT;
    chain.format = VK_FORMAT_R8G8B8A8_UNORM;
    chain.sampleCount = 1;
    chain.width = 8;
    chain.height = 4;
    chain.faceCount = 1;
    chain.arraySize = 2;
    chain.mipCount = 1;
    ASSERT_EQ(xrCreateSwapchain(session, &chain, &swapchain), XR_SUCCESS);
    std::uint32_t count = 0;
    ASSERT_EQ(xrEnumerateSwapchainImages(swapchain, 0, &count, nullptr), XR_SUCCESS);
    images.assign(count, XrSwapchainImageVulkanKHR{XR_TYPE_SWAPCHAIN_IMAGE_VULKAN_KHR});
    ASSERT_EQ(
        xrEnumerateSwapchainImages(swapchain, count, &count,
                                   reinterpret_cast<XrSwapchainImageBaseHeader*>(images.data())),
        XR_SUCCESS);
  }

  // Session states polled now, in order.
  std::vector<XrSessionState> poll_states() {
    std::vector<XrSessionState> states;
    XrEventDataBuffer event{XR_TYPE_EVENT_DATA_BUFFER};
    while (xrPollEvent(instance, &event) == XR_SUCCESS) {
      if (event.type == XR_TYPE_EVENT_DATA_SESSION_STATE_CHANGED) {
        states.push_back(reinterpret_cast<XrEventDataSessionStateChanged&>(event).state);
      }
      event = {XR_TYPE_EVENT_DATA_BUFFER};
    }
    return states;
  }

  // Clears layer 0 and layer 1 of an image (in COLOR_ATTACHMENT_OPTIMAL) to two colours.
  void clear_layers(VkImage image, VkClearColorValue left, VkClearColorValue right) {
    VkCommandPoolCreateInfo pool_info{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
    VkCommandPool pool = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateCommandPool(device, &pool_info, nullptr, &pool), VK_SUCCESS);
    VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
    alloc.commandPool = pool;
    alloc.commandBufferCount = 1;
    VkCommandBuffer cmd = VK_NULL_HANDLE;
    ASSERT_EQ(vkAllocateCommandBuffers(device, &alloc, &cmd), VK_SUCCESS);
    VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
    vkBeginCommandBuffer(cmd, &begin);
    auto barrier = [&](VkImageLayout from, VkImageLayout to, VkAccessFlags src, VkAccessFlags dst,
                       VkPipelineStageFlags src_stage, VkPipelineStageFlags dst_stage) {
      VkImageMemoryBarrier b{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
      b.oldLayout = from;
      b.newLayout = to;
      b.srcAccessMask = src;
      b.dstAccessMask = dst;
      b.srcQueueFamilyIndex = b.dstQueueFamilyIndex = VK_QUEUE_FAMILY_IGNORED;
      b.image = image;
      b.subresourceRange = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 2};
      vkCmdPipelineBarrier(cmd, src_stage, dst_stage, 0, 0, nullptr, 0, nullptr, 1, &b);
    };
    barrier(VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, 0,
            VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT,
            VK_PIPELINE_STAGE_TRANSFER_BIT);
    VkImageSubresourceRange first{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
    VkImageSubresourceRange second{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 1, 1};
    vkCmdClearColorImage(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &left, 1, &first);
    vkCmdClearColorImage(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &right, 1, &second);
    barrier(VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_IMAGE_LAYOUT_COLOR_ATTACHMENT_OPTIMAL,
            VK_ACCESS_TRANSFER_WRITE_BIT, VK_ACCESS_COLOR_ATTACHMENT_WRITE_BIT,
            VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_COLOR_ATTACHMENT_OUTPUT_BIT);
    vkEndCommandBuffer(cmd);
    VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
    submit.commandBufferCount = 1;
    submit.pCommandBuffers = &cmd;
    ASSERT_EQ(vkQueueSubmit(queue, 1, &submit, VK_NULL_HANDLE), VK_SUCCESS);
    vkQueueWaitIdle(queue);
    vkDestroyCommandPool(device, pool, nullptr);
  }

  // One frame; with should-render it clears the acquired image and submits the projection.
  XrFrameState frame(VkClearColorValue left, VkClearColorValue right) {
    XrFrameState state{XR_TYPE_FRAME_STATE};
    EXPECT_EQ(xrWaitFrame(session, nullptr, &state), XR_SUCCESS);
    EXPECT_EQ(xrBeginFrame(session, nullptr), XR_SUCCESS);
    std::array<XrCompositionLayerProjectionView, 2> views{};
    XrCompositionLayerProjection layer{XR_TYPE_COMPOSITION_LAYER_PROJECTION};
    const XrCompositionLayerBaseHeader* layers[] = {
        reinterpret_cast<const XrCompositionLayerBaseHeader*>(&layer)};
    XrFrameEndInfo end{XR_TYPE_FRAME_END_INFO};
    end.displayTime = state.predictedDisplayTime;
    end.environmentBlendMode = XR_ENVIRONMENT_BLEND_MODE_OPAQUE;
    if (state.shouldRender) {
      std::uint32_t index = 0;
      EXPECT_EQ(xrAcquireSwapchainImage(swapchain, nullptr, &index), XR_SUCCESS);
      XrSwapchainImageWaitInfo wait{XR_TYPE_SWAPCHAIN_IMAGE_WAIT_INFO};
      wait.timeout = XR_INFINITE_DURATION;
      EXPECT_EQ(xrWaitSwapchainImage(swapchain, &wait), XR_SUCCESS);
      clear_layers(images.at(index).image, left, right);
      EXPECT_EQ(xrReleaseSwapchainImage(swapchain, nullptr), XR_SUCCESS);
      XrViewLocateInfo locate{XR_TYPE_VIEW_LOCATE_INFO};
      locate.viewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
      locate.displayTime = state.predictedDisplayTime;
      locate.space = space;
      XrViewState view_state{XR_TYPE_VIEW_STATE};
      std::array<XrView, 2> located{XrView{XR_TYPE_VIEW}, XrView{XR_TYPE_VIEW}};
      std::uint32_t count = 0;
      EXPECT_EQ(xrLocateViews(session, &locate, &view_state, 2, &count, located.data()),
                XR_SUCCESS);
      for (std::uint32_t i = 0; i < 2; ++i) {
        views[i] = {XR_TYPE_COMPOSITION_LAYER_PROJECTION_VIEW};
        views[i].pose = located[i].pose;
        views[i].fov = located[i].fov;
        views[i].subImage.swapchain = swapchain;
        views[i].subImage.imageRect = {{0, 0}, {8, 4}};
        views[i].subImage.imageArrayIndex = i;
      }
      layer.space = space;
      layer.viewCount = 2;
      layer.views = views.data();
      end.layerCount = 1;
      end.layers = layers;
    }
    EXPECT_EQ(xrEndFrame(session, &end), XR_SUCCESS);
    return state;
  }

  test_support::TempFolder folder;
  TestRuntimeEnvironment env{folder.path()};
  XrInstance instance = XR_NULL_HANDLE;
  XrSystemId system = XR_NULL_SYSTEM_ID;
  VkInstance vk_instance = VK_NULL_HANDLE;
  VkDebugUtilsMessengerEXT messenger = VK_NULL_HANDLE;
  VkPhysicalDevice physical = VK_NULL_HANDLE;
  VkDevice device = VK_NULL_HANDLE;
  VkQueue queue = VK_NULL_HANDLE;
  XrSession session = XR_NULL_HANDLE;
  XrSpace space = XR_NULL_HANDLE;
  XrSwapchain swapchain = XR_NULL_HANDLE;
  std::vector<XrSwapchainImageVulkanKHR> images;
};

TEST_F(RuntimeApp, session_runs_its_states_and_hands_back_both_submitted_layers) {
  create_instance();
  create_vulkan();
  create_session();
  EXPECT_EQ(poll_states(),
            (std::vector<XrSessionState>{XR_SESSION_STATE_IDLE, XR_SESSION_STATE_READY}));
  XrSessionBeginInfo begin{XR_TYPE_SESSION_BEGIN_INFO};
  begin.primaryViewConfigurationType = XR_VIEW_CONFIGURATION_TYPE_PRIMARY_STEREO;
  ASSERT_EQ(xrBeginSession(session, &begin), XR_SUCCESS);
  EXPECT_EQ(poll_states(), (std::vector<XrSessionState>{XR_SESSION_STATE_SYNCHRONIZED}));

  const VkClearColorValue red{{1.0f, 0.0f, 0.0f, 1.0f}};
  const VkClearColorValue blue{{0.0f, 0.0f, 1.0f, 1.0f}};
  EXPECT_FALSE(frame(red, blue).shouldRender);  // synchronized: nothing is shown yet
  EXPECT_EQ(poll_states(),
            (std::vector<XrSessionState>{XR_SESSION_STATE_VISIBLE, XR_SESSION_STATE_FOCUSED}));
  const auto shown = frame(red, blue);
  EXPECT_TRUE(shown.shouldRender);

  const auto submitted = env.control().last_frame();
  ASSERT_TRUE(submitted.has_value());
  EXPECT_EQ(submitted->display_time, shown.predictedDisplayTime);
  EXPECT_TRUE(submitted->has_projection);
  ASSERT_EQ(submitted->layers.size(), 2u);
  EXPECT_EQ(submitted->width, 8u);
  const std::vector<std::uint8_t> first_pixel_left(submitted->layers[0].begin(),
                                                   submitted->layers[0].begin() + 4);
  const std::vector<std::uint8_t> last_pixel_right(submitted->layers[1].end() - 4,
                                                   submitted->layers[1].end());
  EXPECT_EQ(first_pixel_left, (std::vector<std::uint8_t>{255, 0, 0, 255}));
  EXPECT_EQ(last_pixel_right, (std::vector<std::uint8_t>{0, 0, 255, 255}));
  EXPECT_EQ(env.control().frames_ended(), 2u);

  ASSERT_EQ(xrRequestExitSession(session), XR_SUCCESS);
  EXPECT_EQ(poll_states(), (std::vector<XrSessionState>{XR_SESSION_STATE_STOPPING}));
  ASSERT_EQ(xrEndSession(session), XR_SUCCESS);
  EXPECT_EQ(poll_states(),
            (std::vector<XrSessionState>{XR_SESSION_STATE_IDLE, XR_SESSION_STATE_EXITING}));

  const auto calls = env.control().calls();
  const std::vector<std::string> one_frame = {"xrWaitFrame",
                                              "xrBeginFrame",
                                              "xrAcquireSwapchainImage",
                                              "xrWaitSwapchainImage",
                                              "xrReleaseSwapchainImage",
                                              "xrLocateViews",
                                              "xrEndFrame"};
  EXPECT_NE(std::search(calls.begin(), calls.end(), one_frame.begin(), one_frame.end()),
            calls.end());
}

TEST_F(RuntimeApp, injected_result_answers_the_next_calls_and_then_the_call_acts_again) {
  create_instance();
  env.control().inject_result("xrGetSystem", XR_ERROR_FORM_FACTOR_UNAVAILABLE, 2);
  XrSystemGetInfo info{XR_TYPE_SYSTEM_GET_INFO};
  info.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  XrSystemId id = XR_NULL_SYSTEM_ID;
  EXPECT_EQ(xrGetSystem(instance, &info, &id), XR_ERROR_FORM_FACTOR_UNAVAILABLE);
  EXPECT_EQ(xrGetSystem(instance, &info, &id), XR_ERROR_FORM_FACTOR_UNAVAILABLE);
  EXPECT_EQ(xrGetSystem(instance, &info, &id), XR_SUCCESS);
  EXPECT_EQ(id, system);
}

TEST_F(RuntimeApp, pushed_events_come_out_in_order_between_session_states) {
  create_instance();
  XrEventDataBuffer lost{XR_TYPE_EVENT_DATA_BUFFER};
  auto& l = reinterpret_cast<XrEventDataEventsLost&>(lost);
  l.type = XR_TYPE_EVENT_DATA_EVENTS_LOST;
  l.lostEventCount = 3;
  env.control().push_event(lost);
  XrEventDataBuffer out{XR_TYPE_EVENT_DATA_BUFFER};
  ASSERT_EQ(xrPollEvent(instance, &out), XR_SUCCESS);
  EXPECT_EQ(out.type, XR_TYPE_EVENT_DATA_EVENTS_LOST);
  EXPECT_EQ(reinterpret_cast<XrEventDataEventsLost&>(out).lostEventCount, 3u);
  out = {XR_TYPE_EVENT_DATA_BUFFER};
  EXPECT_EQ(xrPollEvent(instance, &out), XR_EVENT_UNAVAILABLE);
}

TEST(RuntimeConfig, a_runtime_without_vulkan_enable2_offers_none_of_its_entry_points) {
  test_support::TempFolder folder;
  // Without the validation layer, which answers for every function it knows.
  TestRuntimeEnvironment env(folder.path(), false);
  ASSERT_TRUE(env.control().configure(R"({"extensions": ["XR_KHR_vulkan_enable"]})", nullptr));
  const char* extensions[] = {XR_KHR_VULKAN_ENABLE_EXTENSION_NAME};
  XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
  std::strcpy(info.applicationInfo.applicationName, "runtime test");
  info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
  info.enabledExtensionCount = 1;
  info.enabledExtensionNames = extensions;
  XrInstance instance = XR_NULL_HANDLE;
  ASSERT_EQ(xrCreateInstance(&info, &instance), XR_SUCCESS);
  PFN_xrVoidFunction f = nullptr;
  EXPECT_EQ(xrGetInstanceProcAddr(instance, "xrCreateVulkanInstanceKHR", &f),
            XR_ERROR_FUNCTION_UNSUPPORTED);
  EXPECT_EQ(xrGetInstanceProcAddr(instance, "xrGetVulkanGraphicsRequirementsKHR", &f), XR_SUCCESS);
  EXPECT_EQ(xrDestroyInstance(instance), XR_SUCCESS);
  std::string error;
  EXPECT_FALSE(env.control().configure("{", &error));
  EXPECT_FALSE(error.empty());
}

TEST(RuntimeValidation, core_validation_reports_a_wrongly_typed_structure_to_its_file) {
  test_support::TempFolder folder;
  TestRuntimeEnvironment env(folder.path());
  ASSERT_TRUE(env.control().configure("{}", nullptr));
  XrInstanceCreateInfo info{XR_TYPE_INSTANCE_CREATE_INFO};
  std::strcpy(info.applicationInfo.applicationName, "runtime test");
  info.applicationInfo.apiVersion = XR_CURRENT_API_VERSION;
  XrInstance instance = XR_NULL_HANDLE;
  ASSERT_EQ(xrCreateInstance(&info, &instance), XR_SUCCESS);
  XrSystemGetInfo wrong{XR_TYPE_SESSION_BEGIN_INFO};
  wrong.formFactor = XR_FORM_FACTOR_HEAD_MOUNTED_DISPLAY;
  XrSystemId id = XR_NULL_SYSTEM_ID;
  (void)xrGetSystem(instance, &wrong, &id);
  EXPECT_EQ(xrDestroyInstance(instance), XR_SUCCESS);
  EXPECT_FALSE(env.validation_messages().empty());
}

}  // namespace
}  // namespace xr::test_runtime
