#pragma once
// Installed applications as the desktop describes them: XDG ".desktop" entries, the command
// line of their "Exec" key, and their icons in the icon theme.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"

namespace platform {

/// The "[Desktop Entry]" group of one ".desktop" file, escapes decoded.
struct DesktopEntry {
  std::string file_path;   // where the entry was read from
  std::string desktop_id;  // path below its applications folder, '/' turned into '-'
  std::string type;
  std::string name;  // localised when the file has the locale's name
  std::string exec;
  std::optional<std::string> try_exec;
  std::optional<std::string> working_dir;  // "Path"
  std::string icon;
  bool hidden = false;      // "Hidden": the entry counts as deleted
  bool no_display = false;  // "NoDisplay": installed, but not for menus
  bool terminal = false;
};

/// Reads the entry; `locale` is a POSIX locale name ("de_DE.UTF-8@euro", "C") that picks the
/// localised "Name[...]". Fails (Failed) when there is no "[Desktop Entry]" group.
Result<DesktopEntry> parse_desktop_entry(std::string_view text, std::string_view locale);

/// The entry of the ".desktop" file at `path`, with its `file_path` set; none when it is no
/// regular file of at most 1 MiB or does not parse.
std::optional<DesktopEntry> read_desktop_entry(const std::string& path, std::string_view locale);

/// The argument vector of the entry's "Exec" key with its field codes expanded: %f %u take the
/// first of `files`, %F %U all of them, %i the icon ("--icon", icon), %c the name, %k the file
/// path, %% a percent sign; the deprecated codes are dropped. Fails on bad quoting, an unknown
/// field code or an empty command (Failed).
Result<std::vector<std::string>> exec_arguments(const DesktopEntry& entry,
                                                const std::vector<std::string>& files = {});

/// Where the program stands in an Exec argument vector: past an "env" prefix and its
/// assignments; the vector's size when nothing follows them.
std::size_t program_position(const std::vector<std::string>& argv);

/// What tells two entries' commands apart: the Exec arguments with their field codes and an "env"
/// prefix left out and the program found in $PATH, lower-cased (ASCII) and joined by NUL
/// characters; none when Exec does not parse. Flatpak and Snap entries all start the same program,
/// so it alone is no key.
std::optional<std::string> exec_command_key(const DesktopEntry& entry);

/// The locale that names are shown in: LC_ALL, else LC_MESSAGES, else LANG; "C" when none.
std::string message_locale();

/// The folders that hold ".desktop" files, most important first: $XDG_DATA_HOME/applications,
/// then each of $XDG_DATA_DIRS (default /usr/local/share:/usr/share) with "applications".
std::vector<std::string> application_folders();

/// Every entry below the folders, depth first, each folder's names in byte order. An entry
/// whose desktop id was already met in a more important place is shadowed and left out (so a
/// user's hidden entry removes the system's). Unreadable folders and files are skipped, and a
/// folder met again (through a link) is not walked a second time.
std::vector<DesktopEntry> scan_desktop_entries(const std::vector<std::string>& folders,
                                               std::string_view locale);

/// The PNG or SVG file of an icon: an absolute path is taken as it is; a name is looked up in the
/// "hicolor" theme below ~/.icons, $XDG_DATA_HOME/icons and each of $XDG_DATA_DIRS/icons (in
/// each, the largest PNG size up to 256 pixels wins, else the "scalable" SVG), then
/// /usr/share/pixmaps (PNG, then SVG). XPM files are not found: the icon cache cannot draw them.
std::optional<std::string> find_icon_file(std::string_view icon);

/// The program a command names: a name with a '/' as it is, else the first executable regular
/// file of that name in $PATH.
std::optional<std::string> find_program(std::string_view command);

}  // namespace platform
