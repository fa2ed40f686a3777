// Recording one camera's pass: its meshes (opaque first, then blended ones far to near), the
// frame's gizmo lines, the overlay rectangles given for it, and the pass hooks.

#include <algorithm>
#include <cstring>
#include <functional>

#include "engine/render/gizmos.h"
#include "engine/render/gui_stacked.h"
#include "engine/render/overlay.h"
#include "engine/render/renderer_state.h"
#include "engine/render/shaders_gen.h"
#include "engine/transform/transform.h"

namespace engine::render {
namespace {

struct ViewUniform {
  glm::mat4 view_proj;
  glm::mat4 view;
  glm::mat4 projection;
  glm::vec4 camera_position;
  glm::vec2 viewport_size;
  glm::vec2 pad;
};

struct OverlayVertex {
  glm::vec2 position;
  glm::vec2 uv;
  glm::vec4 color;
  glm::vec4 border_color;
  glm::vec2 local;
  glm::vec2 half_size;
  glm::vec4 radii;
  glm::vec2 params;
};
static_assert(sizeof(OverlayVertex) == 88);
static_assert(sizeof(Gizmos::Vertex) == 28);

struct Sorted {
  const DrawRequest* request;
  const GpuMesh* mesh;
  VkPipeline pipeline;
  bool blend;
  float depth;   // view-space z: more negative is farther
  bool stacked;  // drawn after the GUI windows below it (GuiStacked)
};

// The clip within the part of the target drawn.
VkRect2D clip_rect(const std::optional<glm::vec4>& clip, VkRect2D area) {
  const glm::vec4 inside(static_cast<float>(area.offset.x), static_cast<float>(area.offset.y),
                         static_cast<float>(area.offset.x + area.extent.width),
                         static_cast<float>(area.offset.y + area.extent.height));
  const glm::vec4 c = clip.value_or(inside);
  const float x0 = std::clamp(c[0], inside[0], inside[2]);
  const float y0 = std::clamp(c[1], inside[1], inside[3]);
  const float x1 = std::clamp(c[2], x0, inside[2]);
  const float y1 = std::clamp(c[3], y0, inside[3]);
  return {{static_cast<std::int32_t>(x0), static_cast<std::int32_t>(y0)},
          {static_cast<std::uint32_t>(x1 - x0), static_cast<std::uint32_t>(y1 - y0)}};
}

}  // namespace

void Renderer::State::draw_overlay(VkCommandBuffer cmd, VkRenderPass compatible, VkExtent2D extent,
                                   VkRect2D area, std::span<const OverlayQuad> quads) {
  if (quads.empty()) return;
  VkPipeline p = pipelines->get(overlay_pipeline(compatible));
  if (!p) return;  // still compiling
  auto slice = frame().arena.allocate(*gpu, quads.size() * 6 * sizeof(OverlayVertex), 16);
  if (!slice) return;
  auto* out = reinterpret_cast<OverlayVertex*>(slice->data);
  for (const auto& q : quads) {
    const glm::vec2 half = (q.max - q.min) * 0.5f;
    const glm::vec2 center = q.min + half;
    const float mode = static_cast<float>(q.mode);
    const auto corner = [&](bool right, bool bottom) {
      const glm::vec2 pos(right ? q.max.x : q.min.x, bottom ? q.max.y : q.min.y);
      const glm::vec2 uv(right ? q.uv[2] : q.uv[0], bottom ? q.uv[3] : q.uv[1]);
      return OverlayVertex{pos,          uv,   q.color.to_vec4(), q.border_color.to_vec4(),
                           pos - center, half, q.radii,           {q.border_width, mode}};
    };
    const OverlayVertex tl = corner(false, false), tr = corner(true, false),
                        br = corner(true, true), bl = corner(false, true);
    for (const OverlayVertex& v : {tl, tr, br, tl, br, bl}) *out++ = v;
  }
  const glm::vec2 size(extent.width, extent.height);
  vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
  vkCmdBindVertexBuffers(cmd, 0, 1, &slice->buffer, &slice->offset);
  vkCmdPushConstants(cmd, overlay_layout, VK_SHADER_STAGE_VERTEX_BIT, 0, sizeof(glm::vec2), &size);
  const auto image_of = [](const OverlayQuad& q) {
    return q.mode == OverlayMode::Solid ? 0 : q.image.value;
  };
  // One draw per run of rectangles that share their image and clip.
  for (std::size_t first = 0, last = 0; first < quads.size(); first = last) {
    last = first + 1;
    while (last < quads.size() && image_of(quads[last]) == image_of(quads[first]) &&
           quads[last].clip == quads[first].clip) {
      ++last;
    }
    VkDescriptorSet set = allocate_set(overlay_set_layout);
    if (!set) continue;
    const GpuTexture& t = texture(image_of(quads[first]));
    VkDescriptorImageInfo info{sampler(t.sampler), t.image.view,
                               VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = set;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
    w.pImageInfo = &info;
    vkUpdateDescriptorSets(gpu->device(), 1, &w, 0, nullptr);
    const VkRect2D scissor = clip_rect(quads[first].clip, area);
    vkCmdSetScissor(cmd, 0, 1, &scissor);
    vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, overlay_layout, 0, 1, &set, 0,
                            nullptr);
    vkCmdDraw(cmd, static_cast<std::uint32_t>((last - first) * 6), 1,
              static_cast<std::uint32_t>(first * 6), 0);
  }
  vkCmdSetScissor(cmd, 0, 1, &area);
}

void Renderer::State::draw_camera(ecs::World& world, ecs::Entity e, const TargetView& target,
                                  const std::vector<DrawRequest>& draws) {
  const Camera& cam = *world.get<Camera>(e);
  const glm::mat4 camera_world = world.get<transform::GlobalTransform>(e)->matrix;
  const auto* projection_component = world.get<Projection>(e);
  const Projection projection = projection_component ? *projection_component : Projection{};
  VkCommandBuffer cmd = frame().cmd;
  VkDevice d = gpu->device();

  const bool clear = cam.clear_color.mode != ClearColorConfig::Mode::None;
  Color clear_color = ClearColor{}.color;
  if (cam.clear_color.mode == ClearColorConfig::Mode::Custom) {
    clear_color = cam.clear_color.color;
  } else if (const auto* c = world.get_resource<ClearColor>()) {
    clear_color = c->color;
  }
  // A swapchain image holds nothing worth keeping before its first pass of the frame, unless
  // only a part of it is drawn again.
  const bool fresh_swapchain =
      target.first_use && target.resting == VK_IMAGE_LAYOUT_PRESENT_SRC_KHR && !target.area;
  // A pass that clears only a part keeps the rest.
  const VkImageLayout initial =
      (clear && !target.area) || fresh_swapchain ? VK_IMAGE_LAYOUT_UNDEFINED : target.resting;
  VkRenderPass pass = render_pass(target.format, clear, initial, target.resting);
  VkRenderPass compatible = compatible_pass(target.format);
  VkFramebuffer fb = pass ? framebuffer(target, compatible) : VK_NULL_HANDLE;
  if (!fb) return;

  VkClearValue clears[2];
  clears[0].color = {{clear_color.r, clear_color.g, clear_color.b, clear_color.a}};
  clears[1].depthStencil = {1.0f, 0};
  VkRenderPassBeginInfo begin{VK_STRUCTURE_TYPE_RENDER_PASS_BEGIN_INFO};
  begin.renderPass = pass;
  begin.framebuffer = fb;
  const VkRect2D drawn = target.area.value_or(VkRect2D{{0, 0}, target.extent});
  begin.renderArea = drawn;
  begin.clearValueCount = 2;
  begin.pClearValues = clears;
  vkCmdBeginRenderPass(cmd, &begin, VK_SUBPASS_CONTENTS_INLINE);
  const VkViewport viewport{
      0,    0,   static_cast<float>(target.extent.width), static_cast<float>(target.extent.height),
      0.0f, 1.0f};
  vkCmdSetViewport(cmd, 0, 1, &viewport);
  vkCmdSetScissor(cmd, 0, 1, &drawn);

  const glm::vec2 size(target.extent.width, target.extent.height);
  ViewUniform view{};
  view.view = glm::inverse(camera_world);
  view.projection = projection.matrix(size);
  view.view_proj = view.projection * view.view;
  view.camera_position = camera_world[3];
  view.viewport_size = size;
  const VkDeviceSize ubo_align = gpu->properties().limits.minUniformBufferOffsetAlignment;
  auto view_slice = frame().arena.allocate(*gpu, sizeof(ViewUniform), ubo_align);
  VkDescriptorSet view_set = allocate_set(view_set_layout);
  if (view_slice && view_set) {
    std::memcpy(view_slice->data, &view, sizeof(view));
    VkDescriptorBufferInfo info{view_slice->buffer, view_slice->offset, sizeof(ViewUniform)};
    VkWriteDescriptorSet w{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    w.dstSet = view_set;
    w.descriptorCount = 1;
    w.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
    w.pBufferInfo = &info;
    vkUpdateDescriptorSets(d, 1, &w, 0, nullptr);
  }

  const auto* registry = world.get_resource<MaterialRegistry>();
  // The scene's meshes are drawn first, the GuiStacked ones after the GUI windows below them.
  std::vector<Sorted> sorted;
  std::size_t stacked_from = 0;
  std::function<void(std::size_t, std::size_t)> draw_sorted;
  if (world.has<Camera3d>(e) && view_set && registry) {
    sorted.reserve(draws.size());
    for (const auto& r : draws) {
      const GpuMesh* m = mesh(r.mesh.value);
      if (!m || r.material_type >= registry->types.size()) continue;
      const auto& type = registry->types[r.material_type];
      PipelineDesc desc;
      desc.vertex = type.shader.vertex.empty() ? std::span<const std::uint32_t>(shaders::mesh_vert)
                                               : type.shader.vertex;
      desc.fragment = type.shader.fragment;
      desc.topology = m->topology;
      desc.blend = r.material.alpha_mode == AlphaMode::Blend;
      desc.depth_test = r.material.depth_test;
      desc.depth_write = r.material.depth_write && !desc.blend;
      desc.cull = r.material.double_sided || m->topology == VK_PRIMITIVE_TOPOLOGY_LINE_LIST
                      ? VK_CULL_MODE_NONE
                      : VK_CULL_MODE_BACK_BIT;
      desc.render_pass = compatible;
      desc.pipeline_layout = mesh_layout(type.texture_count);
      VkPipeline p = pipelines->get(desc);
      if (!p) continue;  // still compiling: drawn from the frame it is ready
      const float depth = (view.view * r.model[3]).z;
      sorted.push_back({&r, m, p, desc.blend, depth, is_gui_stacked(world, r.entity)});
    }
    std::stable_sort(sorted.begin(), sorted.end(), [](const Sorted& a, const Sorted& b) {
      if (a.stacked != b.stacked) return !a.stacked;
      if (a.blend != b.blend) return !a.blend;
      if (a.blend) return a.depth < b.depth;
      return a.pipeline < b.pipeline;
    });
    stacked_from = static_cast<std::size_t>(
        std::find_if(sorted.begin(), sorted.end(), [](const Sorted& s) { return s.stacked; }) -
        sorted.begin());
    draw_sorted = [&, view_set, ubo_align](std::size_t from, std::size_t to) {
      VkPipeline bound = VK_NULL_HANDLE;
      for (std::size_t i = from; i < to; ++i) {
        const Sorted& s = sorted[i];
        const auto& type = registry->types[s.request->material_type];
        VkPipelineLayout layout = mesh_layout(type.texture_count);
        VkDescriptorSet set = allocate_set(material_set_layout(type.texture_count));
        const auto& uniform = s.request->material.uniform;
        auto slice =
            frame().arena.allocate(*gpu, std::max<std::size_t>(uniform.size(), 16), ubo_align);
        if (!set || !slice) continue;
        std::memset(slice->data, 0, std::max<std::size_t>(uniform.size(), 16));
        if (!uniform.empty()) std::memcpy(slice->data, uniform.data(), uniform.size());
        VkDescriptorBufferInfo buffer{slice->buffer, slice->offset,
                                      std::max<VkDeviceSize>(uniform.size(), 16)};
        std::vector<VkDescriptorImageInfo> textures(type.texture_count);
        std::vector<VkWriteDescriptorSet> writes(1 + type.texture_count,
                                                 {VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET});
        writes[0].dstSet = set;
        writes[0].dstBinding = 0;
        writes[0].descriptorCount = 1;
        writes[0].descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER;
        writes[0].pBufferInfo = &buffer;
        for (std::uint32_t i = 0; i < type.texture_count; ++i) {
          const auto& ids = s.request->material.textures;
          const GpuTexture& t = texture(i < ids.size() ? ids[i].value : 0);
          textures[i] = {sampler(t.sampler), t.image.view,
                         VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL};
          writes[i + 1].dstSet = set;
          writes[i + 1].dstBinding = i + 1;
          writes[i + 1].descriptorCount = 1;
          writes[i + 1].descriptorType = VK_DESCRIPTOR_TYPE_COMBINED_IMAGE_SAMPLER;
          writes[i + 1].pImageInfo = &textures[i];
        }
        vkUpdateDescriptorSets(d, static_cast<std::uint32_t>(writes.size()), writes.data(), 0,
                               nullptr);
        if (s.pipeline != bound) {
          vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, s.pipeline);
          bound = s.pipeline;
        }
        VkDescriptorSet sets[2] = {view_set, set};
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, layout, 0, 2, sets, 0,
                                nullptr);
        vkCmdPushConstants(cmd, layout, VK_SHADER_STAGE_VERTEX_BIT | VK_SHADER_STAGE_FRAGMENT_BIT,
                           0, sizeof(glm::mat4), &s.request->model);
        VkDeviceSize zero = 0;
        vkCmdBindVertexBuffers(cmd, 0, 1, &s.mesh->vertices.buffer, &zero);
        if (s.mesh->indexed) {
          vkCmdBindIndexBuffer(cmd, s.mesh->indices.buffer, 0, VK_INDEX_TYPE_UINT32);
          vkCmdDrawIndexed(cmd, s.mesh->count, 1, 0, 0, 0);
        } else {
          vkCmdDraw(cmd, s.mesh->count, 1, 0, 0);
        }
      }
    };
    draw_sorted(0, stacked_from);

    const auto* gizmos = world.get_resource<Gizmos>();
    if (gizmos && !gizmos->vertices().empty()) {
      VkPipeline p = pipelines->get(gizmo_pipeline(compatible));
      const auto& v = gizmos->vertices();
      auto slice = frame().arena.allocate(*gpu, v.size() * sizeof(Gizmos::Vertex), 16);
      if (p && slice) {
        std::memcpy(slice->data, v.data(), v.size() * sizeof(Gizmos::Vertex));
        vkCmdBindPipeline(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, p);
        vkCmdBindDescriptorSets(cmd, VK_PIPELINE_BIND_POINT_GRAPHICS, gizmo_layout, 0, 1, &view_set,
                                0, nullptr);
        vkCmdBindVertexBuffers(cmd, 0, 1, &slice->buffer, &slice->offset);
        vkCmdDraw(cmd, static_cast<std::uint32_t>(v.size()), 1, 0, 0);
      }
    }
  }

