// GPU copies of mesh and image assets: made on first use, refreshed when the asset is modified
// (through the frame's staging memory, recorded before the frame's passes), freed when the asset
// goes.

#include <algorithm>
#include <atomic>
#include <cstring>
#include <thread>

#include <fmt/format.h>

#include "engine/render/renderer_state.h"

namespace engine::render {
namespace {

// The interleaved vertex the mesh pipelines read (VertexLayout::Mesh).
struct MeshVertex {
  glm::vec3 position;
  glm::vec3 normal;
  glm::vec2 uv;
  glm::vec4 color;
};
static_assert(sizeof(MeshVertex) == 48);

// One copy of pixels into staging memory.
struct CopyJob {
  std::byte* to;
  const std::uint8_t* from;
  std::size_t size;
};

// Copies into staging memory; large batches (several full-screen images) on a few threads, since
// one core cannot fill the memory bandwidth.
void run_copies(const std::vector<CopyJob>& jobs) {
  constexpr std::size_t chunk = 4u << 20;
  std::size_t total = 0;
  for (const auto& j : jobs) total += j.size;
  const std::size_t threads =
      std::min<std::size_t>({std::max(1u, std::thread::hardware_concurrency()), 8, total / chunk});
  if (threads < 2) {
    for (const auto& j : jobs) std::memcpy(j.to, j.from, j.size);
    return;
  }
  std::vector<CopyJob> pieces;
  for (const auto& j : jobs) {
    for (std::size_t at = 0; at < j.size; at += chunk) {
      pieces.push_back({j.to + at, j.from + at, std::min(chunk, j.size - at)});
    }
  }
  std::atomic<std::size_t> next{0};
  const auto work = [&] {
    for (std::size_t i = next++; i < pieces.size(); i = next++) {
      std::memcpy(pieces[i].to, pieces[i].from, pieces[i].size);
    }
  };
  {
    std::vector<std::jthread> pool;
    for (std::size_t t = 1; t < threads; ++t) pool.emplace_back(work);
    work();
  }
}

// The areas of `img` to send to its GPU copy `gpu`: the ones its writer named when `gpu` holds
// the revision before (and they lie inside it), else the whole image.
std::vector<ImageArea> parts_to_send(const Image& img, const GpuTexture& gpu, bool same_image) {
  const std::vector<ImageArea> whole{{0, 0, img.width, img.height}};
  if (!same_image || img.changed.empty() || img.revision != gpu.revision + 1) return whole;
  std::vector<ImageArea> parts;
  std::size_t pixels = 0;
  for (const auto& a : img.changed) {
    if (a.x > img.width || a.y > img.height || a.width > img.width - a.x ||
        a.height > img.height - a.y) {
      return whole;
    }
    if (a.width == 0 || a.height == 0) continue;
    parts.push_back(a);
    pixels += std::size_t{a.width} * a.height;
  }
  // Overlapping parts can add up to more than the image: then it goes whole.
  if (pixels >= std::size_t{img.width} * img.height) return whole;
  return parts;
}

// Queues the copies of `parts` of `img` into `staging`, one after another and tightly packed,
// and gives the regions that take them on into the image.
std::vector<VkBufferImageCopy> stage_parts(const Image& img, const std::vector<ImageArea>& parts,
                                           const ArenaSlice& staging,
                                           std::vector<CopyJob>& copies) {
  const std::size_t bpp = bytes_per_pixel(img.format);
  const std::size_t stride = std::size_t{img.width} * bpp;
  std::vector<VkBufferImageCopy> regions;
  std::size_t offset = 0;
  for (const auto& p : parts) {
    const std::size_t row = p.width * bpp;
    const std::uint8_t* from = img.data.data() + p.y * stride + p.x * bpp;
    if (row == stride) {
      copies.push_back({staging.data + offset, from, row * p.height});
    } else {
      for (std::uint32_t y = 0; y < p.height; ++y) {
        copies.push_back({staging.data + offset + y * row, from + y * stride, row});
      }
    }
    VkBufferImageCopy region{};
    region.bufferOffset = staging.offset + offset;
    region.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    region.imageOffset = {static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y), 0};
    region.imageExtent = {p.width, p.height, 1};
    regions.push_back(region);
    offset += row * p.height;
  }
  return regions;
}

VkPrimitiveTopology topology_of(mesh::Topology t) {
  return t == mesh::Topology::Lines ? VK_PRIMITIVE_TOPOLOGY_LINE_LIST
                                    : VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
}

}  // namespace

