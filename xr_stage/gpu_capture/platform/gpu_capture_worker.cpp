#include "xr_stage/gpu_capture/platform/gpu_capture_worker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include <fmt/format.h>

#include "engine/render/error.h"
#include "engine/render/gpu_objects.h"
#include "xr_stage/gpu_capture/platform/log.h"

namespace xr_stage::gpu_capture::platform {

using namespace std::chrono_literals;

namespace {

std::atomic<std::size_t> g_running{0};

// What the workers' devices' validation reported, gathered for tests.
std::mutex g_validation_mutex;
std::vector<std::string> g_validation;

// Every wait of a worker is at most this long, so a stop is seen in time.
constexpr auto kPoll = 50ms;
// More stale parts than this are copied as the whole picture.
constexpr std::size_t kMostStaleParts = 32;
// A copy into a slot takes milliseconds; one that has not finished by then never will.
constexpr std::uint64_t kMostCopyNs = 5'000'000'000;
constexpr VkImageSubresourceRange kColour{VK_IMAGE_ASPECT_COLOR_BIT, 0, 1, 0, 1};

using ::platform::ErrorKind;
using ::platform::fail;

tl::unexpected<::platform::Error> vk_failure(const char* what, VkResult r) {
  return fail(ErrorKind::Failed, fmt::format("{}: {}", what, engine::render::vk_result_name(r)));
}

}  // namespace

/// The worker's own device on the renderer's GPU: it makes the slots and copies frames into them.
class CaptureDevice {
 public:
  static ::platform::Result<std::shared_ptr<CaptureDevice>> create(const GpuCaptureBridge& bridge);
  ~CaptureDevice();
  CaptureDevice(const CaptureDevice&) = delete;
  CaptureDevice& operator=(const CaptureDevice&) = delete;

  ::platform::Result<void> make_slots(SharedCaptureTexture& texture);
  void free_slots(SharedCaptureTexture& texture);
  /// Starts the copy of what the slot lacks of the frame; `finish_upload` waits for it.
  ::platform::Result<void> upload(const ::platform::CaptureFrame& frame,
                                  SharedCaptureTexture::Slot& slot);
  ::platform::Result<void> finish_upload(SharedCaptureTexture::Slot& slot);
  ::platform::Result<int> export_fd(VkDeviceMemory memory) const;

 private:
  CaptureDevice() = default;
  ::platform::Result<void> make_slot(SharedCaptureTexture& texture, std::size_t i);
  ::platform::Result<void> make_slot_image(const SharedCaptureTexture& texture,
                                           SharedCaptureTexture::Slot& slot);
  std::optional<engine::render::GpuBuffer> import_image(const ::platform::CaptureFrame& frame);
  void record_copy(SharedCaptureTexture::Slot& slot, VkBuffer from,
                   const std::vector<VkBufferImageCopy>& copies);

