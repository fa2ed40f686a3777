#include "app/features/settings/settings_texts.h"

#include "app/services/localized_text.h"

namespace app::features::settings {
namespace {

bool present(const std::optional<QString>& text) { return text && !text->isEmpty(); }

// The first character as a person sees it: a surrogate pair stays whole.
QString firstCharacter(const QString& text) {
  return text.left(text.size() > 1 && text.at(0).isHighSurrogate() ? 2 : 1);
}

}  // namespace

ProfileTile profileTile(const AccountUser& user) {
  ProfileTile tile;
  const bool name = present(user.displayName);
  const bool email = present(user.email);
  const QString letterSource = name ? *user.displayName : email ? *user.email : QStringLiteral("U");
  tile.avatarLetter = firstCharacter(letterSource).toUpper();
  tile.title = name ? *user.displayName : email ? *user.email : QStringLiteral("OrvelXR User");
  if (name && email) tile.subtitle = *user.email;
  return tile;
}

QString signOutMessage(const AccountUser& user) {
  const QString who = present(user.email)         ? *user.email
                      : present(user.displayName) ? *user.displayName
                                                  : QStringLiteral("your account");
  return QStringLiteral("Are you sure you want to sign out of ") + who + QStringLiteral("?");
}

WebAppsStatus webAppsStatus(const WebAppsState& state) {
  using services::localized;
  if (!state.webAppsEnabled) {
    return {localized("settingsWebAppsDisabled", "Disabled"), StatusStyle::grey};
  }
  if (!state.installed) {
    return {localized("settingsWebAppsNotInstalled", "Not Installed"), StatusStyle::normal};
  }
  if (state.updateAvailable) {
    return {localized("settingsWebAppsUpdate", "Update: v{version}", {state.downloadTargetVersion}),
            StatusStyle::accent};
  }
  if (!state.installedVersion.isEmpty()) {
    return {QStringLiteral("v") + state.installedVersion, StatusStyle::normal};
  }
  return {localized("settingsWebAppsInstalled", "Installed"), StatusStyle::normal};
}

}  // namespace app::features::settings
