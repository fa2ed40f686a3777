#include "app/services/data_protection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <fcntl.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>

#include "app/core/locator.h"
#include "app/core/logging/log_redaction.h"
#include "app/services/log.h"
#include "platform/platform.h"

namespace app::services {
namespace {

constexpr int kKeyBytes = 32;
constexpr int kNonceBytes = 12;
constexpr int kTagBytes = 16;
// The first bytes of every sealed form; a later format gets another mark.
const QByteArray kSealMark = QByteArrayLiteral("OXP1");
const QByteArray kFakeMark = QByteArrayLiteral("FAKE1:");

using Key = std::array<unsigned char, kKeyBytes>;

std::optional<Key> read_key(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) || status.st_uid != ::getuid() ||
      (status.st_mode & 077) != 0 || status.st_size != kKeyBytes) {
    return std::nullopt;
  }
  Key key{};
  std::size_t done = 0;
  while (done < key.size()) {
    const auto n = ::read(fd, key.data() + done, key.size() - done);
    if (n <= 0) return std::nullopt;
    done += static_cast<std::size_t>(n);
  }
  return key;
}

// The user's key, made with exclusive creation when there is none yet. A key file that is not
// this user's private file is never used (nor replaced: secrets sealed with it would be lost).
std::optional<Key> load_or_create_key(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  int fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    auto key = read_key(fd);
    ::close(fd);
    return key;
  }
  if (errno != ENOENT) return std::nullopt;
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder)) return std::nullopt;
  ::chmod(QFile::encodeName(folder).constData(), 0700);
  Key key{};
  if (RAND_bytes(key.data(), kKeyBytes) != 1) return std::nullopt;
  fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Another process made it first: use that one.
    fd = ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    auto theirs = read_key(fd);
    ::close(fd);
    return theirs;
  }
  const bool written = ::write(fd, key.data(), key.size()) == kKeyBytes;
  const bool closed = ::close(fd) == 0;
  if (!written || !closed) {
    ::unlink(name.constData());
    return std::nullopt;
  }
  return key;
}

class KeyFileProtection final : public DataProtection {
 public:
  explicit KeyFileProtection(QString key_path) : key_path_(std::move(key_path)) {}

  std::optional<QString> protect(const QString& plain) override {
    const auto key = key_once();
    if (!key) return std::nullopt;
    const QByteArray input = plain.toUtf8();
    QByteArray sealed = kSealMark;
    std::array<unsigned char, kNonceBytes> nonce{};
    if (RAND_bytes(nonce.data(), kNonceBytes) != 1) return std::nullopt;
    sealed.append(reinterpret_cast<const char*>(nonce.data()), kNonceBytes);
    QByteArray cipher(input.size() + kTagBytes, Qt::Uninitialized);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr) return std::nullopt;
    int length = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(cipher.data());
    const bool ok =
        EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key->data(), nonce.data()) == 1 &&
        EVP_EncryptUpdate(ctx, out, &length,
                          reinterpret_cast<const unsigned char*>(input.constData()),
                          static_cast<int>(input.size())) == 1 &&
        EVP_EncryptFinal_ex(ctx, out + length, &tail) == 1 &&
        EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, kTagBytes, out + length + tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    cipher.resize(length + tail + kTagBytes);
    sealed += cipher;
    return QString::fromLatin1(sealed.toBase64());
  }

  std::optional<QString> unprotect(const QString& text) override {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith(kSealMark)) return std::nullopt;
    const QByteArray body = decoded.decoded.mid(kSealMark.size());
    if (body.size() < kNonceBytes + kTagBytes) return std::nullopt;
    const auto key = key_once();
    if (!key) return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(body.constData());
    const auto* cipher = nonce + kNonceBytes;
    const int cipher_size = static_cast<int>(body.size()) - kNonceBytes - kTagBytes;
    QByteArray tag = body.right(kTagBytes);
    QByteArray plain(cipher_size + 1, Qt::Uninitialized);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (ctx == nullptr) return std::nullopt;
    int length = 0;
    int tail = 0;
    auto* out = reinterpret_cast<unsigned char*>(plain.data());
    const bool ok = EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, key->data(), nonce) == 1 &&
                    EVP_DecryptUpdate(ctx, out, &length, cipher, cipher_size) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, kTagBytes, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(ctx, out + length, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok) return std::nullopt;
    plain.resize(length + tail);
    return QString::fromUtf8(plain);
  }

 private:
  const std::optional<Key>& key_once() {
    std::lock_guard lock(mutex_);
    if (!tried_) {
      tried_ = true;
      key_ = load_or_create_key(key_path_);
      if (!key_)
        log()->error("[DataProtection] The key file cannot be used: {}", key_path_.toStdString());
    }
    return key_;
  }

  QString key_path_;
  std::mutex mutex_;
  bool tried_ = false;
  std::optional<Key> key_;
};

class FakeProtection final : public DataProtection {
 public:
  std::optional<QString> protect(const QString& plain) override {
    return QString::fromLatin1((kFakeMark + plain.toUtf8()).toBase64());
  }
  std::optional<QString> unprotect(const QString& text) override {
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || !decoded.decoded.startsWith(kFakeMark)) return std::nullopt;
    return QString::fromUtf8(decoded.decoded.mid(kFakeMark.size()));
  }
};

// The process's facility and the one tests put in its place; the locator holds them.
struct Slot {
  std::mutex mutex;
  std::shared_ptr<DataProtection> replacement;
  std::shared_ptr<DataProtection> made;
};

Slot& slot() {
  return core::Locator::instance().get_or_add<Slot>(QStringLiteral("DataProtection"),
                                                    [] { return std::make_shared<Slot>(); });
}

QString default_key_path() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/orvel_xr/data_protection.key");
}

}  // namespace

std::unique_ptr<DataProtection> make_key_file_protection(const QString& key_path) {
  return std::make_unique<KeyFileProtection>(key_path);
}

std::unique_ptr<DataProtection> make_fake_protection() {
  return std::make_unique<FakeProtection>();
}

DataProtection& data_protection() {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  if (s.replacement) return *s.replacement;
  if (!s.made) {
    s.made = platform::use_fake_backends() ? std::shared_ptr<DataProtection>(make_fake_protection())
                                           : make_key_file_protection(default_key_path());
  }
  return *s.made;
}

void set_data_protection(std::shared_ptr<DataProtection> protection) {
  Slot& s = slot();
  std::lock_guard lock(s.mutex);
  s.replacement = std::move(protection);
}

QString protect_text(const QString& plain) {
  if (plain.isEmpty()) return plain;
  if (auto sealed = data_protection().protect(plain)) return *sealed;
  log()->error("[DataProtection] Sealing is not possible here: the secrets in a text are not kept");
  return core::logging::redact_secrets(plain);
}

QString protect_secret(const QString& plain) {
  if (plain.isEmpty()) return plain;
  if (auto sealed = data_protection().protect(plain)) return *sealed;
  log()->error("[DataProtection] Sealing is not possible here: a secret is not kept");
  return {};
}

QString unprotect_text(const QString& stored) {
  if (stored.isEmpty()) return stored;
  return data_protection().unprotect(stored).value_or(stored);
}

}  // namespace app::services
