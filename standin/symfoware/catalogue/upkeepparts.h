// What the parts of the catalogue upkeep share: the kinds of object a
// statement names (where the catalogue lists them, which rows go with them),
// the lookups and DDL runs every part makes, and the reading of statements
// token by token.
#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QVariant>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/upkeep.h"

namespace symfoware {

namespace upkeep {

inline constexpr char kNoSuchObject[] = "JYP9003E 削除するオブジェクトが存在しません: ";
inline constexpr char kAmbiguousName[] =
    "JYP9005E 同じ名前のオブジェクトが複数のスキーマにあります。スキーマ名を指定してください: ";
inline constexpr char kUsedByView[] = "JYP9004E ビューから参照されているため削除できません: ";
inline constexpr char kReferencedByConstraint[] = "JYP9078E 参照制約から参照されているため削除できません: ";
inline constexpr char kNoSuchGrantee[] = "JYP9006E 権限の受領者が存在しません: ";

// Catalogue rows that belong to an object, found by its code.
struct CodeColumn {
  const char* table;
  const char* column;
};

// Storage rows that name their object instead of giving its code.
struct NameColumns {
  const char* table;
  const char* schemaColumn;
  const char* nameColumn;
};

// A schema-qualified name, both parts quoted.
QString Dotted(const QString& schema, const QString& name);

// Runs DDL on SQLite with a failure worded as the server's.
void RunDdl(QSqlDatabase& db, const QString& sql);
// Compiles DDL on SQLite without running it: what SQLite refuses of it
// before it runs, worded as RunDdl words it; nothing is held after.
void CompileDdl(sqlite3* db, const QString& sql);

// Whether `sql` finds a row.
bool Exists(QSqlDatabase& db, const std::string& sql, const std::vector<QVariant>& values);

// The one object a name found, or the server's refusal of none or several.
template <class T>
T OnlyOne(const std::vector<T>& found, const QString& schema, const QString& name) {
  const QString shown = schema.isEmpty() ? name : schema + '.' + name;
  if (found.empty()) throw platform::SqlError(StandinMessage(kNoSuchObject + shown.toStdString()));
  if (found.size() > 1) throw platform::SqlError(StandinMessage(kAmbiguousName + shown.toStdString()));
  return found.front();
}

// Reads tokens one by one; a word is compared without regard to case.
class TokenReader {
 public:
  // Reads the caller's words where they are: each pass over a statement
  // reads them afresh, and a copy for each would cost more than its reading.
  explicit TokenReader(const std::vector<QString>& tokens) : tokens_(tokens) {}
  explicit TokenReader(std::vector<QString>&&) = delete;
  bool AtEnd() const { return at_ >= tokens_.size() || (tokens_[at_] == ";" && at_ + 1 == tokens_.size()); }
  bool Is(const char* word, size_t ahead = 0) const {
    return at_ + ahead < tokens_.size() && SameWord(tokens_[at_ + ahead], word);
  }
  bool Take(const char* word) {
    if (!Is(word)) return false;
    ++at_;
    return true;
  }
  bool Take(std::initializer_list<const char*> words) {
    size_t ahead = 0;
    for (const char* w : words)
      if (!Is(w, ahead++)) return false;
    at_ += words.size();
    return true;
  }
  std::optional<QString> Next() {
    if (AtEnd()) return std::nullopt;
    return tokens_[at_++];
  }

 private:
  // `token` against `word` as Qt compares them regardless of case. Asked
  // of most words by every pass: an ASCII word is told apart at its first
  // other letter, and only a text beyond ASCII takes Qt's case folding.
  static bool SameWord(const QString& token, const char* word) {
    constexpr char16_t kFirstNonAscii = 0x80;
    const QChar* text = token.constData();
    const qsizetype size = token.size();
    for (qsizetype i = 0; i < size; ++i) {
      const char16_t c = text[i].unicode();
      const auto w = static_cast<unsigned char>(word[i]);
      if (w == '\0') return false;
      if (c >= kFirstNonAscii || w >= kFirstNonAscii) return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
      if (platform::SqlWordUpper(static_cast<char>(c)) != platform::SqlWordUpper(static_cast<char>(w))) return false;
    }
    return word[size] == '\0';
  }

  const std::vector<QString>& tokens_;
  size_t at_ = 0;
};


}  // namespace upkeep

struct CatalogueUpkeep::Kind {
  const char* word;
  // SQLite's word for the object, null for one the catalogue alone holds.
  const char* sqliteWord;
  // Code, schema and name of the objects of a name in one database.
  const char* lookup;
  const char* schemaColumn;
  std::vector<upkeep::CodeColumn> rows;
  std::vector<upkeep::NameColumns> namedRows;
  // Tables and views: views that use them, indexes and triggers on them.
  bool hasDependents;
};

namespace upkeep {

using Kind = CatalogueUpkeep::Kind;

extern const Kind kTable;
extern const Kind kView;
extern const Kind kProcedure;
extern const Kind kFunction;
extern const Kind kTrigger;
extern const Kind kSequence;
// An index is a storage structure of its own: DROP DSO names it.
extern const Kind kIndex;

}  // namespace upkeep

}  // namespace symfoware
