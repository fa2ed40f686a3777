#include "platform/applications.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <system_error>

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/regular_files.h"

namespace platform {
namespace fs = std::filesystem;
namespace {

constexpr std::size_t kMaxEntryBytes = 1 << 20;  // a ".desktop" file is a few kilobytes
constexpr int kMaxFolderDepth = 16;
constexpr std::string_view kGroup = "[Desktop Entry]";

std::string_view trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// The escapes of a string value: \s \n \t \r \\ (others are kept as they are).
std::string unescape_value(std::string_view value) {
  std::string out;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\' || i + 1 == value.size()) {
      out.push_back(value[i]);
      continue;
    }
    switch (value[++i]) {
      case 's':
        out.push_back(' ');
        break;
      case 'n':
        out.push_back('\n');
        break;
      case 't':
        out.push_back('\t');
        break;
      case 'r':
        out.push_back('\r');
        break;
      case '\\':
        out.push_back('\\');
        break;
      default:
        out.push_back('\\');
        out.push_back(value[i]);
    }
  }
  return out;
}

// "lang_COUNTRY.ENCODING@MODIFIER" → the locale keys to try, best first.
std::vector<std::string> locale_keys(std::string_view locale) {
  std::string_view modifier;
  if (auto at = locale.find('@'); at != std::string_view::npos) {
    modifier = locale.substr(at + 1);
    locale = locale.substr(0, at);
  }
  if (auto dot = locale.find('.'); dot != std::string_view::npos) locale = locale.substr(0, dot);
  std::string_view lang = locale;
  std::string_view country;
  if (auto underscore = locale.find('_'); underscore != std::string_view::npos) {
    lang = locale.substr(0, underscore);
    country = locale.substr(underscore + 1);
  }
  std::vector<std::string> keys;
  if (lang.empty() || lang == "C" || lang == "POSIX") return keys;
  const std::string l(lang), c(country), m(modifier);
  if (!c.empty() && !m.empty()) keys.push_back(l + "_" + c + "@" + m);
  if (!c.empty()) keys.push_back(l + "_" + c);
  if (!m.empty()) keys.push_back(l + "@" + m);
  keys.push_back(l);
  return keys;
}

bool is_true(std::string_view value) { return value == "true"; }

std::optional<std::string> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

std::string home() { return env("HOME").value_or(""); }

std::vector<std::string> split_paths(std::string_view list) {
  std::vector<std::string> out;
  while (!list.empty()) {
    const auto colon = list.find(':');
    const auto part = list.substr(0, colon);
    // Relative entries are ignored, as the base-directory rules ask.
    if (!part.empty() && part.front() == '/') out.emplace_back(part);
    if (colon == std::string_view::npos) break;
    list.remove_prefix(colon + 1);
  }
  return out;
}

std::string data_home() {
  if (auto value = env("XDG_DATA_HOME"); value && value->front() == '/') return *value;
  return home() + "/.local/share";
}

std::vector<std::string> data_dirs() {
  auto dirs = split_paths(env("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share"));
  if (dirs.empty()) dirs = {"/usr/local/share", "/usr/share"};
  return dirs;
}

// Folders by device and inode: a link back into a folder would otherwise have each walk of it
// walk it again, exponentially in the number of such links.
using FolderIds = std::set<std::pair<dev_t, ino_t>>;

void collect_entries(const fs::path& folder, const fs::path& base, int depth,
                     std::string_view locale, std::set<std::string>& seen, FolderIds& walked,
                     std::vector<DesktopEntry>& out) {
  if (depth > kMaxFolderDepth) return;
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !walked.emplace(info.st_dev, info.st_ino).second) {
    return;
  }
  std::error_code error;
  fs::directory_iterator it(folder, error);
  if (error) return;
  std::vector<fs::directory_entry> entries;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    entries.push_back(*it);
  }
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.path().filename() < b.path().filename(); });
  for (const auto& entry : entries) {
    std::error_code e;
    if (entry.is_directory(e)) {
      collect_entries(entry.path(), base, depth + 1, locale, seen, walked, out);
      continue;
    }
    if (entry.path().extension() != ".desktop") continue;
    std::string id = entry.path().lexically_relative(base).string();
    std::replace(id.begin(), id.end(), '/', '-');
    if (!seen.insert(id).second) continue;  // shadowed by a more important folder
    auto parsed = read_desktop_entry(entry.path().string(), locale);
    if (!parsed) continue;
    parsed->desktop_id = std::move(id);
    out.push_back(std::move(*parsed));
  }
}