  std::unique_ptr<engine::render::Gpu> gpu_;
  PFN_vkGetMemoryFdKHR get_memory_fd_ = nullptr;
  // Set while grabbed images can be imported in place.
  PFN_vkGetMemoryHostPointerPropertiesEXT host_pointer_properties_ = nullptr;
};

::platform::Result<std::shared_ptr<CaptureDevice>> CaptureDevice::create(
    const GpuCaptureBridge& bridge) {
  engine::render::GpuSettings settings;
  settings.validation = bridge.validation;
  settings.same_gpu_as = bridge.gpu;
  auto gpu = engine::render::Gpu::create(settings);
  if (!gpu) return fail(ErrorKind::Failed, gpu.error().text);
  if (!(*gpu)->has_external_memory_fd()) {
    return fail(ErrorKind::NotSupported, "the capture device cannot export memory by fd");
  }
  std::shared_ptr<CaptureDevice> d(new CaptureDevice());
  d->gpu_ = std::move(*gpu);
  d->get_memory_fd_ = reinterpret_cast<PFN_vkGetMemoryFdKHR>(
      vkGetDeviceProcAddr(d->gpu_->device(), "vkGetMemoryFdKHR"));
  if (!d->get_memory_fd_) return fail(ErrorKind::NotSupported, "vkGetMemoryFdKHR is missing");
  if (d->gpu_->host_pointer_alignment() > 0) {
    d->host_pointer_properties_ = reinterpret_cast<PFN_vkGetMemoryHostPointerPropertiesEXT>(
        vkGetDeviceProcAddr(d->gpu_->device(), "vkGetMemoryHostPointerPropertiesEXT"));
  }
  return d;
}

CaptureDevice::~CaptureDevice() {
  if (!gpu_) return;
  if (gpu_->validation_message_count() == 0) return;
  std::lock_guard lock(g_validation_mutex);
  for (auto& m : gpu_->validation_messages()) g_validation.push_back(std::move(m));
}

::platform::Result<void> CaptureDevice::make_slots(SharedCaptureTexture& texture) {
  VkCommandPoolCreateInfo pool{VK_STRUCTURE_TYPE_COMMAND_POOL_CREATE_INFO};
  pool.flags = VK_COMMAND_POOL_CREATE_RESET_COMMAND_BUFFER_BIT;
  pool.queueFamilyIndex = gpu_->queue_family();
  if (VkResult r = vkCreateCommandPool(gpu_->device(), &pool, nullptr, &texture.command_pool_);
      r != VK_SUCCESS) {
    texture.command_pool_ = VK_NULL_HANDLE;
    return vk_failure("vkCreateCommandPool", r);
  }
  for (std::size_t i = 0; i < SharedCaptureTexture::slot_count; ++i) {
    if (auto made = make_slot(texture, i); !made) return made;
  }
  return {};
}

// The slot's image in memory the renderer can import.
::platform::Result<void> CaptureDevice::make_slot_image(const SharedCaptureTexture& texture,
                                                        SharedCaptureTexture::Slot& slot) {
  VkExternalMemoryImageCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_IMAGE_CREATE_INFO};
  external.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  VkImageCreateInfo info{VK_STRUCTURE_TYPE_IMAGE_CREATE_INFO};
  info.pNext = &external;
  info.imageType = VK_IMAGE_TYPE_2D;
  info.format = GpuCaptureBridge::format;
  info.extent = {texture.width, texture.height, 1};
  info.mipLevels = 1;
  info.arrayLayers = 1;
  info.samples = VK_SAMPLE_COUNT_1_BIT;
  info.tiling = VK_IMAGE_TILING_OPTIMAL;
  info.usage = SharedCaptureTexture::usage;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  info.initialLayout = VK_IMAGE_LAYOUT_UNDEFINED;
  if (VkResult r = vkCreateImage(gpu_->device(), &info, nullptr, &slot.image); r != VK_SUCCESS) {
    slot.image = VK_NULL_HANDLE;
    return vk_failure("vkCreateImage", r);
  }
  VkMemoryRequirements req;
  vkGetImageMemoryRequirements(gpu_->device(), slot.image, &req);
  std::uint32_t type = gpu_->memory_type(req.memoryTypeBits, VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT);
  if (type == UINT32_MAX) type = gpu_->memory_type(req.memoryTypeBits, 0);
  VkMemoryDedicatedAllocateInfo dedicated{VK_STRUCTURE_TYPE_MEMORY_DEDICATED_ALLOCATE_INFO};
  dedicated.image = slot.image;
  VkExportMemoryAllocateInfo exported{VK_STRUCTURE_TYPE_EXPORT_MEMORY_ALLOCATE_INFO};
  exported.pNext = &dedicated;
  exported.handleTypes = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.pNext = &exported;
  alloc.allocationSize = req.size;
  alloc.memoryTypeIndex = type;
  if (VkResult r = vkAllocateMemory(gpu_->device(), &alloc, nullptr, &slot.memory);
      r != VK_SUCCESS) {
    slot.memory = VK_NULL_HANDLE;
    return vk_failure("vkAllocateMemory", r);
  }
  slot.size = req.size;
  slot.memory_type = type;
  if (VkResult r = vkBindImageMemory(gpu_->device(), slot.image, slot.memory, 0); r != VK_SUCCESS) {
    return vk_failure("vkBindImageMemory", r);
  }
  return {};
}

