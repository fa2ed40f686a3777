#include "app/core/l10n/table.h"

#include <QFile>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace app::core::l10n {
namespace {

const QRegularExpression& placeholder() {
  static const QRegularExpression pattern(QStringLiteral(R"(\{([A-Za-z][A-Za-z0-9]*)\})"));
  return pattern;
}

QStringList placeholders_of(const QString& text) {
  QStringList names;
  for (const auto& match : placeholder().globalMatch(text)) names.append(match.captured(1));
  return names;
}

std::vector<Piece> pieces_of(const QString& text, const QStringList& signature) {
  std::vector<Piece> pieces;
  qsizetype at = 0;
  for (const auto& match : placeholder().globalMatch(text)) {
    if (match.capturedStart() > at)
      pieces.push_back({text.mid(at, match.capturedStart() - at), {}});
    pieces.push_back({{}, static_cast<int>(signature.indexOf(match.captured(1)))});
    at = match.capturedEnd();
  }
  if (at < text.size()) pieces.push_back({text.mid(at), {}});
  return pieces;
}

tl::unexpected<L10nError> broken(const QString& language, const QString& what) {
  return tl::unexpected(
      L10nError{L10nErrorKind::broken_table,
                QStringLiteral("The %1 localisation table %2").arg(language, what)});
}

QStringList sorted(QStringList names) {
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

const Entry* Table::find(const QString& key) const {
  auto it = entries.constFind(key);
  return it == entries.constEnd() ? nullptr : &*it;
}

std::optional<QByteArray> table_file(const QString& language) {
  QFile file(QStringLiteral(":/OrvelXr/l10n/%1.json").arg(language));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

tl::expected<Table, L10nError> parse_table(const QString& language, const QByteArray& json,
                                           const Table* source) {
  const auto document = nlohmann::ordered_json::parse(json.begin(), json.end(), nullptr, false);
  if (!document.is_object()) return broken(language, QStringLiteral("is not a JSON object"));
  Table table{language, {}, {}};
  for (const auto& [name, value] : document.items()) {
    const QString key = QString::fromStdString(name);
    if (!value.is_string()) return broken(language, QStringLiteral("entry %1 is no text").arg(key));
    Entry entry{QString::fromStdString(value.get<std::string>()), {}, {}};
    QStringList found = placeholders_of(entry.text);
    if (source != nullptr) {
      const Entry* original = source->find(key);
      if (original == nullptr)
        return broken(language, QStringLiteral("has the unknown entry %1").arg(key));
      if (sorted(found) != sorted(placeholders_of(original->text)))
        return broken(language,
                      QStringLiteral("entry %1 has the placeholders {%2} instead of {%3}")
                          .arg(key, found.join(QStringLiteral("}, {")),
                               placeholders_of(original->text).join(QStringLiteral("}, {"))));
      entry.parameters = original->parameters;
    } else {
      found.removeDuplicates();
      entry.parameters = found;
    }
    if (!entry.parameters.isEmpty()) entry.pieces = pieces_of(entry.text, entry.parameters);
    if (table.entries.contains(key))
      return broken(language, QStringLiteral("repeats the entry %1").arg(key));
    table.keys.append(key);
    table.entries.insert(key, std::move(entry));
  }
  if (source != nullptr) {
    for (const QString& key : source->keys)
      if (!table.entries.contains(key))
        return broken(language, QStringLiteral("lacks the entry %1").arg(key));
  }
  return table;
}

tl::expected<Table, L10nError> load_table(const QString& language) {
  const auto read = [](const QString& code, const Table* source) -> tl::expected<Table, L10nError> {
    const auto file = table_file(code);
    if (!file) return broken(code, QStringLiteral("is not compiled in"));
    return parse_table(code, *file, source);
  };
  auto english = read(QStringLiteral("en"), nullptr);
  if (!english || language == QLatin1String("en")) return english;
  return read(language, &*english);
}

QString fill(const Entry& entry, const QStringList& arguments) {
  if (entry.pieces.empty()) return entry.text;
  QString text;
  for (const Piece& piece : entry.pieces) {
    if (!piece.parameter) {
      text += piece.literal;
    } else if (*piece.parameter >= 0 && *piece.parameter < arguments.size()) {
      text += arguments[*piece.parameter];
    }
  }
  return text;
}

}  // namespace app::core::l10n
