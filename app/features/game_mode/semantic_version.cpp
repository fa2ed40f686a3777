#include "app/features/game_mode/semantic_version.h"

#include <QRegularExpression>

#include <algorithm>

namespace app::features::game_mode {
namespace {

// Numbers without leading zeros; identifiers of letters, digits and "-".
const QRegularExpression& version_pattern() {
  static const QRegularExpression pattern(QStringLiteral(
      R"(^(0|[1-9]\d*)(?:\.(0|[1-9]\d*))?(?:\.(0|[1-9]\d*))?)"
      R"((?:-([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?(?:\+([0-9A-Za-z-]+(?:\.[0-9A-Za-z-]+)*))?$)"));
  return pattern;
}

std::optional<std::uint64_t> number(const QString& text) {
  if (text.isEmpty()) return std::uint64_t{0};
  bool ok = false;
  const auto value = text.toULongLong(&ok);
  if (!ok) return std::nullopt;
  return value;
}

bool numeric(const QString& id) {
  return !id.isEmpty() && std::all_of(id.begin(), id.end(), [](QChar c) { return c.isDigit(); });
}

std::strong_ordering compare_identifier(const QString& a, const QString& b) {
  const bool na = numeric(a);
  const bool nb = numeric(b);
  if (na && nb) {
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a.compare(b) <=> 0;
  }
  if (na != nb) return na ? std::strong_ordering::less : std::strong_ordering::greater;
  return a.compare(b) <=> 0;
}

}  // namespace

std::optional<SemanticVersion> SemanticVersion::parse(const QString& text) {
  const auto match = version_pattern().match(text);
  if (!match.hasMatch()) return std::nullopt;
  const auto major = number(match.captured(1));
  const auto minor = number(match.captured(2));
  const auto patch = number(match.captured(3));
  if (!major || !minor || !patch) return std::nullopt;
  SemanticVersion version{*major, *minor, *patch, {}, match.captured(5)};
  if (match.hasCaptured(4)) version.preRelease = match.captured(4).split(QLatin1Char('.'));
  return version;
}

QString SemanticVersion::toString() const {
  QString text = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
  if (!preRelease.isEmpty()) text += QLatin1Char('-') + preRelease.join(QLatin1Char('.'));
  if (!build.isEmpty()) text += QLatin1Char('+') + build;
  return text;
}

std::strong_ordering SemanticVersion::operator<=>(const SemanticVersion& other) const {
  if (auto c = major <=> other.major; c != 0) return c;
  if (auto c = minor <=> other.minor; c != 0) return c;
  if (auto c = patch <=> other.patch; c != 0) return c;
  if (preRelease.isEmpty() || other.preRelease.isEmpty()) {
    return preRelease.isEmpty() <=> other.preRelease.isEmpty();
  }
  const auto n = std::min(preRelease.size(), other.preRelease.size());
  for (qsizetype i = 0; i < n; ++i) {
    if (auto c = compare_identifier(preRelease[i], other.preRelease[i]); c != 0) return c;
  }
  return preRelease.size() <=> other.preRelease.size();
}

}  // namespace app::features::game_mode
