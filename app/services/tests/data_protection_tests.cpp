#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QFile>

#include <filesystem>

#include "app/services/data_protection.h"
#include "app/services/tests/unsealable_protection.h"
#include "shared/test_support/temp_folder.h"

namespace app::services {
namespace {

QString path_of(const std::filesystem::path& path) { return QString::fromStdString(path.string()); }

TEST(KeyFileProtection, seals_with_a_private_key_made_at_first_use) {
  test_support::TempFolder folder;
  const QString key = path_of(folder / "conf/orvel_xr/data_protection.key");
  auto protection = make_key_file_protection(key);
  const auto sealed = protection->protect("tok=é&1");
  ASSERT_TRUE(sealed);
  EXPECT_FALSE(sealed->contains("tok"));
  EXPECT_NE(protection->protect("tok=é&1"), sealed) << "every seal takes a fresh nonce";
  struct stat status {};
  ASSERT_EQ(::stat(QFile::encodeName(key).constData(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  // Another instance over the same file reads it; another key does not.
  EXPECT_EQ(make_key_file_protection(key)->unprotect(*sealed), "tok=é&1");
  auto stranger = make_key_file_protection(path_of(folder / "other.key"));
  EXPECT_EQ(stranger->unprotect(*sealed), std::nullopt);
}

TEST(KeyFileProtection, refuses_altered_texts_and_texts_that_are_not_sealed) {
  test_support::TempFolder folder;
  auto protection = make_key_file_protection(path_of(folder / "k.key"));
  const auto sealed = protection->protect("secret");
  ASSERT_TRUE(sealed);
  QByteArray bytes = QByteArray::fromBase64(sealed->toLatin1());
  bytes[bytes.size() - 1] = static_cast<char>(bytes[bytes.size() - 1] ^ 1);
  for (const QString& text : {QString::fromLatin1(bytes.toBase64()), QString("plain-token"),
                              QString("T1hQMQ=="), QString("")}) {
    EXPECT_EQ(protection->unprotect(text), std::nullopt) << text.toStdString();
  }
}

TEST(KeyFileProtection, a_key_file_others_can_read_is_never_used) {
  test_support::TempFolder folder;
  const QString key = path_of(folder / "k.key");
  QFile file(key);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(QByteArray(32, 'k'));
  file.close();
  ::chmod(QFile::encodeName(key).constData(), 0644);
  EXPECT_EQ(make_key_file_protection(key)->protect("secret"), std::nullopt);
}

TEST(DataProtectionTexts, stored_values_that_do_not_unseal_are_the_plain_value) {
  set_data_protection(make_fake_protection());
  const QString sealed = protect_text("abc");
  EXPECT_NE(sealed, "abc");
  EXPECT_EQ(unprotect_text(sealed), "abc");
  EXPECT_EQ(unprotect_text("abc"), "abc");
  EXPECT_EQ(protect_text(""), "");
  set_data_protection(nullptr);
}

TEST(DataProtectionTexts, without_sealing_no_secret_is_stored_in_the_clear) {
  set_data_protection(std::make_shared<testing::UnsealableProtection>());
  EXPECT_EQ(protect_text("https://plex.lan/v/1?X-Plex-Token=tok123&offset=5"),
            "https://plex.lan/v/1?X-Plex-Token=***&offset=5");
  EXPECT_EQ(protect_text("/home/ann/Videos/trip.mp4"), "/home/ann/Videos/trip.mp4");
  EXPECT_EQ(protect_secret("tok123"), "");
  EXPECT_EQ(protect_secret(""), "");
  set_data_protection(make_fake_protection());
  EXPECT_NE(protect_secret("tok123"), "");
  EXPECT_EQ(unprotect_text(protect_secret("tok123")), "tok123");
  set_data_protection(nullptr);
}

}  // namespace
}  // namespace app::services
