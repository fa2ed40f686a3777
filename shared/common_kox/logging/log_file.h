#pragma once
// Log files are the user's alone and only ever regular files: whatever else stands at a log's
// place (a link, a FIFO, a device) is moved aside, so that writing the log never changes another
// file and never waits for a reader.

#include <filesystem>

namespace common_kox::logging {

/// Creates `folder` with its parents; the folder itself is made (or set) 0700. False on failure.
bool make_log_folder(const std::filesystem::path& folder);

/// Makes `path` a regular 0600 file, empty when `truncate`: anything else there goes aside as
/// `path` + ".bad". The open descriptor (blocking, close-on-exec), or -1 on failure.
int open_log_file(const std::filesystem::path& path, bool truncate);

}  // namespace common_kox::logging
