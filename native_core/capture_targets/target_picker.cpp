#include "native_core/capture_targets/target_picker.h"

#include <chrono>
#include <thread>
#include <variant>

#include "platform/capture_targets.h"
#include "shared/common_kox/channel.h"

namespace native_core::capture_targets {
namespace {

// What the picker thread sends, once.
struct Matched {
  std::uint32_t id;
};
struct Unmatched {};
using PickerMessage = std::variant<Matched, Unmatched, CaptureError>;

// The system picker gives up after two minutes; this bounds the wait beyond that.
constexpr auto kPickerWait = std::chrono::minutes(3);

std::optional<std::uint32_t> first_match(const std::vector<Target>& targets,
                                         const platform::CaptureTarget& picked) {
  const auto kind = picked.is_window ? Target::Kind::Window : Target::Kind::Display;
  for (const auto& target : targets) {
    if (target.id == picked.id && target.kind == kind) return target.id;
  }
  return std::nullopt;
}

void pick(common_kox::Sender<PickerMessage> sender,
          std::shared_ptr<platform::CaptureTargets> picker, std::optional<std::string> title) {
  auto picked = picker->run_target_picker(title);
  if (!picked) {
    const bool canceled = picked.error().kind == platform::ErrorKind::Canceled;
    (void)sender.send(
        canceled ? CaptureError{platform::ErrorKind::Canceled, std::string(kPickerCanceled)}
                 : CaptureError{picked.error().kind,
                                "Failed to show the picker: " + picked.error().text});
    return;
  }
  if (picked->empty()) {
    (void)sender.send(CaptureError{platform::ErrorKind::Canceled, std::string(kPickerCanceled)});
    return;
  }
  // An enumeration that fails ends the thread without a message.
  auto targets = get_all_targets();
  if (!targets) return;
  auto match = first_match(*targets, picked->front());
  (void)sender.send(match ? PickerMessage{Matched{*match}} : PickerMessage{Unmatched{}});
}

}  // namespace

CaptureResult<std::vector<Target>> run_target_picker(const std::optional<std::string>& title) {
  return run_target_picker(platform::capture_targets(), title);
}

CaptureResult<std::vector<Target>> run_target_picker(
    std::shared_ptr<platform::CaptureTargets> picker, const std::optional<std::string>& title) {
  auto [sender, receiver] = common_kox::make_channel<PickerMessage>(0);
  // Detached: a picker left open must not hold its caller's shutdown.
  std::thread(pick, std::move(sender), std::move(picker), title).detach();
  auto message = receiver.receive_for(kPickerWait);
  if (!message)
    return platform::fail(platform::ErrorKind::Timeout, std::string(kPickerChannelClosed));
  if (auto* error = std::get_if<CaptureError>(&*message)) return tl::unexpected(*error);
  if (std::holds_alternative<Unmatched>(*message)) return std::vector<Target>{};
  const std::uint32_t id = std::get<Matched>(*message).id;
  auto targets = get_all_targets();
  if (!targets) return tl::unexpected(targets.error());
  for (const auto& target : *targets) {
    if (target.id == id) return std::vector<Target>{target};
  }
  return std::vector<Target>{};
}

std::optional<Target> picked_to_target(const std::vector<Target>& picked) {
  if (picked.empty()) return std::nullopt;
  return picked.front();
}

}  // namespace native_core::capture_targets
