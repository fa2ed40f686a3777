#pragma once
// A data protection that cannot seal anything, as on a machine whose key file cannot be made or
// is readable by others.

#include "app/services/data_protection.h"

namespace app::services::testing {

class UnsealableProtection final : public DataProtection {
 public:
  std::optional<QString> protect(const QString&) override { return std::nullopt; }
  std::optional<QString> unprotect(const QString&) override { return std::nullopt; }
};

}  // namespace app::services::testing
