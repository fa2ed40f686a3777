#include "app/services/update/package_signature.h"

#include <QFile>

#include <memory>

#include <openssl/evp.h>

namespace app::services::update {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kSignatureBytes = 64;

std::optional<QByteArray> strict_base64(const QByteArray& text, int size) {
  auto decoded =
      QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded || decoded.decoded.size() != size) return std::nullopt;
  return decoded.decoded;
}

}  // namespace

std::optional<QByteArray> public_key_from_base64(const QByteArray& text) {
  return strict_base64(text, kKeyBytes);
}

std::optional<QByteArray> built_public_key() {
  QFile file(QString::fromLatin1(kPublicKeyResource));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return public_key_from_base64(file.read(1024));
}

bool signature_matches(const QByteArray& public_key, const QString& signature_base64,
                       const char* bytes, std::size_t size) {
  const auto signature = strict_base64(signature_base64.toLatin1(), kSignatureBytes);
  if (!signature || public_key.size() != kKeyBytes) return false;
  std::unique_ptr<EVP_PKEY, void (*)(EVP_PKEY*)> key(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                  reinterpret_cast<const unsigned char*>(public_key.constData()),
                                  kKeyBytes),
      EVP_PKEY_free);
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1) {
    return false;
  }
  return EVP_DigestVerify(context.get(),
                          reinterpret_cast<const unsigned char*>(signature->constData()),
                          static_cast<std::size_t>(signature->size()),
                          reinterpret_cast<const unsigned char*>(bytes), size) == 1;
}

}  // namespace app::services::update
