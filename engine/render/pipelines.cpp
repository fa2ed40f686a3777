#include "engine/render/pipelines.h"

#include <array>
#include <functional>

#include <spdlog/logger.h>

#include "engine/ecs/log.h"

namespace engine::render {
namespace {

std::size_t mix(std::size_t seed, std::size_t v) {
  return seed ^ (v + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

VkShaderModule module_of(VkDevice device, std::span<const std::uint32_t> code) {
  VkShaderModuleCreateInfo info{VK_STRUCTURE_TYPE_SHADER_MODULE_CREATE_INFO};
  info.codeSize = code.size_bytes();
  info.pCode = code.data();
  VkShaderModule m = VK_NULL_HANDLE;
  if (vkCreateShaderModule(device, &info, nullptr, &m) != VK_SUCCESS) return VK_NULL_HANDLE;
  return m;
}

struct VertexInput {
  std::vector<VkVertexInputBindingDescription> bindings;
  std::vector<VkVertexInputAttributeDescription> attributes;
};

// Mesh: position, normal, uv, colour (48 bytes). Gizmo: position, colour (28 bytes). Overlay:
// position, uv, colour, border colour, local, half size, radii, params (88 bytes).
VertexInput vertex_input(VertexLayout layout) {
  VertexInput in;
  const auto attr = [&](std::uint32_t location, VkFormat format, std::uint32_t offset) {
    in.attributes.push_back({location, 0, format, offset});
  };
  switch (layout) {
    case VertexLayout::Mesh:
      in.bindings.push_back({0, 48, VK_VERTEX_INPUT_RATE_VERTEX});
      attr(0, VK_FORMAT_R32G32B32_SFLOAT, 0);
      attr(1, VK_FORMAT_R32G32B32_SFLOAT, 12);
      attr(2, VK_FORMAT_R32G32_SFLOAT, 24);
      attr(3, VK_FORMAT_R32G32B32A32_SFLOAT, 32);
      break;
    case VertexLayout::Gizmo:
      in.bindings.push_back({0, 28, VK_VERTEX_INPUT_RATE_VERTEX});
      attr(0, VK_FORMAT_R32G32B32_SFLOAT, 0);
      attr(1, VK_FORMAT_R32G32B32A32_SFLOAT, 12);
      break;
    case VertexLayout::Overlay:
      in.bindings.push_back({0, 88, VK_VERTEX_INPUT_RATE_VERTEX});
      attr(0, VK_FORMAT_R32G32_SFLOAT, 0);
      attr(1, VK_FORMAT_R32G32_SFLOAT, 8);
      attr(2, VK_FORMAT_R32G32B32A32_SFLOAT, 16);
      attr(3, VK_FORMAT_R32G32B32A32_SFLOAT, 32);
      attr(4, VK_FORMAT_R32G32_SFLOAT, 48);
      attr(5, VK_FORMAT_R32G32_SFLOAT, 56);
      attr(6, VK_FORMAT_R32G32B32A32_SFLOAT, 64);
      attr(7, VK_FORMAT_R32G32_SFLOAT, 80);
      break;
  }
  return in;
}

}  // namespace

std::size_t PipelineDescHash::operator()(const PipelineDesc& d) const noexcept {
  std::size_t h = std::hash<const void*>{}(d.vertex.data());
  h = mix(h, std::hash<const void*>{}(d.fragment.data()));
  h = mix(h, static_cast<std::size_t>(d.layout) | (static_cast<std::size_t>(d.topology) << 4) |
                 (std::size_t{d.blend} << 12) | (std::size_t{d.depth_test} << 13) |
                 (std::size_t{d.depth_write} << 14) | (static_cast<std::size_t>(d.cull) << 16));
  h = mix(h, std::hash<const void*>{}(d.render_pass));
  h = mix(h, std::hash<const void*>{}(d.pipeline_layout));
  return h;
}

PipelineCache::PipelineCache(const Gpu& gpu)
    : gpu_(gpu), worker_([this](std::stop_token stop) { work(stop); }) {}

PipelineCache::~PipelineCache() {
  worker_.request_stop();
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  for (auto& [desc, entry] : entries_) {
    if (entry.pipeline) vkDestroyPipeline(gpu_.device(), entry.pipeline, nullptr);
  }
}

VkPipeline PipelineCache::get(const PipelineDesc& desc) {
  std::lock_guard lock(mutex_);
  auto [it, inserted] = entries_.try_emplace(desc);
  if (inserted) {
    queue_.push_back(desc);
    wake_.notify_one();
  }
  return it->second.done ? it->second.pipeline : VK_NULL_HANDLE;
}

std::size_t PipelineCache::waiting() const {
  std::lock_guard lock(mutex_);
  return queue_.size() + busy_;
}

std::size_t PipelineCache::compiled() const {
  std::lock_guard lock(mutex_);
  return entries_.size() - queue_.size() - busy_;
}

void PipelineCache::wait_idle() const {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
}

void PipelineCache::work(std::stop_token stop) {
  while (true) {
    PipelineDesc desc;
    {
      std::unique_lock lock(mutex_);
      if (!wake_.wait(lock, stop, [&] { return !queue_.empty(); })) return;
      desc = queue_.front();
      queue_.pop_front();
      ++busy_;
    }
    VkPipeline p = compile(desc);
    {
      std::lock_guard lock(mutex_);
      auto& entry = entries_[desc];
      entry.pipeline = p;
      entry.done = true;
      --busy_;
    }
    idle_.notify_all();
  }
}

VkPipeline PipelineCache::compile(const PipelineDesc& d) const {
  VkDevice device = gpu_.device();
  VkShaderModule vs = module_of(device, d.vertex);
  VkShaderModule fs = module_of(device, d.fragment);
  VkPipeline pipeline = VK_NULL_HANDLE;
  if (vs && fs) {
    std::array<VkPipelineShaderStageCreateInfo, 2> stages{};
    stages[0] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[0].stage = VK_SHADER_STAGE_VERTEX_BIT;
    stages[0].module = vs;
    stages[0].pName = "main";
    stages[1] = {VK_STRUCTURE_TYPE_PIPELINE_SHADER_STAGE_CREATE_INFO};
    stages[1].stage = VK_SHADER_STAGE_FRAGMENT_BIT;
    stages[1].module = fs;
    stages[1].pName = "main";

    const VertexInput in = vertex_input(d.layout);
    VkPipelineVertexInputStateCreateInfo vertex{
        VK_STRUCTURE_TYPE_PIPELINE_VERTEX_INPUT_STATE_CREATE_INFO};
    vertex.vertexBindingDescriptionCount = static_cast<std::uint32_t>(in.bindings.size());
    vertex.pVertexBindingDescriptions = in.bindings.data();
    vertex.vertexAttributeDescriptionCount = static_cast<std::uint32_t>(in.attributes.size());
    vertex.pVertexAttributeDescriptions = in.attributes.data();

    VkPipelineInputAssemblyStateCreateInfo assembly{
        VK_STRUCTURE_TYPE_PIPELINE_INPUT_ASSEMBLY_STATE_CREATE_INFO};
    assembly.topology = d.topology;

    VkPipelineViewportStateCreateInfo viewport{
        VK_STRUCTURE_TYPE_PIPELINE_VIEWPORT_STATE_CREATE_INFO};
    viewport.viewportCount = 1;
    viewport.scissorCount = 1;

    VkPipelineRasterizationStateCreateInfo raster{
        VK_STRUCTURE_TYPE_PIPELINE_RASTERIZATION_STATE_CREATE_INFO};
    raster.polygonMode = VK_POLYGON_MODE_FILL;
    raster.cullMode = d.cull;
    raster.frontFace = VK_FRONT_FACE_COUNTER_CLOCKWISE;
    raster.lineWidth = 1.0f;

    VkPipelineMultisampleStateCreateInfo multisample{
        VK_STRUCTURE_TYPE_PIPELINE_MULTISAMPLE_STATE_CREATE_INFO};
    multisample.rasterizationSamples = VK_SAMPLE_COUNT_1_BIT;

    VkPipelineDepthStencilStateCreateInfo depth{
        VK_STRUCTURE_TYPE_PIPELINE_DEPTH_STENCIL_STATE_CREATE_INFO};
    depth.depthTestEnable = d.depth_test;
    depth.depthWriteEnable = d.depth_write;
    depth.depthCompareOp = VK_COMPARE_OP_LESS_OR_EQUAL;

    VkPipelineColorBlendAttachmentState attachment{};
    attachment.colorWriteMask = VK_COLOR_COMPONENT_R_BIT | VK_COLOR_COMPONENT_G_BIT |
                                VK_COLOR_COMPONENT_B_BIT | VK_COLOR_COMPONENT_A_BIT;
    if (d.blend) {
      attachment.blendEnable = VK_TRUE;
      attachment.srcColorBlendFactor = VK_BLEND_FACTOR_SRC_ALPHA;
      attachment.dstColorBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
      attachment.colorBlendOp = VK_BLEND_OP_ADD;
      // Alpha accumulates coverage, so a transparent target ends up with the drawn opacity.
      attachment.srcAlphaBlendFactor = VK_BLEND_FACTOR_ONE;
      attachment.dstAlphaBlendFactor = VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA;
      attachment.alphaBlendOp = VK_BLEND_OP_ADD;
    }
    VkPipelineColorBlendStateCreateInfo blend{
        VK_STRUCTURE_TYPE_PIPELINE_COLOR_BLEND_STATE_CREATE_INFO};
    blend.attachmentCount = 1;
    blend.pAttachments = &attachment;

    const VkDynamicState dynamic_states[] = {VK_DYNAMIC_STATE_VIEWPORT, VK_DYNAMIC_STATE_SCISSOR};
    VkPipelineDynamicStateCreateInfo dynamic{VK_STRUCTURE_TYPE_PIPELINE_DYNAMIC_STATE_CREATE_INFO};
    dynamic.dynamicStateCount = 2;
    dynamic.pDynamicStates = dynamic_states;

    VkGraphicsPipelineCreateInfo info{VK_STRUCTURE_TYPE_GRAPHICS_PIPELINE_CREATE_INFO};
    info.stageCount = 2;
    info.pStages = stages.data();
    info.pVertexInputState = &vertex;
    info.pInputAssemblyState = &assembly;
    info.pViewportState = &viewport;
    info.pRasterizationState = &raster;
    info.pMultisampleState = &multisample;
    info.pDepthStencilState = &depth;
    info.pColorBlendState = &blend;
    info.pDynamicState = &dynamic;
    info.layout = d.pipeline_layout;
    info.renderPass = d.render_pass;
    if (VkResult r =
            vkCreateGraphicsPipelines(device, VK_NULL_HANDLE, 1, &info, nullptr, &pipeline);
        r != VK_SUCCESS) {
      ecs::module_logger("engine::render")->error("pipeline compile failed: {}", vk_result_name(r));
      pipeline = VK_NULL_HANDLE;
    }
  } else {
    ecs::module_logger("engine::render")->error("shader module creation failed");
  }
  if (vs) vkDestroyShaderModule(device, vs, nullptr);
  if (fs) vkDestroyShaderModule(device, fs, nullptr);
  return pipeline;
}

}  // namespace engine::render