void Renderer::State::track_asset_events(ecs::World& world) {
  using MeshEvent = assets::AssetEvent<mesh::Mesh>;
  using ImageEvent = assets::AssetEvent<Image>;
  VkDevice d = gpu->device();
  if (const auto* events = world.messages<MeshEvent>()) {
    for (const auto& e : events->read(mesh_events)) {
      refused.erase(e.id.value);
      if (e.kind == MeshEvent::Kind::Modified || e.kind == MeshEvent::Kind::Added) {
        dirty_meshes.insert(e.id.value);
      } else if (e.kind == MeshEvent::Kind::Removed) {
        dirty_meshes.erase(e.id.value);
        if (auto it = meshes.find(e.id.value); it != meshes.end()) {
          defer([d, m = it->second]() mutable {
            m.vertices.destroy(d);
            m.indices.destroy(d);
          });
          meshes.erase(it);
        }
      }
    }
  }
  if (const auto* events = world.messages<ImageEvent>()) {
    for (const auto& e : events->read(image_events)) {
      refused.erase(e.id.value | refused_image);
      refused.erase(e.id.value | refused_target);
      if (e.kind == ImageEvent::Kind::Modified || e.kind == ImageEvent::Kind::Added) {
        dirty_images.insert(e.id.value);
      } else if (e.kind == ImageEvent::Kind::Removed) {
        dirty_images.erase(e.id.value);
        shown_externals.erase(e.id.value);
        if (auto it = images.find(e.id.value); it != images.end()) {
          defer([d, t = it->second]() mutable { t.image.destroy(d); });
          if (auto fb = framebuffers.find(it->second.image.view); fb != framebuffers.end()) {
            defer([d, f = fb->second.framebuffer] { vkDestroyFramebuffer(d, f, nullptr); });
            framebuffers.erase(fb);
          }
          images.erase(it);
          if (auto depth = depths.find(e.id.value); depth != depths.end()) {
            defer([d, old = depth->second]() mutable { old.destroy(d); });
            depths.erase(depth);
          }
        }
      }
    }
  }
}

bool Renderer::State::uploads_pending(ecs::World& world,
                                      const std::unordered_set<std::uint64_t>& used_meshes,
                                      const std::unordered_set<std::uint64_t>& used_images) const {
  const auto* mesh_assets = world.get_resource<assets::Assets<mesh::Mesh>>();
  for (std::uint64_t id : used_meshes) {
    if (dirty_meshes.count(id)) return true;
    if (!meshes.count(id) && !refused.count(id) && mesh_assets &&
        mesh_assets->get(assets::AssetId<mesh::Mesh>{id})) {
      return true;
    }
  }
  const auto* image_assets = world.get_resource<assets::Assets<Image>>();
  for (std::uint64_t id : used_images) {
    if (shown_externals.count(id)) continue;
    if (dirty_images.count(id)) return true;
    if (!images.count(id) && !refused.count(id | refused_image) && image_assets &&
        image_assets->get(assets::AssetId<Image>{id})) {
      return true;
    }
  }
  return false;
}

