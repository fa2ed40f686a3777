#pragma once
// Secrets kept at rest (media-server tokens, addresses that carry them) are stored only in a form
// that another user of this machine cannot read: sealed with a key of this user's own.

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace app::services {

class DataProtection {
 public:
  virtual ~DataProtection() = default;
  /// The sealed form of `plain` as Base64 text; none when sealing is not possible here.
  virtual std::optional<QString> protect(const QString& plain) = 0;
  /// The plain text of a sealed form; none for any text that is not one of ours.
  virtual std::optional<QString> unprotect(const QString& sealed) = 0;
};

/// The sealed form of a text that may carry secrets (an address with a token in its query). When
/// sealing fails the text is kept with its secrets masked, so that the rest of it is not lost and
/// no secret is stored in the clear.
QString protect_text(const QString& plain);
/// The sealed form of a secret itself (an access token); empty when sealing fails, so the secret
/// is not kept at rest and has to be given again.
QString protect_secret(const QString& plain);
/// The plain text of a sealed form; a text that does not unseal is the plain value itself.
QString unprotect_text(const QString& stored);

/// AES-256-GCM with a random key in "<config>/orvel_xr/data_protection.key" (mode 0600), made at
/// first use.
std::unique_ptr<DataProtection> make_key_file_protection(const QString& key_path);

/// A deterministic stand-in for tests: a marked, reversible encoding, no key.
std::unique_ptr<DataProtection> make_fake_protection();

/// The process's facility: the fake under ORVELXR_PLATFORM=fake, else the key-file one.
DataProtection& data_protection();
/// Replaces the process's facility (tests); nullptr goes back to the default.
void set_data_protection(std::shared_ptr<DataProtection> protection);

}  // namespace app::services