::platform::Result<void> CaptureDevice::make_slot(SharedCaptureTexture& texture, std::size_t i) {
  auto& slot = texture.slot(i);
  if (auto made = make_slot_image(texture, slot); !made) return made;
  auto staging =
      engine::render::GpuBuffer::create(*gpu_, VkDeviceSize{texture.width} * texture.height * 4,
                                        VK_BUFFER_USAGE_TRANSFER_SRC_BIT, true);
  if (!staging) return fail(ErrorKind::Failed, staging.error().text);
  slot.staging = *staging;
  VkCommandBufferAllocateInfo alloc{VK_STRUCTURE_TYPE_COMMAND_BUFFER_ALLOCATE_INFO};
  alloc.commandPool = texture.command_pool_;
  alloc.level = VK_COMMAND_BUFFER_LEVEL_PRIMARY;
  alloc.commandBufferCount = 1;
  if (VkResult r = vkAllocateCommandBuffers(gpu_->device(), &alloc, &slot.commands);
      r != VK_SUCCESS) {
    slot.commands = VK_NULL_HANDLE;
    return vk_failure("vkAllocateCommandBuffers", r);
  }
  VkFenceCreateInfo fence{VK_STRUCTURE_TYPE_FENCE_CREATE_INFO};
  if (VkResult r = vkCreateFence(gpu_->device(), &fence, nullptr, &slot.copied); r != VK_SUCCESS) {
    slot.copied = VK_NULL_HANDLE;
    return vk_failure("vkCreateFence", r);
  }
  return {};
}

// The last owner may be the renderer's thread: the worker no longer records into this texture's
// pool then, and a copy it left pending (it ended meanwhile) is waited for here.
void CaptureDevice::free_slots(SharedCaptureTexture& texture) {
  VkDevice device = gpu_->device();
  for (std::size_t i = 0; i < SharedCaptureTexture::slot_count; ++i) {
    auto& slot = texture.slot(i);
    if (slot.copying) vkWaitForFences(device, 1, &slot.copied, VK_TRUE, kMostCopyNs);
    if (slot.copied) vkDestroyFence(device, slot.copied, nullptr);
    slot.staging.destroy(device);
    slot.borrowed.destroy(device);
    if (slot.image) vkDestroyImage(device, slot.image, nullptr);
    if (slot.memory) vkFreeMemory(device, slot.memory, nullptr);
    slot = {};
  }
  if (texture.command_pool_) vkDestroyCommandPool(device, texture.command_pool_, nullptr);
  texture.command_pool_ = VK_NULL_HANDLE;
}

::platform::Result<int> CaptureDevice::export_fd(VkDeviceMemory memory) const {
  VkMemoryGetFdInfoKHR info{VK_STRUCTURE_TYPE_MEMORY_GET_FD_INFO_KHR};
  info.memory = memory;
  info.handleType = VK_EXTERNAL_MEMORY_HANDLE_TYPE_OPAQUE_FD_BIT;
  int fd = -1;
  if (VkResult r = get_memory_fd_(gpu_->device(), &info, &fd); r != VK_SUCCESS) {
    return vk_failure("vkGetMemoryFdKHR", r);
  }
  return fd;
}

