#pragma once
// Whether an object still exists, for work that resumes after it may have gone (a screen's
// awaited steps). Unlike a QPointer it takes no weak reference on the object itself, which QML
// may create and destroy in memory of its own.

#include <memory>

namespace app::core {

class Liveness {
 public:
  Liveness() = default;
  Liveness(const Liveness&) = delete;
  Liveness& operator=(const Liveness&) = delete;
  ~Liveness() { *alive_ = false; }

  /// True for as long as the owner lives.
  std::shared_ptr<const bool> token() const { return alive_; }

 private:
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace app::core
