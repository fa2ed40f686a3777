#pragma once
// A fresh private folder below the temporary folder, removed with everything in it.

#include <filesystem>
#include <string>

namespace test_support {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// The path of `name` inside the folder.
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }
  /// The whole text of `name`, or "" when it cannot be read.
  std::string read(const std::string& name) const;
  /// Writes `text` to `name`, creating the folders on the way.
  void write(const std::string& name, const std::string& text) const;
  bool exists(const std::string& name) const;

 private:
  std::filesystem::path path_;
};

}  // namespace test_support