::platform::Result<void> CaptureDevice::upload(const ::platform::CaptureFrame& frame,
                                               SharedCaptureTexture::Slot& slot) {
  const std::size_t row = std::size_t{frame.width} * 4;
  const auto pixels = frame.image();
  if (frame.stride < row || pixels.size() < std::size_t{frame.stride} * (frame.height - 1) + row) {
    return fail(ErrorKind::Failed, "captured frame is shorter than its size");
  }
  // Only what is stale in this slot goes up: the rest of its picture is already the frame's.
  std::vector<::platform::CaptureArea> parts;
  if (slot.stale_everywhere || !slot.written_once) {
    parts.push_back({0, 0, frame.width, frame.height});
  } else {
    for (const auto& p : slot.stale) {
      if (p.x >= frame.width || p.y >= frame.height) continue;
      parts.push_back(
          {p.x, p.y, std::min(p.width, frame.width - p.x), std::min(p.height, frame.height - p.y)});
    }
  }
  VkDeviceSize bytes = 0;
  for (const auto& p : parts) bytes += VkDeviceSize{p.width} * p.height * 4;
  // Parts may overlap: more than a whole picture of them is sent as the whole picture.
  if (bytes > row * frame.height) {
    parts = {{0, 0, frame.width, frame.height}};
    bytes = row * frame.height;
  }
  slot.stale.clear();
  slot.stale_everywhere = false;
  if (bytes == 0) return {};
  // The staging memory is the slot's own: only its last copy can still be reading it.
  if (auto ok = finish_upload(slot); !ok) return ok;
  // Straight from the grabbed image where the device can import it: no copy of it on the CPU.
  if (auto image = import_image(frame)) slot.borrowed = *image;
  const bool in_place = slot.borrowed.buffer != VK_NULL_HANDLE;
  auto* out = static_cast<std::uint8_t*>(slot.staging.mapped);
  std::vector<VkBufferImageCopy> copies;
  for (const auto& p : parts) {
    const std::size_t part_row = std::size_t{p.width} * 4;
    const std::size_t from = std::size_t{p.y} * frame.stride + std::size_t{p.x} * 4;
    const std::size_t at = std::size_t{p.y} * row + std::size_t{p.x} * 4;
    if (!in_place && part_row == row && frame.stride == row) {
      std::memcpy(out + at, pixels.data() + from, part_row * p.height);
    } else if (!in_place) {
      for (std::uint32_t y = 0; y < p.height; ++y) {
        std::memcpy(out + at + y * row, pixels.data() + from + std::size_t{y} * frame.stride,
                    part_row);
      }
    }
    VkBufferImageCopy copy{};
    copy.bufferOffset = in_place ? from : at;
    copy.bufferRowLength = in_place ? frame.stride / 4 : frame.width;
    copy.imageSubresource = {VK_IMAGE_ASPECT_COLOR_BIT, 0, 0, 1};
    copy.imageOffset = {static_cast<std::int32_t>(p.x), static_cast<std::int32_t>(p.y), 0};
    copy.imageExtent = {p.width, p.height, 1};
    copies.push_back(copy);
  }
  record_copy(slot, in_place ? slot.borrowed.buffer : slot.staging.buffer, copies);
  VkSubmitInfo submit{VK_STRUCTURE_TYPE_SUBMIT_INFO};
  submit.commandBufferCount = 1;
  submit.pCommandBuffers = &slot.commands;
  vkResetFences(gpu_->device(), 1, &slot.copied);
  if (VkResult r = vkQueueSubmit(gpu_->queue(), 1, &submit, slot.copied); r != VK_SUCCESS) {
    return vk_failure("vkQueueSubmit", r);
  }
  slot.copying = true;
  slot.written_once = true;
  return {};
}

void CaptureDevice::record_copy(SharedCaptureTexture::Slot& slot, VkBuffer from,
                                const std::vector<VkBufferImageCopy>& copies) {
  const std::uint32_t family = gpu_->queue_family();
  VkCommandBuffer cmd = slot.commands;
  VkCommandBufferBeginInfo begin{VK_STRUCTURE_TYPE_COMMAND_BUFFER_BEGIN_INFO};
  begin.flags = VK_COMMAND_BUFFER_USAGE_ONE_TIME_SUBMIT_BIT;
  vkBeginCommandBuffer(cmd, &begin);
  // Taken back from the renderer (which reads it in the shader-read layout), or fresh.
  VkImageMemoryBarrier to_copy{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  to_copy.dstAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  to_copy.oldLayout =
      slot.written_once ? VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL : VK_IMAGE_LAYOUT_UNDEFINED;
  to_copy.newLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  to_copy.srcQueueFamilyIndex =
      slot.written_once ? VK_QUEUE_FAMILY_EXTERNAL : VK_QUEUE_FAMILY_IGNORED;
  to_copy.dstQueueFamilyIndex = slot.written_once ? family : VK_QUEUE_FAMILY_IGNORED;
  to_copy.image = slot.image;
  to_copy.subresourceRange = kColour;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TOP_OF_PIPE_BIT, VK_PIPELINE_STAGE_TRANSFER_BIT, 0, 0,
                       nullptr, 0, nullptr, 1, &to_copy);
  vkCmdCopyBufferToImage(cmd, from, slot.image, VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL,
                         static_cast<std::uint32_t>(copies.size()), copies.data());
  // Handed to the renderer's device in the layout it samples in.
  VkImageMemoryBarrier release{VK_STRUCTURE_TYPE_IMAGE_MEMORY_BARRIER};
  release.srcAccessMask = VK_ACCESS_TRANSFER_WRITE_BIT;
  release.oldLayout = VK_IMAGE_LAYOUT_TRANSFER_DST_OPTIMAL;
  release.newLayout = VK_IMAGE_LAYOUT_SHADER_READ_ONLY_OPTIMAL;
  release.srcQueueFamilyIndex = family;
  release.dstQueueFamilyIndex = VK_QUEUE_FAMILY_EXTERNAL;
  release.image = slot.image;
  release.subresourceRange = kColour;
  vkCmdPipelineBarrier(cmd, VK_PIPELINE_STAGE_TRANSFER_BIT, VK_PIPELINE_STAGE_BOTTOM_OF_PIPE_BIT, 0,
                       0, nullptr, 0, nullptr, 1, &release);
  vkEndCommandBuffer(cmd);
}

