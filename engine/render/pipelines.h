#pragma once
// Graphics pipelines, compiled on a worker thread before their first use. A draw asks for its
// pipeline each frame and is skipped until the pipeline is ready; `waiting()` tells the app
// whether everything asked for so far is compiled.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <thread>
#include <unordered_map>

#include <vulkan/vulkan.h>

#include "engine/render/gpu.h"

namespace engine::render {

/// Vertex input of a pipeline.
enum class VertexLayout { Mesh, Gizmo, Overlay };

/// Everything that makes one pipeline. Shader code must outlive the cache (embedded arrays).
struct PipelineDesc {
  std::span<const std::uint32_t> vertex;
  std::span<const std::uint32_t> fragment;
  VertexLayout layout = VertexLayout::Mesh;
  VkPrimitiveTopology topology = VK_PRIMITIVE_TOPOLOGY_TRIANGLE_LIST;
  bool blend = false;
  bool depth_test = true;
  bool depth_write = true;
  VkCullModeFlags cull = VK_CULL_MODE_BACK_BIT;
  VkRenderPass render_pass = VK_NULL_HANDLE;
  VkPipelineLayout pipeline_layout = VK_NULL_HANDLE;

  friend bool operator==(const PipelineDesc& a, const PipelineDesc& b) {
    return a.vertex.data() == b.vertex.data() && a.fragment.data() == b.fragment.data() &&
           a.layout == b.layout && a.topology == b.topology && a.blend == b.blend &&
           a.depth_test == b.depth_test && a.depth_write == b.depth_write && a.cull == b.cull &&
           a.render_pass == b.render_pass && a.pipeline_layout == b.pipeline_layout;
  }
};

struct PipelineDescHash {
  std::size_t operator()(const PipelineDesc& d) const noexcept;
};

/// The pipelines of one device.
class PipelineCache {
 public:
  explicit PipelineCache(const Gpu& gpu);
  ~PipelineCache();
  PipelineCache(const PipelineCache&) = delete;
  PipelineCache& operator=(const PipelineCache&) = delete;

  /// The pipeline when compiled; otherwise queues it (once) and gives VK_NULL_HANDLE.
  VkPipeline get(const PipelineDesc& desc);
  /// Pipelines asked for and not compiled yet.
  std::size_t waiting() const;
  /// Pipelines compiled (failures included: they are not retried).
  std::size_t compiled() const;
  /// Blocks until nothing waits (tests and start-up screens that prefer to wait).
  void wait_idle() const;

 private:
  struct Entry {
    VkPipeline pipeline = VK_NULL_HANDLE;
    bool done = false;
  };
  void work(std::stop_token stop);
  VkPipeline compile(const PipelineDesc& desc) const;

  const Gpu& gpu_;
  mutable std::mutex mutex_;
  mutable std::condition_variable_any wake_;
  mutable std::condition_variable_any idle_;
  std::unordered_map<PipelineDesc, Entry, PipelineDescHash> entries_;
  std::deque<PipelineDesc> queue_;
  std::size_t busy_ = 0;
  std::jthread worker_;
};

}  // namespace engine::render
