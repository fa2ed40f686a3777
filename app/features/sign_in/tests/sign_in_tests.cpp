// The sign-in sheet's field rules, and the sheet drawn offscreen in its three modes.
#include <gtest/gtest.h>

#include <QtQml/qqmlextensionplugin.h>

#include <QImage>
#include <QQuickItem>

#include "app/features/sign_in/sign_in_form.h"
#include "app/testing/offscreen_window.h"

Q_IMPORT_QML_PLUGIN(OrvelXrPlugin)

namespace app::features::sign_in {
namespace {

TEST(SignInForm, each_field_gives_the_first_rule_it_breaks) {
  struct Case {
    const char* email;
    const char* password;
    bool sign_up;
    const char* email_message;
    const char* password_message;
  };
  const Case cases[] = {
      {"", "x", false, "Please enter your email.", ""},
      {" \t ", "x", false, "Please enter your email.", ""},
      {"ada@example", "x", false, "Please enter a valid email address.", ""},
      {"ada.example.com", "x", false, "Please enter a valid email address.", ""},
      {"com.ada@example", "x", false, "", ""},  // "@" and "." in any order
      {" ada@example.com ", "", false, "", "Please enter your password."},
      {"ada@example.com", "12345", false, "", ""},
      {"ada@example.com", "12345", true, "", "Password must be at least 6 characters."},
      {"ada@example.com", "     ", true, "", "Password must be at least 6 characters."},
      {"ada@example.com", "      ", true, "", ""},  // white space counts
  };
  for (const auto& c : cases) {
    EXPECT_EQ(email_error(c.email), c.email_message) << c.email;
    EXPECT_EQ(password_error(c.password, c.sign_up), c.password_message) << c.password;
  }
}

constexpr char kWindow[] = R"(
import QtQuick
import QtQuick.Controls
import OrvelXr

AppWindow {
    id: window
    width: 1280
    height: 720
    visible: true
    QtObject {
        id: fakeAuth
        function signInWithEmail(email, password, done) {}
        function createAccount(email, password, done) {}
        function sendPasswordReset(email, done) {}
        function signInWithGoogleAccount(done) {}
    }
    StackView {
        anchors.fill: parent
        initialItem: AppContainer {
            Label { text: "Settings"; font.pixelSize: 28; color: "white" }
        }
    }
    AuthSheet {
        id: sheet
        objectName: "sheet"
        auth: fakeAuth
    }
}
)";

using app::testing::screenshot_folder;
using app::testing::settle;

TEST(SignInSheetScreenshot, the_sheet_is_saved_in_each_mode_with_its_banners) {
  QQmlApplicationEngine engine;
  QQuickWindow* window = app::testing::load_offscreen_window(engine, kWindow);
  ASSERT_NE(window, nullptr);
  QObject* sheet = window->findChild<QObject*>(QStringLiteral("sheet"));
  ASSERT_NE(sheet, nullptr);
  QMetaObject::invokeMethod(sheet, "openSheet");
  ASSERT_TRUE(test_support::eventually([&] {
    QCoreApplication::processEvents();
    return sheet->property("opened").toBool();
  }));
  auto* body = window->findChild<QQuickItem*>(QStringLiteral("authViewBody"));
  ASSERT_NE(body, nullptr);
  auto* email = window->findChild<QQuickItem*>(QStringLiteral("emailField"));
  ASSERT_NE(email, nullptr);

  struct Shot {
    const char* file;
    std::function<void()> arrange;
  };
  const Shot shots[] = {
      {"sign_in_sheet_sign_in_error.png",
       [&] {
         email->setProperty("text", QStringLiteral("ada@example.com"));
         body->setProperty("errorMessage",
                           QStringLiteral("Incorrect email or password. Please verify your "
                                          "credentials."));
       }},
      {"sign_in_sheet_create_account.png",
       [&] {
         QMetaObject::invokeMethod(body, "setSignUp", Q_ARG(QVariant, true));
         body->setProperty("passwordFieldError",
                           QStringLiteral("Password must be at least 6 characters."));
       }},
      {"sign_in_sheet_reset_sent.png",
       [&] {
         QMetaObject::invokeMethod(body, "setSignUp", Q_ARG(QVariant, false));
         QMetaObject::invokeMethod(body, "switchToForgotPassword");
         body->setProperty("successMessage",
                           QStringLiteral("A password reset link has been sent to "
                                          "ada@example.com. Please check your inbox."));
       }},
  };
  QImage previous;
  for (const auto& shot : shots) {
    shot.arrange();
    settle();
    const QImage image = window->grabWindow();
    ASSERT_EQ(image.size(), QSize(1280, 720));
    EXPECT_TRUE(image.save(screenshot_folder() + QLatin1Char('/') + QLatin1String(shot.file)));
    EXPECT_NE(image, previous) << shot.file;
    previous = image;
  }
}

}  // namespace
}  // namespace app::features::sign_in