::platform::Result<void> CaptureDevice::finish_upload(SharedCaptureTexture::Slot& slot) {
  if (slot.copying) {
    const VkResult r = vkWaitForFences(gpu_->device(), 1, &slot.copied, VK_TRUE, kMostCopyNs);
    if (r != VK_SUCCESS) return vk_failure("vkWaitForFences", r);
    slot.copying = false;
  }
  slot.borrowed.destroy(gpu_->device());  // the grabbed image it was over is the source's again
  return {};
}

// The frame's image as a buffer over its own memory, when the device can import it: its start
// and its size, rounded up, must fit the device's alignment and stay within what is mapped.
std::optional<engine::render::GpuBuffer> CaptureDevice::import_image(
    const ::platform::CaptureFrame& frame) {
  constexpr auto kHost = VK_EXTERNAL_MEMORY_HANDLE_TYPE_HOST_ALLOCATION_BIT_EXT;
  const VkDeviceSize align = gpu_->host_pointer_alignment();
  if (!host_pointer_properties_ || frame.lent.data() == nullptr) return std::nullopt;
  const VkDeviceSize size = (frame.lent.size() + align - 1) / align * align;
  if (reinterpret_cast<std::uintptr_t>(frame.lent.data()) % align != 0 ||
      frame.lent_mapped < size) {
    return std::nullopt;
  }
  // Only read: the copy's source.
  void* pointer = const_cast<std::uint8_t*>(frame.lent.data());
  VkDevice device = gpu_->device();
  VkMemoryHostPointerPropertiesEXT pointer_types{
      VK_STRUCTURE_TYPE_MEMORY_HOST_POINTER_PROPERTIES_EXT};
  if (host_pointer_properties_(device, kHost, pointer, &pointer_types) != VK_SUCCESS) {
    return std::nullopt;
  }
  VkExternalMemoryBufferCreateInfo external{VK_STRUCTURE_TYPE_EXTERNAL_MEMORY_BUFFER_CREATE_INFO};
  external.handleTypes = kHost;
  VkBufferCreateInfo info{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
  info.pNext = &external;
  info.size = size;
  info.usage = VK_BUFFER_USAGE_TRANSFER_SRC_BIT;
  info.sharingMode = VK_SHARING_MODE_EXCLUSIVE;
  engine::render::GpuBuffer buffer;
  if (vkCreateBuffer(device, &info, nullptr, &buffer.buffer) != VK_SUCCESS) return std::nullopt;
  VkMemoryRequirements req;
  vkGetBufferMemoryRequirements(device, buffer.buffer, &req);
  const std::uint32_t type =
      gpu_->memory_type(req.memoryTypeBits & pointer_types.memoryTypeBits, 0);
  VkImportMemoryHostPointerInfoEXT import{VK_STRUCTURE_TYPE_IMPORT_MEMORY_HOST_POINTER_INFO_EXT};
  import.handleType = kHost;
  import.pHostPointer = pointer;
  VkMemoryAllocateInfo alloc{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
  alloc.pNext = &import;
  alloc.allocationSize = size;
  alloc.memoryTypeIndex = type;
  if (type == UINT32_MAX || req.size > size ||
      vkAllocateMemory(device, &alloc, nullptr, &buffer.memory) != VK_SUCCESS ||
      vkBindBufferMemory(device, buffer.buffer, buffer.memory, 0) != VK_SUCCESS) {
    buffer.destroy(device);
    return std::nullopt;
  }
  buffer.size = size;
  return buffer;
}

SharedCaptureTexture::SharedCaptureTexture(std::shared_ptr<CaptureDevice> device, std::uint32_t w,
                                           std::uint32_t h, bool padded)
    : width(w), height(h), padded(padded), device_(std::move(device)) {}

SharedCaptureTexture::~SharedCaptureTexture() {
  if (device_) device_->free_slots(*this);
}

::platform::Result<int> SharedCaptureTexture::export_fd(std::size_t slot) const {
  return device_->export_fd(slots_[slot].memory);
}

std::optional<std::size_t> SharedCaptureTexture::begin_write() {
  std::lock_guard lock(mutex_);
  std::optional<std::size_t> pick;
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (states_[i] == State::Free) {
      pick = i;
      break;
    }
  }
  if (!pick) {
    for (std::size_t i = 0; i < slot_count; ++i) {
      if (states_[i] == State::Ready && (!pick || written_at_[i] < written_at_[*pick])) pick = i;
    }
  }
  if (pick) states_[*pick] = State::Writing;
  return pick;
}

bool SharedCaptureTexture::writable() const {
  return std::any_of(states_.begin(), states_.end(),
                     [](State s) { return s == State::Free || s == State::Ready; });
}

bool SharedCaptureTexture::wait_writable(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return freed_.wait_for(lock, timeout, [&] { return writable(); });
}

void SharedCaptureTexture::finish_write(std::size_t slot,
                                        std::optional<::platform::CaptureArea> changed) {
  std::lock_guard lock(mutex_);
  states_[slot] = State::Ready;
  written_at_[slot] = ++writes_;
  if (!changed) {
    changed_anywhere_ = true;
  } else if (changed->width > 0 && changed->height > 0) {
    if (!changed_) {
      changed_ = changed;
    } else {
      const std::uint32_t x0 = std::min(changed_->x, changed->x);
      const std::uint32_t y0 = std::min(changed_->y, changed->y);
      const std::uint32_t x1 = std::max(changed_->x + changed_->width, changed->x + changed->width);
      const std::uint32_t y1 =
          std::max(changed_->y + changed_->height, changed->y + changed->height);
      changed_ = ::platform::CaptureArea{x0, y0, x1 - x0, y1 - y0};
    }
  }
}

std::optional<std::size_t> SharedCaptureTexture::take_newest(
    std::optional<::platform::CaptureArea>* changed) {
  std::lock_guard lock(mutex_);
  std::optional<std::size_t> pick;
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (states_[i] == State::Ready && (!pick || written_at_[i] > written_at_[*pick])) pick = i;
  }
  if (!pick) return std::nullopt;
  states_[*pick] = State::Held;
  if (changed) {
    changed->reset();
    if (!changed_anywhere_) *changed = changed_.value_or(::platform::CaptureArea{0, 0, 0, 0});
  }
  changed_anywhere_ = false;
  changed_.reset();
  // Older finished frames are superseded: free to write again.
  for (std::size_t i = 0; i < slot_count; ++i) {
    if (states_[i] == State::Ready) states_[i] = State::Free;
  }
  return pick;
}