void Renderer::State::upload_assets(ecs::World& world,
                                    const std::unordered_set<std::uint64_t>& used_meshes,
                                    const std::unordered_set<std::uint64_t>& used_images) {
  VkDevice d = gpu->device();
  VkCommandBuffer cmd = frame().cmd;
  const auto* mesh_assets = world.get_resource<assets::Assets<mesh::Mesh>>();
  for (std::uint64_t id : used_meshes) {
    const bool missing = !meshes.count(id);
    if (!missing && !dirty_meshes.count(id)) continue;
    dirty_meshes.erase(id);
    const mesh::Mesh* m = mesh_assets ? mesh_assets->get(assets::AssetId<mesh::Mesh>{id}) : nullptr;
    if (!m || refused.count(id)) continue;
    if (auto ok = m->validate(); !ok) {
      log->error("mesh {} is not drawn: {}", id, ok.error().text);
      refused.insert(id);
      continue;
    }
    std::vector<MeshVertex> vertices(m->vertex_count());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
      vertices[i] = {m->positions[i], m->normals.empty() ? glm::vec3(0, 0, 1) : m->normals[i],
                     m->uvs.empty() ? glm::vec2(0) : m->uvs[i],
                     m->colors.empty() ? glm::vec4(1) : m->colors[i]};
    }
    GpuMesh g;
    g.topology = topology_of(m->topology);
    g.indexed = !m->indices.empty();
    g.count = static_cast<std::uint32_t>(m->element_count());
    const VkDeviceSize vbytes = vertices.size() * sizeof(MeshVertex);
    const VkDeviceSize ibytes = m->indices.size() * sizeof(std::uint32_t);
    auto vb = GpuBuffer::create(
        *gpu, vbytes, VK_BUFFER_USAGE_VERTEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT, false);
    auto ib = GpuBuffer::create(
        *gpu, ibytes, VK_BUFFER_USAGE_INDEX_BUFFER_BIT | VK_BUFFER_USAGE_TRANSFER_DST_BIT, false);
    auto staging = frame().arena.allocate(*gpu, vbytes + ibytes, 16);
    if (!vb || !ib || !staging) {
      log->error("mesh {} could not be uploaded", id);
      if (vb) vb->destroy(d);
      if (ib) ib->destroy(d);
      continue;
    }
    g.vertices = *vb;
    g.indices = *ib;
    if (vbytes) std::memcpy(staging->data, vertices.data(), vbytes);
    if (ibytes) std::memcpy(staging->data + vbytes, m->indices.data(), ibytes);
    if (vbytes) {
      VkBufferCopy c{staging->offset, 0, vbytes};
      vkCmdCopyBuffer(cmd, staging->buffer, g.vertices.buffer, 1, &c);
    }
    if (ibytes) {
      VkBufferCopy c{staging->offset + vbytes, 0, ibytes};
      vkCmdCopyBuffer(cmd, staging->buffer, g.indices.buffer, 1, &c);
    }
    if (auto it = meshes.find(id); it != meshes.end()) {
      // The previous frame may still draw the old buffers.
      defer([d, old = it->second]() mutable {
        old.vertices.destroy(d);
        old.indices.destroy(d);
      });
    }
    meshes[id] = g;
  }
  VkMemoryBarrier vertex_ready{VK_STRUCTURE_TYPE_MEMORY_BARRIER};
  vertex_ready.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  vertex_ready.dstAccessMask = VK_ACCESS_VERTEX_ATTRIBUTE_READ_BIT | VK_ACCESS_INDEX_READ_BIT;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_VERTEX_INPUT_BIT, 0,
                       1, &vertex_ready, 0, nullptr, 0, nullptr);

  const auto* image_assets = world.get_resource<assets::Assets<Image>>();
  std::vector<CopyJob> copies;
  for (std::uint64_t id : used_images) {
    if (shown_externals.count(id)) continue;  // drawn from imported memory, not its pixels
    auto it = images.find(id);
    if (it != images.end() && !dirty_images.count(id)) continue;
    dirty_images.erase(id);
    const Image* img = image_assets ? image_assets->get(assets::AssetId<Image>{id}) : nullptr;
    const std::uint64_t refusal = id | refused_image;
    if (!img || refused.count(refusal)) continue;
    if (auto ok = img->validate(); !ok) {
      log->error("image {} is not used: {}", id, ok.error().text);
      refused.insert(refusal);
      continue;
    }
    const VkFormat format = vk_format(img->format);
    const bool same = it != images.end() && it->second.image.extent.width == img->width &&
                      it->second.image.extent.height == img->height &&
                      it->second.image.format == format &&
                      it->second.render_target == img->render_target;
    VkImageLayout from = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
    if (!same) {
      VkImageUsageFlags usage = VK_IMAGE_USAGE_SAMPLED_BIT | VK_IMAGE_USAGE_TRANSFER_DST_BIT |
                                VK_IMAGE_USAGE_TRANSFER_SRC_BIT;
      if (img->render_target) usage |= VK_IMAGE_USAGE_COLOR_ATTACHMENT_BIT;
      auto created = GpuImage::create(*gpu, {img->width, img->height}, format, usage,
                                      VK_IMAGE_ASPECT_COLOR_BIT);
      if (!created) {
        log->error("image {} could not be created: {}", id, created.error().text);
        continue;
      }
      if (it != images.end()) {
        defer([d, old = it->second]() mutable { old.image.destroy(d); });
        if (auto fb = framebuffers.find(it->second.image.view); fb != framebuffers.end()) {
          defer([d, f = fb->second.framebuffer] { vkDestroyFramebuffer(d, f, nullptr); });
          framebuffers.erase(fb);
        }
      }
      GpuTexture t;
      t.image = *created;
      t.format = img->format;
      t.render_target = img->render_target;
      it = images.insert_or_assign(id, t).first;
      from = VK_IMAGE_LAYOUT_UNDEFINED;
    }
    it->second.sampler = img->sampler;
    VkImage vk = it->second.image.image;
    if (img->data.empty()) {
      // A GPU-only image starts transparent black, in its resting layout.
      transition_image(cmd, vk, VK_IMAGE_ASPECT_COLOR_BIT, from,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                       0, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
      VkClearColorValue clear{};
      VkImageSubresourceRange range{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};
      if (from == VK_IMAGE_LAYOUT_UNDEFINED) {
        vkCmdClearColorImage(cmd, vk, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, &clear, 1, &range);
      }
    } else {
      const auto parts = parts_to_send(*img, it->second, same);
      std::size_t bytes = 0;
      for (const auto& p : parts)
        bytes += std::size_t{p.width} * p.height * bytes_per_pixel(img->format);
      auto staging = frame().arena.allocate(*gpu, bytes, 16);
      if (!staging) {
        log->error("image {} could not be staged: {}", id, staging.error().text);
        dirty_images.insert(id);
        continue;
      }
      transition_image(cmd, vk, VK_IMAGE_ASPECT_COLOR_BIT, from,
                       VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                       0, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_ACCESS_TRANSFER_WRITE_BIT);
      const auto regions = stage_parts(*img, parts, *staging, copies);
      vkCmdCopyBufferToImage(cmd, staging->buffer, vk, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                             static_cast<std::uint32_t>(regions.size()), regions.data());
    }
    it->second.revision = img->revision;
    transition_image(cmd, vk, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                     VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL, VK_PIPELINE_STAGE_TRANSFER_BIT,
                     VK_ACCESS_TRANSFER_WRITE_BIT, VK_PIPELINE_STAGE_FRAGMENT_SHADER_BIT,
                     VK_ACCESS_SHADER_READ_BIT);
  }
  run_copies(copies);
}

