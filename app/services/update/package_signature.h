#pragma once
// The Ed25519 signature of an update package, checked over the package's exact bytes before
// anything of it is used.

#include <QByteArray>
#include <QString>

#include <optional>

namespace app::services::update {

inline constexpr auto kPublicKeyResource = ":/OrvelXr/assets/update_public_key.txt";

/// The raw 32-byte public key from its base64 text; none for anything else.
std::optional<QByteArray> public_key_from_base64(const QByteArray& text);
/// The key this build carries as a resource, or none.
std::optional<QByteArray> built_public_key();

/// Whether `signature_base64` is `public_key`'s Ed25519 signature of `bytes`.
bool signature_matches(const QByteArray& public_key, const QString& signature_base64,
                       const char* bytes, std::size_t size);

}  // namespace app::services::update