void SharedCaptureTexture::release(std::size_t slot) {
  {
    std::lock_guard lock(mutex_);
    if (states_[slot] != State::Held) return;
    states_[slot] = State::Free;
  }
  freed_.notify_all();  // a worker may keep a frame back for want of a slot
}

namespace {

// A frame whose copy into its slot was started and not yet announced.
struct PendingFrame {
  std::shared_ptr<SharedCaptureTexture> texture;
  std::size_t slot = 0;
  std::optional<::platform::CaptureArea> changed;  // since the frame before; none: anywhere
};

struct WorkerState {
  CaptureRequest request;
  FrameSender frames;
  common_kox::Receiver<BridgeRef> device_channel;
  std::shared_ptr<::platform::ScreenCapture> capture;
  std::shared_ptr<CaptureDevice> device;
  std::shared_ptr<SharedCaptureTexture> texture;
  std::optional<PendingFrame> pending;
  // The last grabbed frame found every slot taken: it is written once one comes free.
  bool kept_back = false;
};

enum class Step { Continue, End };

bool ends(const ::platform::Result<Step>& step) { return !step || *step == Step::End; }

// What the worker returns for a step that ends it.
::platform::Result<void> ended_by(const ::platform::Result<Step>& step) {
  if (!step) return tl::unexpected(step.error());
  return {};
}

// Waits for the frame's copy, then hands its slot over and announces it.
::platform::Result<Step> announce(WorkerState& s, const PendingFrame& p) {
  if (auto ok = s.device->finish_upload(p.texture->slot(p.slot)); !ok) {
    return tl::unexpected(ok.error());
  }
  p.texture->finish_write(p.slot, p.changed);
  // A full channel drops the frame; a closed one means the panel went away.
  const auto sent = s.frames.try_send(CaptureFrame{p.texture, p.texture->width, p.texture->height});
  if (!sent && sent.error().kind == common_kox::SendFailure::Disconnected) return Step::End;
  return Step::Continue;
}

::platform::Result<Step> announce_pending(WorkerState& s) {
  if (!s.pending) return Step::Continue;
  return announce(s, *std::exchange(s.pending, std::nullopt));
}

// Around where the frame changed since the one before it; none: anywhere.
std::optional<::platform::CaptureArea> changed_bounds(const ::platform::CaptureFrame& f) {
  if (f.changed.empty()) return std::nullopt;
  std::uint32_t x0 = f.width, y0 = f.height, x1 = 0, y1 = 0;
  for (const auto& p : f.changed) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, std::min(p.x + p.width, f.width));
    y1 = std::max(y1, std::min(p.y + p.height, f.height));
  }
  if (x1 <= x0 || y1 <= y0) return ::platform::CaptureArea{0, 0, 0, 0};
  return ::platform::CaptureArea{x0, y0, x1 - x0, y1 - y0};
}

