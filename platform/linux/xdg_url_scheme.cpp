#include "platform/linux/xdg_url_scheme.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "platform/regular_files.h"

namespace platform::xdg {
namespace {

constexpr std::string_view kDefaultSection = "[Default Applications]";

std::atomic<unsigned> temp_counter{0};

bool valid_scheme(std::string_view scheme) {
  if (scheme.empty() || scheme.front() < 'a' || scheme.front() > 'z') return false;
  for (const char c : scheme) {
    const bool ok =
        (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!ok) return false;
  }
  return true;
}

bool has_control_character(std::string_view text) {
  for (const unsigned char c : text) {
    if (c < 0x20 || c == 0x7f) return true;
  }
  return false;
}

// One argument of Exec: quoted, with the quoting rule's escapes, then the string rule's escape of
// the backslash (so a literal backslash becomes four), and "%" doubled as field codes demand.
std::string exec_argument(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
      case '`':
      case '$':
        out += "\\\\";
        out += c;
        break;
      case '\\':
        out += "\\\\\\\\";
        break;
      case '%':
        out += "%%";
        break;
      default:
        out += c;
    }
  }
  return out + "\"";
}

std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const auto end = text.find('\n', start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

bool is_section(std::string_view line) {
  const auto t = trim(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

bool has_key(std::string_view line, std::string_view key) {
  const auto eq = line.find('=');
  return eq != std::string_view::npos && trim(line.substr(0, eq)) == key;
}

// A folder of the XDG base directories: the variable when it holds an absolute path, else the
// default below $HOME.
Result<std::filesystem::path> base_folder(const char* variable, const char* below_home) {
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value);
  }
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] != '/') {
    return fail(ErrorKind::NotFound, fmt::format("neither {} nor HOME names a folder", variable));
  }
  return std::filesystem::path(home) / below_home;
}

// mimeapps.list is a few kilobytes.
constexpr std::size_t kMaxMimeappsBytes = std::size_t{1} << 20;

// The file as the settings files are read: a regular file only, bounded, and never waiting on a
// FIFO; a missing file is an empty one.
Result<std::string> read_file(const std::filesystem::path& path) {
  auto text = read_regular_file(path, kMaxMimeappsBytes);
  if (text) return text;
  if (text.error().kind == ErrorKind::NotFound) return std::string();
  return fail(text.error().kind,
              fmt::format("cannot read {}: {}", path.string(), text.error().text));
}

// Written beside the old file and renamed over it, so a reader never sees half of it and a link
// at the path is replaced, its target left alone; a new file is readable by all (desktops read
// these), a replaced regular file keeps its permissions.
Result<void> write_atomically(const std::filesystem::path& path, std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) {
    return fail(ErrorKind::Failed,
                fmt::format("cannot create {}: {}", path.parent_path().string(), error.message()));
  }
  mode_t mode = 0644;
  struct stat st {};
  if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  const auto temp = path.parent_path() / fmt::format(".{}.tmp-{}-{}", path.filename().string(),
                                                     ::getpid(), temp_counter.fetch_add(1));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) {
    return fail(ErrorKind::Failed,
                fmt::format("cannot write {}: {}", path.string(), std::strerror(errno)));
  }
  bool ok = true;
  std::size_t done = 0;
  while (ok && done < text.size()) {
    const auto n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  int saved = errno;
  if (ok && ::fsync(fd) != 0) ok = false, saved = errno;
  if (::close(fd) != 0 && ok) ok = false, saved = errno;
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) ok = false, saved = errno;
  if (!ok) {
    ::unlink(temp.c_str());
    return fail(ErrorKind::Failed,
                fmt::format("cannot write {}: {}", path.string(), std::strerror(saved)));
  }
  return {};
}

class XdgUrlScheme final : public UrlScheme {
 public:
  Result<void> register_handler(const UrlSchemeHandler& handler) override {
    auto entry = desktop_entry(handler);
    if (!entry) return tl::unexpected(entry.error());
    auto data = base_folder("XDG_DATA_HOME", ".local/share");
    if (!data) return tl::unexpected(data.error());
    auto config = base_folder("XDG_CONFIG_HOME", ".config");
    if (!config) return tl::unexpected(config.error());

    const std::string desktop_id = handler.scheme + ".desktop";
    if (auto written = write_atomically(*data / "applications" / desktop_id, *entry); !written) {
      return written;
    }
    const auto mimeapps_path = *config / "mimeapps.list";
    auto mimeapps = read_file(mimeapps_path);
    if (!mimeapps) return tl::unexpected(mimeapps.error());
    return write_atomically(
        mimeapps_path,
        with_default_application(*mimeapps, "x-scheme-handler/" + handler.scheme, desktop_id));
  }
};

}  // namespace

std::shared_ptr<UrlScheme> make_url_scheme() { return std::make_shared<XdgUrlScheme>(); }

Result<std::string> desktop_entry(const UrlSchemeHandler& handler) {
  if (!valid_scheme(handler.scheme)) {
    return fail(ErrorKind::Failed, fmt::format("\"{}\" is not a URL scheme", handler.scheme));
  }
  const std::string exe = handler.executable.string();
  if (!handler.executable.is_absolute() || has_control_character(exe) ||
      has_control_character(handler.name)) {
    return fail(ErrorKind::Failed,
                fmt::format("the program path \"{}\" cannot be written into a desktop entry", exe));
  }
  return fmt::format(
      "[Desktop Entry]\n"
      "Type=Application\n"
      "Name={}\n"
      "Exec={} %u\n"
      "MimeType=x-scheme-handler/{};\n"
      "NoDisplay=true\n"
      "Terminal=false\n",
      handler.name, exec_argument(exe), handler.scheme);
}

std::string with_default_application(std::string_view mimeapps, std::string_view mime_type,
                                     std::string_view desktop_id) {
  const std::string entry = fmt::format("{}={}", mime_type, desktop_id);
  auto lines = split_lines(mimeapps);
  bool in_default = false;
  bool replaced = false;
  std::optional<std::size_t> section_end;  // where a new entry goes: after the section's last line
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (is_section(lines[i])) {
      in_default = trim(lines[i]) == kDefaultSection;
      if (in_default && !section_end) section_end = i + 1;
      continue;
    }
    if (!in_default) continue;
    if (has_key(lines[i], mime_type)) {
      lines[i] = entry;
      replaced = true;
    } else if (!trim(lines[i]).empty() && section_end && *section_end <= i) {
      section_end = i + 1;
    }
  }
  if (!replaced) {
    if (section_end) {
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*section_end), entry);
    } else {
      if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
      lines.emplace_back(kDefaultSection);
      lines.push_back(entry);
    }
  }
  std::string out;
  for (const auto& line : lines) out += line + "\n";
  return out;
}

}  // namespace platform::xdg