bool is_executable_file(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The largest "NxN" size folder of a theme that has the icon, up to 256; a larger one only when
// no smaller exists.
std::optional<std::string> find_in_theme(const fs::path& theme, const std::string& file) {
  std::error_code error;
  fs::directory_iterator it(theme, error);
  if (error) return std::nullopt;
  std::optional<std::string> best;
  int best_size = 0;
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) break;
    const std::string name = it->path().filename().string();
    const auto x = name.find('x');
    if (x == std::string::npos) continue;
    const int size = std::atoi(name.substr(0, x).c_str());
    if (size <= 0 || name.substr(x + 1) != name.substr(0, x)) continue;
    const fs::path candidate = it->path() / "apps" / file;
    std::error_code e;
    if (!fs::is_regular_file(candidate, e)) continue;
    const bool better = best_size == 0 || (size <= 256 && (best_size > 256 || size > best_size)) ||
                        (size > 256 && best_size > 256 && size < best_size);
    if (better) {
      best = candidate.string();
      best_size = size;
    }
  }
  return best;
}

}  // namespace

Result<DesktopEntry> parse_desktop_entry(std::string_view text, std::string_view locale) {
  DesktopEntry entry;
  const auto keys = locale_keys(locale);
  std::size_t best_name_rank = keys.size() + 1;  // lower is better; keys.size() is the plain Name
  bool in_group = false;
  bool found_group = false;
  while (!text.empty()) {
    const auto newline = text.find('\n');
    std::string_view line = trim(text.substr(0, newline));
    text = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);
    if (line.empty() || line.front() == '#') continue;
    if (line.front() == '[') {
      if (found_group && in_group) break;  // only the first group counts
      in_group = line == kGroup;
      found_group = found_group || in_group;
      continue;
    }
    if (!in_group) continue;
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string_view key = trim(line.substr(0, equals));
    const std::string value = unescape_value(trim(line.substr(equals + 1)));
    if (key == "Type") {
      entry.type = value;
    } else if (key == "Name") {
      if (best_name_rank > keys.size()) {
        entry.name = value;
        best_name_rank = keys.size();
      }
    } else if (key.starts_with("Name[") && key.ends_with("]")) {
      const std::string_view tag = key.substr(5, key.size() - 6);
      for (std::size_t rank = 0; rank < keys.size(); ++rank) {
        if (tag == keys[rank] && rank < best_name_rank) {
          entry.name = value;
          best_name_rank = rank;
        }
      }
    } else if (key == "Exec") {
      entry.exec = value;
    } else if (key == "TryExec") {
      entry.try_exec = value;
    } else if (key == "Path") {
      if (!value.empty()) entry.working_dir = value;
    } else if (key == "Icon") {
      entry.icon = value;
    } else if (key == "Hidden") {
      entry.hidden = is_true(value);
    } else if (key == "NoDisplay") {
      entry.no_display = is_true(value);
    } else if (key == "Terminal") {
      entry.terminal = is_true(value);
    }
  }
  if (!found_group) return fail(ErrorKind::Failed, "no [Desktop Entry] group");
  return entry;
}

std::optional<DesktopEntry> read_desktop_entry(const std::string& path, std::string_view locale) {
  const auto text = read_regular_file(path, kMaxEntryBytes);
  if (!text) return std::nullopt;
  auto entry = parse_desktop_entry(*text, locale);
  if (!entry) return std::nullopt;
  entry->file_path = path;
  return std::move(*entry);
}

Result<std::vector<std::string>> exec_arguments(const DesktopEntry& entry,
                                                const std::vector<std::string>& files) {
  std::vector<std::string> args;
  const std::string_view exec = entry.exec;
  std::size_t i = 0;
  while (i < exec.size()) {
    while (i < exec.size() && (exec[i] == ' ' || exec[i] == '\t')) ++i;
    if (i == exec.size()) break;
    std::string arg;
    bool quoted_any = false;
    bool expanded_list = false;  // %F, %U, %f, %u or %i stood alone and gave its own arguments
    while (i < exec.size() && exec[i] != ' ' && exec[i] != '\t') {
      const char c = exec[i];
      if (c == '"') {
        quoted_any = true;
        ++i;
        while (i < exec.size() && exec[i] != '"') {
          if (exec[i] == '\\' && i + 1 < exec.size() &&
              std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
            ++i;
          }
          arg.push_back(exec[i++]);
        }
        if (i == exec.size()) return fail(ErrorKind::Failed, "unterminated quote in Exec");
        ++i;
        continue;
      }
      if (c != '%') {
        arg.push_back(c);
        ++i;
        continue;
      }
      if (i + 1 == exec.size()) return fail(ErrorKind::Failed, "incomplete field code in Exec");
      const char code = exec[i + 1];
      i += 2;
      const bool alone = arg.empty() && (i == exec.size() || exec[i] == ' ' || exec[i] == '\t');
      switch (code) {
        case '%':
          arg.push_back('%');
          break;
        case 'f':
        case 'u':
          if (alone) {
            if (!files.empty()) args.push_back(files.front());
            expanded_list = true;
          } else if (!files.empty()) {
            arg += files.front();
          }
          break;
        case 'F':
        case 'U':
          if (!alone)
            return fail(ErrorKind::Failed, fmt::format("%{} must stand alone in Exec", code));
          args.insert(args.end(), files.begin(), files.end());
          expanded_list = true;
          break;
        case 'i':
          if (alone) {
            if (!entry.icon.empty()) {
              args.emplace_back("--icon");
              args.push_back(entry.icon);
            }
            expanded_list = true;
          } else {
            arg += entry.icon;
          }
          break;
        case 'c':
          arg += entry.name;
          break;
        case 'k':
          arg += entry.file_path;
          break;
        case 'd':
        case 'D':
        case 'n':
        case 'N':
        case 'v':
        case 'm':
          break;  // deprecated
        default:
          return fail(ErrorKind::Failed, fmt::format("unknown field code %{} in Exec", code));
      }
    }
    if (expanded_list && arg.empty()) continue;
    if (!arg.empty() || quoted_any) args.push_back(std::move(arg));
  }
  if (args.empty() || args.front().empty()) return fail(ErrorKind::Failed, "empty Exec");
  return args;
}

