#pragma once
// One language's localisation table as read from its JSON file: every entry in file order, the
// fixed ones as their text, the parameterised ones as literal pieces and parameter references.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <tl/expected.hpp>

#include <optional>
#include <vector>

namespace app::core::l10n {

enum class L10nErrorKind { unsupported_locale, broken_table };

/// Why a table could not be had.
struct L10nError {
  L10nErrorKind kind;
  QString text;
};

/// One piece of a parameterised entry: a literal text, or the parameter at `parameter` of the
/// entry's signature.
struct Piece {
  QString literal;
  std::optional<int> parameter;
};

struct Entry {
  QString text;  ///< The file's text, placeholders as "{name}".
  /// The names the entry takes, in the order its callers pass them; empty for a fixed entry.
  QStringList parameters;
  std::vector<Piece> pieces;
};

struct Table {
  QString language;
  QStringList keys;  ///< In file order.
  QHash<QString, Entry> entries;

  const Entry* find(const QString& key) const;
};

/// The compiled-in file of a language ("en", "de", ...).
std::optional<QByteArray> table_file(const QString& language);

/// Reads a language's file. The English table is the source: with `source` null the entries'
/// signatures are their placeholders in order of appearance; with a source, the file must hold
/// exactly its keys and each entry exactly its placeholders, and takes its signatures from it.
tl::expected<Table, L10nError> parse_table(const QString& language, const QByteArray& json,
                                           const Table* source);

/// The English table, then `language`'s checked against it.
tl::expected<Table, L10nError> load_table(const QString& language);

/// The entry's text with `arguments` put in for its parameters, in signature order; a missing
/// argument is put in as an empty text.
QString fill(const Entry& entry, const QStringList& arguments);

}  // namespace app::core::l10n