  const PassContext ctx{cmd, e, compatible, target.format, target.extent, drawn};
  const auto* hooks = world.get_resource<PassHooks>();
  if (hooks && !hooks->below_stacked.empty()) {
    for (const auto& hook : hooks->below_stacked) hook(world, ctx);
    // The recorders set their own viewport and scissor.
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &drawn);
  }
  if (draw_sorted && stacked_from < sorted.size()) draw_sorted(stacked_from, sorted.size());

  std::vector<OverlayQuad> above_gui;
  if (const auto* lists = world.get_resource<OverlayDrawLists>()) {
    if (auto it = lists->by_camera.find(e); it != lists->by_camera.end()) {
      std::vector<OverlayQuad> below;
      for (const OverlayQuad& q : it->second) (q.above_gui ? above_gui : below).push_back(q);
      draw_overlay(cmd, compatible, target.extent, drawn, below);
    }
  }

  if (hooks) {
    for (const auto& hook : hooks->hooks) hook(world, ctx);
  }
  if (!above_gui.empty()) {
    vkCmdSetViewport(cmd, 0, 1, &viewport);
    vkCmdSetScissor(cmd, 0, 1, &drawn);
    draw_overlay(cmd, compatible, target.extent, drawn, above_gui);
  }
  vkCmdEndRenderPass(cmd);
}

}  // namespace engine::render
