// Every text a person reads on the app's screens comes from the localisation table: the QML
// files set no visible text from a string literal, apart from the fixed English texts and the
// technical labels that read the same in every language.

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

#include "app/testing/source_folder.h"
#include "shared/test_support/temp_folder.h"

namespace app::core {
namespace {

// Names, programs, formats and placeholders of outside values.
const QSet<QString> kTechnicalLabels{
    "OrvelXR",          "SteamVR",      "OpenTrack", "vr360_player",
    "name@example.com", "X-Plex-Token", "jellyfin",  "https://example.com/video-360.mp4",
    "Jellyfin",         "Plex",         "Enter",     "Esc",
};

// The fixed English texts: the dashboard's marker, section header, badge and card subtitles; the
// account section; the sign-in sheet; the glasses page's feature chips; the app mover; the
// web-engine screens; the VR-video display dialog; the VR video screens, HUD and dialogs.
const QSet<QString> kFixedEnglish{
    // dashboard
    "Launch",
    "CORE EXPERIENCES",
    "Connected",
    "Advanced display config & precision controls",
    "VR gaming, OpenTrack, mouse emulation & more",
    "Brightness, Volume, Electrochromic Dimming, SBS & more controls",
    "Browse & play VR videos in RiRidid",
    "Browse 3D websites, WebXR games & 360° VR videos in XR",
    "Photorealistic 360° HDR skyboxes & spatial focus rooms via Poly Haven",
    // settings: the account section and the web-engine tile
    "Account",
    "Sign In / Register",
    "Sign Out",
    "Web Applications",
    // sign-in sheet
    "Back to Sign In",
    "Send Reset Link",
    "Password",
    "Show password",
    "Hide password",
    "Forgot Password?",
    "Create Account",
    "Sign In",
    "Sign in with Google",
    "Enter your email address and we'll send you a password reset link.",
    "Create an account to keep your OrvelXR setup with you.",
    "Sign in to your OrvelXR account.",
    // glasses page chips
    "3D / SBS Mode",
    "Display Distance",
    "...more",
    // app mover
    "Search open windows or apps...",
    "Moving all...",
    "Launch all opened apps here",
    "Bring Here",
    "Press the keys you want to use to open this menu on any active display (e.g. Alt + B or "
    "Ctrl + Shift + M):",
    "Remove",
    "Cancel",
    "Save Shortcut",
    "Navigate",
    "Bring to Display",
    "Close",
    // web-engine screens
    "Orvel Web Engine is required for RiRidid to Use WebApps in RiRidid",
    "You can manage or disable WebApps anytime in Settings Web Applications.",
    "Pick local ZIP file instead",
    "Web Engine Not Supported",
    "Web applications in AR Space are not currently available for this platform or architecture "
    "(",
    "Enable WebApps in AR Space",
    "Orvel Web Engine powers running interactive 2D and 3D web applications and floating browser "
    "panels inside AR Space.",
    "Disk Space Used",
    "Location",
    "Install from Local ZIP...",
    "Verify Installation",
    "Open Folder",
    "Delete Orvel Web Engine && Free Disk Space",
    // VR-video display dialog
    "Open VR Video",
    "2D Panel",
    "Normal window",
    "3D Spatial",
    "Full-screen VR",
    "Display",
    "Proceed",
    // VR video screens, HUD and dialogs
    "Theater mode failed to start:",
    "Back to Library (Esc)",
    "Recenter View (R)",
    "Pause (Space)",
    "Play (Space)",
    "Theater Brightness",
    "Playback Speed",
    "Stream Quality",
    "Theater",
    "Dual-Eye Cardboard Split",
    "Exit Desktop Fullscreen (F)",
    "Desktop Fullscreen (F)",
    "Drag or move glasses to look around • Double-click a video to play • R to recenter",
    "Manage",
    "No remote servers configured",
    "Add Jellyfin / Remote Server",
    "Select VR Video",
    "Select VR Video Folder",
    "Reset",
    "3D SBS",
    "Direct MP4, MOV, MKV, WEBM, or HLS (.m3u8) URLs",
    "Paste from clipboard",
    "My 360° Stream",
    "Save URL to bookmarks",
    "Play Stream",
    "Saved URLs",
    "Select a video",
    "Mono",
    "3D Cinema Theater",
    "Play in VR",
    "Search videos...",
    "No videos found",
    "Back to Dashboard",
    "VR Videos",
    "Refresh library",
    "FOLDERS",
    "Add Folder",
    "Open Stream URL",
    "Pick Local File",
    "Settings",
    "Recenter",
    "Window",
    "Full",
    "IMU CALIBRATION",
    "SPATIAL VIEW",
    "Adjust the 3D view's camera field of view and panel distance",
    "Field of View (FOV)",
    "Panel Distance",
    "HEAD TRACKING AXES",
    "Fine-tune IMU axis mapping for your headset",
    "Swap Pitch & Yaw Axes",
    "Invert Pitch",
    "Invert Yaw",
    "Back",
    "Refresh",
    "Retry",
    "Folder",
    "SBS 3D",
    "Stream 180°/360° VR videos from your media server",
    "CONNECTED SERVERS",
    "Disconnect Server",
    "Show",
    "Hide",
    "Server URL",
    "Your Plex authentication token",
    "Username",
    "Optional if passwordless",
    "Connecting...",
    "Connect",
    "All Videos",
    "Recent",
    "Remote Servers",
    "2D Flat",
    "2D Mono",
    "360° Sphere",
    "VR180°",
    "Flat",
    "Original",
};

// Properties whose value a person reads.
const QRegularExpression kShownProperty(
    R"(^\s*(?:[\w.]+\.)?(text|title|heading|subtitle|placeholderText|label|tooltip\w*|)"
    R"(description|hint|message|caption|badge|placeholderText|\w+Label|model)\s*:\s*(.*)$)");
const QRegularExpression kLiteral(R"re("((?:[^"\\]|\\.)*)")re");
// A literal compared with, or handed to a lookup (a table key, a page, an address).
const QRegularExpression kNotShownBefore(
    R"((?:===|!==|==|!=|format\(|get\(|text\(|Externally\(|hasPageQml\(|docsPage\()\s*$)");
const QRegularExpression kNotShownAfter(R"(^\s*(?:===|!==|==|!=))");
// Inside an object of a list: the member the literal is the value of.
const QRegularExpression kMemberBefore(R"((\w+)\s*:\s*$)");
const QRegularExpression kShownMember(R"(^(?:text|title|label|name|description|subtitle|hint)$)");

// The literal as a person reads it: escapes and symbols (arrows, icons) dropped.
QString readable(QString literal) {
  literal.replace(QRegularExpression(R"(\\u\{[0-9A-Fa-f]+\}|\\u[0-9A-Fa-f]{4}|\\n)"), " ");
  QString out;
  for (const QChar c : literal) {
    if (c.unicode() >= 0x2000 && c != QChar(0x2022)) continue;  // arrows, icons; not the bullet
    out += c;
  }
  return out.simplified();
}

struct ShownLiteral {
  QString file;
  int line;
  QString text;
};

std::vector<ShownLiteral> shown_literals(const QDir& app) {
  std::vector<ShownLiteral> found;
  QDirIterator files(app.path(), {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QString path = files.next();
    const QString name = app.relativeFilePath(path);
    if (name.contains("tests/")) continue;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
      ADD_FAILURE() << name.toStdString();
      continue;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (int i = 0; i < lines.size(); ++i) {
      const auto property = kShownProperty.match(lines[i]);
      if (!property.hasMatch()) continue;
      // A value that goes on over the next lines (a ternary, a sum, a list).
      QString value = property.captured(2);
      for (int next = i + 1; next < lines.size(); ++next) {
        const QString more = lines[next].trimmed();
        const QString so_far = value.trimmed();
        const bool goes_on = so_far.endsWith('?') || so_far.endsWith('+') || so_far.endsWith(',') ||
                             so_far.endsWith('[') || so_far.endsWith("||") || so_far.endsWith("&&");
        if (!goes_on && !more.startsWith('?') && !more.startsWith(':') && !more.startsWith('+') &&
            !more.startsWith(']'))
          break;
        value += ' ' + more;
      }
      for (const auto& literal : kLiteral.globalMatch(value)) {
        const QString before = value.left(literal.capturedStart());
        if (kNotShownBefore.match(before).hasMatch() ||
            kNotShownAfter.match(value.mid(literal.capturedEnd())).hasMatch())
          continue;
        const auto member = kMemberBefore.match(before);
        if (member.hasMatch() && !kShownMember.match(member.captured(1)).hasMatch()) continue;
        const QString text = readable(literal.captured(1));
        if (!text.contains(QRegularExpression("[A-Za-z]{2}"))) continue;
        found.push_back({name, i + 1, text});
      }
    }
  }
  return found;
}

TEST(QmlTexts, the_screens_show_no_literal_but_the_fixed_english_texts_and_technical_labels) {
  const QDir app = app::testing::app_source_folder();
  ASSERT_TRUE(QFileInfo::exists(app.filePath("Main.qml"))) << app.path().toStdString();
  const auto found = shown_literals(app);
  EXPECT_GT(found.size(), 50u) << "the walk found the screens' fixed texts";
  for (const auto& literal : found) {
    EXPECT_TRUE(kTechnicalLabels.contains(literal.text) || kFixedEnglish.contains(literal.text))
        << literal.file.toStdString() << ":" << literal.line << " shows \""
        << literal.text.toStdString() << "\"; take it from the localisation table";
  }
}

TEST(QmlTexts, the_walk_finds_literals_over_several_lines_and_skips_keys_and_comparisons) {
  test_support::TempFolder folder;
  folder.write("features/x/Page.qml",
               "Label {\n"
               "    text: mode === \"loading\" ? S.current.format(\"commonVersion\", v)\n"
               "        : \"Shown Here\"\n"
               "    title: \"\\u2190  Also Shown\"\n"
               "    model: [S.current.actionOk,\n"
               "            \"In A List\"]\n"
               "    objectName: \"notShown\"\n"
               "}\n");
  folder.write("features/x/tests/Ignored.qml", "Label { text: \"In A Test\" }\n");
  const auto found = shown_literals(QDir(QString::fromStdString(folder.path().string())));
  QStringList texts;
  for (const auto& literal : found) texts << literal.text;
  EXPECT_EQ(texts, (QStringList{"Shown Here", "Also Shown", "In A List"}));
}

}  // namespace
}  // namespace app::core
