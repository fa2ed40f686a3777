#include "shared/test_support/archive_file.h"

#include <archive.h>
#include <archive_entry.h>

#include <memory>

namespace test_support {
namespace {

unsigned file_type(ArchiveEntry::Type type) {
  switch (type) {
    case ArchiveEntry::Type::File:
      return AE_IFREG;
    case ArchiveEntry::Type::Folder:
      return AE_IFDIR;
    case ArchiveEntry::Type::SymbolicLink:
      return AE_IFLNK;
    case ArchiveEntry::Type::Device:
      return AE_IFCHR;
  }
  return AE_IFREG;
}

}  // namespace

bool write_archive(const std::filesystem::path& path, const std::vector<ArchiveEntry>& entries,
                   ArchiveForm form) {
  std::unique_ptr<archive, int (*)(archive*)> writer(archive_write_new(), archive_write_free);
  if (form == ArchiveForm::Zip) {
    archive_write_set_format_zip(writer.get());
  } else {
    archive_write_set_format_pax_restricted(writer.get());
    archive_write_add_filter_gzip(writer.get());
  }
  if (archive_write_open_filename(writer.get(), path.c_str()) != ARCHIVE_OK) return false;
  bool ok = true;
  for (const auto& e : entries) {
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                   archive_entry_free);
    archive_entry_set_pathname(entry.get(), e.name.c_str());
    archive_entry_set_filetype(entry.get(), file_type(e.type));
    archive_entry_set_perm(entry.get(), 0755);
    if (!e.link.empty()) archive_entry_set_symlink(entry.get(), e.link.c_str());
    archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.content.size()));
    ok = ok && archive_write_header(writer.get(), entry.get()) == ARCHIVE_OK;
    if (!e.content.empty()) {
      ok = ok && archive_write_data(writer.get(), e.content.data(), e.content.size()) ==
                     static_cast<la_ssize_t>(e.content.size());
    }
  }
  return archive_write_close(writer.get()) == ARCHIVE_OK && ok;
}

}  // namespace test_support