const GpuMesh* Renderer::State::mesh(std::uint64_t id) const {
  auto it = meshes.find(id);
  return it == meshes.end() ? nullptr : &it->second;
}

const GpuTexture& Renderer::State::texture(std::uint64_t id) const {
  if (const GpuTexture* t = shown_external(id)) return *t;
  auto it = images.find(id);
  return it == images.end() ? white : it->second;
}

tl::expected<ImageData, RenderError> Renderer::State::read_back(VkImage image, VkExtent2D extent,
                                                                VkFormat format,
                                                                VkImageLayout resting) {
  vkDeviceWaitIdle(gpu->device());
  const std::uint32_t bpp = format == VK_FORMAT_R8_UNORM ? 1 : 4;
  const VkDeviceSize bytes = VkDeviceSize{extent.width} * extent.height * bpp;
  auto buffer = GpuBuffer::create(*gpu, bytes, VK_BUFFER_USAGE_TRANSFER_DST_BIT, true);
  if (!buffer) return tl::unexpected(buffer.error());
  auto done = gpu->submit_and_wait([&](VkCommandBuffer cmd) {
    transition_image(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, resting,
                     VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                     VK_ACCESS_MEMORY_WRITE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT,
                     VK_ACCESS_TRANSFER_READ_BIT);
    VkBufferImageCopy copy{};
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageExtent = {extent.width, extent.height, 1};
    vkCmdCopyImageToBuffer(cmd, image, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL, buffer->buffer, 1,
                           &copy);
    transition_image(cmd, image, VK_IMAGE_ASPECT_COLOR_BIT, VK_IMAGE_LAYOUT_TRANSFER_SRC_OPTIMAL,
                     resting, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, VK_PIPELINE_STAGE_ALL_COMMANDS_BIT,
                     0);
  });
  if (!done) {
    buffer->destroy(gpu->device());
    return tl::unexpected(done.error());
  }
  ImageData out;
  out.width = extent.width;
  out.height = extent.height;
  out.format = format == VK_FORMAT_R8_UNORM         ? ImageFormat::R8
               : format == VK_FORMAT_B8G8R8A8_UNORM ? ImageFormat::Bgra8
                                                    : ImageFormat::Rgba8;
  const auto* p = static_cast<const std::uint8_t*>(buffer->mapped);
  out.data.assign(p, p + bytes);
  buffer->destroy(gpu->device());
  return out;
}

}  // namespace engine::render