std::size_t program_position(const std::vector<std::string>& argv) {
  if (argv.empty() || fs::path(argv.front()).filename() != "env") return 0;
  std::size_t at = 1;
  while (at < argv.size() && argv[at].find('=') != std::string::npos) ++at;
  return at;
}

std::optional<std::string> exec_command_key(const DesktopEntry& entry) {
  // Codes that expand to the entry's own name, icon or file must not make two copies differ.
  DesktopEntry bare;
  bare.exec = entry.exec;
  auto args = exec_arguments(bare);
  if (!args) return std::nullopt;
  // The environment an "env" prefix sets does not make another application.
  const std::size_t at = program_position(*args);
  if (at == args->size()) return std::nullopt;
  // "gedit" and "/usr/bin/gedit" start the same program.
  if (auto program = find_program((*args)[at])) (*args)[at] = *program;
  std::string key;
  for (const auto& arg : std::span(*args).subspan(at)) {
    if (arg.empty()) continue;
    if (!key.empty()) key.push_back('\0');
    for (const char c : arg)
      key.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return key;
}

std::string message_locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    if (auto value = env(name)) return *value;
  }
  return "C";
}

std::vector<std::string> application_folders() {
  std::vector<std::string> folders{data_home() + "/applications"};
  for (const auto& dir : data_dirs()) folders.push_back(dir + "/applications");
  return folders;
}

std::vector<DesktopEntry> scan_desktop_entries(const std::vector<std::string>& folders,
                                               std::string_view locale) {
  std::vector<DesktopEntry> out;
  std::set<std::string> seen;
  FolderIds walked;
  for (const auto& folder : folders) collect_entries(folder, folder, 0, locale, seen, walked, out);
  return out;
}

std::optional<std::string> find_icon_file(std::string_view icon) {
  if (icon.empty()) return std::nullopt;
  std::error_code error;
  if (icon.front() == '/') {
    const fs::path path(icon);
    const bool drawable = path.extension() == ".png" || path.extension() == ".svg";
    if (drawable && fs::is_regular_file(path, error)) return path.string();
    return std::nullopt;
  }
  if (icon.find('/') != std::string_view::npos) return std::nullopt;
  std::string name(icon);
  for (std::string_view extension : {".png", ".svg", ".xpm"}) {
    if (name.size() > extension.size() && name.ends_with(extension)) {
      name.resize(name.size() - extension.size());
    }
  }
  const std::string file = name + ".png";
  const std::string scalable = name + ".svg";
  std::vector<std::string> bases;
  if (!home().empty()) bases.push_back(home() + "/.icons");
  bases.push_back(data_home() + "/icons");
  for (const auto& dir : data_dirs()) bases.push_back(dir + "/icons");
  // A drawn size wins over the scalable picture in the same theme; a more important theme
  // folder wins over both.
  for (const auto& base : bases) {
    const fs::path theme = fs::path(base) / "hicolor";
    if (auto found = find_in_theme(theme, file)) return found;
    const fs::path svg = theme / "scalable" / "apps" / scalable;
    if (fs::is_regular_file(svg, error)) return svg.string();
  }
  for (const std::string& candidate : {file, scalable}) {
    const fs::path pixmap = fs::path("/usr/share/pixmaps") / candidate;
    if (fs::is_regular_file(pixmap, error)) return pixmap.string();
  }
  return std::nullopt;
}

std::optional<std::string> find_program(std::string_view command) {
  if (command.empty()) return std::nullopt;
  if (command.find('/') != std::string_view::npos) {
    if (is_executable_file(fs::path(command))) return std::string(command);
    return std::nullopt;
  }
  for (const auto& dir : split_paths(env("PATH").value_or("/usr/local/bin:/usr/bin:/bin"))) {
    const fs::path candidate = fs::path(dir) / std::string(command);
    if (is_executable_file(candidate)) return candidate.string();
  }
  return std::nullopt;
}

}  // namespace platform
