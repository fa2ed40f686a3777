#pragma once
// A scripted pointer grab: a test sends events (handled on the calling thread) while it is held,
// makes grabbing fail, and reads how often it was taken and let go.

#include <mutex>
#include <optional>

#include "platform/pointer_button_grab.h"

namespace platform {

class FakePointerButtonGrab final : public PointerButtonGrab {
 public:
  // Script.
  /// The next grabs fail with this error; nullopt lets them succeed again.
  void refuse(std::optional<Error> error);
  /// Runs the handler when grabbed; false when nothing holds the buttons.
  bool send(const PointerButtonEvent& event);

  int grab_calls() const;
  int release_calls() const;
  int keep_alive_calls() const;

  Result<void> grab(Handler handler) override;
  void release() override;
  bool grabbed() const override;
  void keep_alive() override;

 private:
  mutable std::mutex mutex_;
  Handler handler_;
  bool grabbed_ = false;
  std::optional<Error> refusal_;
  int grab_calls_ = 0;
  int release_calls_ = 0;
  int keep_alive_calls_ = 0;
};

}  // namespace platform
