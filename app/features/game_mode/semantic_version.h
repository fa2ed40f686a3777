#pragma once
// A semantic version as the driver's release names and version file carry it: one to three
// numbers (missing ones count as 0), then optionally "-" pre-release and "+" build identifiers.

#include <QString>
#include <QStringList>

#include <compare>
#include <cstdint>
#include <optional>

namespace app::features::game_mode {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  QStringList preRelease;
  QString build;

  /// None for the empty text and anything that is not of the form above (no trimming).
  static std::optional<SemanticVersion> parse(const QString& text);
  /// major.minor.patch[-pre.release][+build]: "3.1" reads back as "3.1.0".
  QString toString() const;

  /// Precedence: a pre-release sorts before its release; the build plays no part.
  std::strong_ordering operator<=>(const SemanticVersion& other) const;
  bool operator==(const SemanticVersion& other) const { return (*this <=> other) == 0; }
};

}  // namespace app::features::game_mode