// Starts the copy of the grabbed frame into a slot, and announces the frame before it, whose
// copy ran meanwhile. With every slot taken the frame is kept back, not dropped: its changes
// would otherwise wait for the next change of the source, which may never come.
::platform::Result<Step> write_frame(WorkerState& s, const ::platform::CaptureFrame& f) {
  auto slot = s.texture->begin_write();
  if (!slot && s.pending) {
    // The slot being copied into is the only one left once announced.
    auto step = announce_pending(s);
    if (ends(step)) return step;
    slot = s.texture->begin_write();
  }
  s.kept_back = !slot;
  if (!slot) return Step::Continue;
  if (auto ok = s.device->upload(f, s.texture->slot(*slot)); !ok) {
    return tl::unexpected(ok.error());
  }
  const bool borrows = s.texture->slot(*slot).borrowed.buffer != VK_NULL_HANDLE;
  if (const auto before =
          std::exchange(s.pending, PendingFrame{s.texture, *slot, changed_bounds(f)})) {
    if (auto step = announce(s, *before); ends(step)) return step;
  }
  // A copy from the grabbed image itself ends before the next grab overwrites that image.
  return borrows ? announce_pending(s) : Step::Continue;
}

// One grabbed frame: into the texture of its size, where each slot learns what it lacks.
::platform::Result<Step> on_capture_frame(WorkerState& s, const ::platform::CaptureFrame& f) {
  if (f.width == 0 || f.height == 0) return Step::Continue;
  const bool resized = s.texture && (s.texture->width != f.width || s.texture->height != f.height);
  if (!s.texture || resized || s.texture->padded != f.padded) {
    auto texture = std::make_shared<SharedCaptureTexture>(s.device, f.width, f.height, f.padded);
    if (auto ok = s.device->make_slots(*texture); !ok) return tl::unexpected(ok.error());
    if (resized) {
      log()->info("GPU capture stream resized to {}×{}", f.width, f.height);
    } else if (!s.texture) {
      log()->info("GPU capture stream active ({}×{})", f.width, f.height);
    }
    s.texture = std::move(texture);  // frames in flight keep the old one alive
  }
  // Every slot's picture is now older than this frame where it changed.
  for (std::size_t i = 0; i < SharedCaptureTexture::slot_count; ++i) {
    auto& slot = s.texture->slot(i);
    if (f.changed.empty() || slot.stale.size() + f.changed.size() > kMostStaleParts) {
      slot.stale_everywhere = true;
      slot.stale.clear();
    } else if (!slot.stale_everywhere) {
      slot.stale.insert(slot.stale.end(), f.changed.begin(), f.changed.end());
    }
  }
  return write_frame(s, f);
}

// Sleeps until `until` or a stop.
void pause_until(std::stop_token stop, std::chrono::steady_clock::time_point until) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_until(lock, stop, until, [] { return false; });
}

