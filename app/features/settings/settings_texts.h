#pragma once
// The texts of the settings screen that depend on state: the profile tile of the signed-in user,
// the sign-out question and the status of the web-applications tile.

#include <QString>

#include <optional>

namespace app::features::settings {

/// The two texts of a user record the settings screen shows.
struct AccountUser {
  std::optional<QString> displayName;
  std::optional<QString> email;
};

struct ProfileTile {
  QString avatarLetter;
  QString title;
  /// Shown only when the user has both a display name and an e-mail address.
  std::optional<QString> subtitle;
};

ProfileTile profileTile(const AccountUser& user);
/// "Are you sure you want to sign out of " + the address, else the name, else "your account".
QString signOutMessage(const AccountUser& user);

/// What the web-engine runtime reports for the status text.
struct WebAppsState {
  bool webAppsEnabled = true;
  bool installed = false;
  bool updateAvailable = false;
  QString installedVersion;
  QString downloadTargetVersion;
};

enum class StatusStyle { grey, normal, accent };

struct WebAppsStatus {
  QString text;
  StatusStyle style = StatusStyle::normal;
  bool operator==(const WebAppsStatus&) const = default;
};

/// The first row that holds: disabled, not installed, an update, a known version, installed.
WebAppsStatus webAppsStatus(const WebAppsState& state);

}  // namespace app::features::settings
