#pragma once
// The remembered session: the signed-in account and its refresh token in one file only the user
// can read (0600), replaced atomically. The token is kept nowhere else.

#include <filesystem>
#include <optional>

#include "app/services/auth/firebase_user.h"

namespace app::services::auth {

class AuthSessionFile {
 public:
  explicit AuthSessionFile(std::filesystem::path file) : file_(std::move(file)) {}

  /// The remembered account, or none. A file that cannot be read as a session is set aside as
  /// ".bad" and counts as none.
  std::optional<FirebaseUser> load() const;
  /// Writes `user` (with its refresh token) as the remembered session; false when it could not.
  bool save(const FirebaseUser& user) const;
  /// Forgets the session.
  void clear() const;

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
};

}  // namespace app::services::auth