::platform::Result<void> run_capture_worker(std::stop_token stop, WorkerState& s) {
  BridgeRef bridge;
  while (!bridge) {
    if (stop.stop_requested() || s.frames.is_closed()) return {};
    if (auto b = s.device_channel.receive_for(kPoll); b) {
      bridge = *b;
    } else if (b.error() == common_kox::RecvFailure::Disconnected) {
      return fail(ErrorKind::Failed, "init channel closed before GPU device was ready");
    }
  }
  auto device = CaptureDevice::create(*bridge);
  if (!device) return tl::unexpected(device.error());
  s.device = *device;
  log()->info("GPU capture stream Vulkan device ready");

  if (!s.request.target) return fail(ErrorKind::NotFound, "the capture target was not found");
  ::platform::CaptureSource source = *s.request.target;
  source.with_cursor = s.request.show_cursor;
  // The renderer samples a padding byte as opaque: no pass of the source's to set it.
  source.opaque_padding = false;
  auto session = s.capture->open(source);
  if (!session) {
    if (session.error().kind == ::platform::ErrorKind::NotFound) {
      log()->info("GPU capture stream ended: {}", session.error().text);
      return {};
    }
    return tl::unexpected(session.error());
  }
  const auto interval =
      s.request.frame_rate == 0
          ? std::chrono::nanoseconds(0)
          : std::chrono::nanoseconds(static_cast<std::int64_t>(1e9 / s.request.frame_rate + 0.5));
  ::platform::CaptureFrame frame;
  auto next = std::chrono::steady_clock::now();
  while (!stop.stop_requested() && !s.frames.is_closed()) {
    if (s.kept_back) {
      // The renderer hands a slot back once the frames that showed it are done.
      if (s.texture->wait_writable(kPoll)) {
        if (auto step = write_frame(s, frame); ends(step)) return ended_by(step);
      }
      continue;
    }
    if (interval.count() > 0) {
      // A frame is not kept back over a pause.
      if (std::chrono::steady_clock::now() < next) {
        if (auto step = announce_pending(s); ends(step)) return ended_by(step);
      }
      pause_until(stop, next);
      next = std::max(next + interval, std::chrono::steady_clock::now());
    }
    // With a frame pending, only a picture that is already there is taken before announcing it.
    auto grabbed = (*session)->grab(frame, s.pending ? 0ms : kPoll);
    if (!grabbed) {
      switch (grabbed.error().kind) {
        case ::platform::ErrorKind::Timeout:
          if (auto step = announce_pending(s); ends(step)) return ended_by(step);
          continue;
        case ::platform::ErrorKind::NotFound:  // the item closed
          log()->info("GPU capture stream ended: {}", grabbed.error().text);
          return {};
        default:
          return tl::unexpected(grabbed.error());
      }
    }
    if (auto step = on_capture_frame(s, frame); ends(step)) return ended_by(step);
  }
  return {};
}

}  // namespace

CaptureWorker spawn_capture_worker(CaptureRequest request, FrameSender frames,
                                   std::shared_ptr<::platform::ScreenCapture> capture,
                                   GpuCaptureBridgeCell& cell) {
  auto [bridge_tx, bridge_rx] = common_kox::make_channel<BridgeRef>(1);
  cell.subscribe(std::move(bridge_tx));
  log()->info("GPU capture thread spawned ({}×{} @ {} fps)", request.output_width,
              request.output_height, request.frame_rate);
  auto done = std::make_shared<std::atomic<bool>>(false);
  auto state = std::make_shared<WorkerState>();
  state->request = std::move(request);
  state->frames = std::move(frames);
  state->device_channel = std::move(bridge_rx);
  state->capture = std::move(capture);
  ++g_running;
  std::jthread thread([state, done](std::stop_token stop) {
    if (auto ended = run_capture_worker(stop, *state); !ended) {
      log()->error("GPU capture thread exited with error: {}", ended.error().text);
    }
    // Frames still in flight keep the texture and, through it, the device.
    state->pending.reset();
    state->texture.reset();
    state->device.reset();
    state->frames = FrameSender();
    --g_running;
    done->store(true);
  });
  return CaptureWorker(std::move(thread), std::move(done));
}

std::size_t running_capture_workers() { return g_running.load(); }

std::vector<std::string> capture_device_validation_messages() {
  std::lock_guard lock(g_validation_mutex);
  return g_validation;
}

}  // namespace xr_stage::gpu_capture::platform
