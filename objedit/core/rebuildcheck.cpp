#include "objedit/core/rebuildcheck.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/fobjectcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "objedit/core/fconstraints.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/ftableddl.h"
#include "objedit/core/rebuildguard.h"
#include "objedit/core/tablechange.h"
#include "objedit/core/waitturn.h"

namespace {

constexpr const char* kTriggerExistsSql =
    "SELECT TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_SCHEMA_NAME = :SCHEMA AND TRIG_NAME = :NAME";

bool TriggerExists(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  bool found = false;
  CatalogueRead(window, [&] { found = !window.OpenSQLParams(kTriggerExistsSql, {schema, name}).Eof(); });
  return found;
}

bool NamedTableExists(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  std::string code;
  CatalogueRead(window, [&] { code = window.GetTableCode(window.Module().Connection.DataSource, schema, name); });
  return !code.empty();
}

constexpr const char* kInventoryColumnsSql =
    "SELECT TRIM(COLUMN_NAME), DATA_TYPE, CHAR_MAX_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE, TRIM(NULLABLE), "
    "DEFAULT_VALUE FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE = :TABLE_CODE ORDER BY ORDINAL_POSITION WITH OPTION "
    "LOCK_MODE(NO LOCK)";
// Each thing that hangs on the table as a kind word and its names.
constexpr const char* kInventoryDependentSqls[] = {
    "SELECT 'INDEX', TRIM(INDEX_DSO_NAME) FROM RDBII_SYSTEM.RDBII_INDEX WHERE TABLE_CODE = :TABLE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)",
    "SELECT 'TRIGGER', TRIM(TRIG_SCHEMA_NAME), TRIM(TRIG_NAME) FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE "
    "EVENT_OBJ_TBL_CODE = :TABLE_CODE WITH OPTION LOCK_MODE(NO LOCK)",
    "SELECT 'VIEW', TRIM(T.SCHEMA_NAME), TRIM(T.TABLE_NAME) FROM RDBII_SYSTEM.RDBII_TABLE_USAGE U, "
    "RDBII_SYSTEM.RDBII_TABLE T WHERE U.TABLE_CODE = :TABLE_CODE AND T.TABLE_CODE = U.OBJECT_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)",
    "SELECT 'GRANT', TRIM(GRANTEE), TRIM(PRIVILEGE_TYPE), TRIM(IS_GRANTABLE) FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE "
    "TABLE_CODE = :TABLE_CODE WITH OPTION LOCK_MODE(NO LOCK)",
    "SELECT 'GRANT ROLE', TRIM(R.ROLE_NAME), TRIM(P.PRIVILEGE_TYPE) FROM RDBII_SYSTEM.RDBII_ROLE_PRIV P, "
    "RDBII_SYSTEM.RDBII_ROLE R WHERE P.OBJECT_CODE = :TABLE_CODE AND R.ROLE_CODE = P.ROLE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)",
    "SELECT 'COMMENT', M.COMMENT_TYPE, TRIM(C.COLUMN_NAME), M.COMMENT_VALUE FROM RDBII_SYSTEM.RDBII_COMMENT M LEFT "
    "OUTER JOIN RDBII_SYSTEM.RDBII_COLUMN C ON C.TABLE_CODE = M.TABLE_CODE AND C.COLUMN_CODE = M.COLUMN_CODE WHERE "
    "M.TABLE_CODE = :TABLE_CODE AND M.INDEX_DSO_CODE = 0 WITH OPTION LOCK_MODE(NO LOCK)",
};
// The fields of the current row joined, a NULL as an empty field.
std::string RowEntry(TovSQLQuery& q) {
  std::string entry;
  for (size_t i = 0; i < q.Fields().size(); ++i) {
    if (i > 0) entry += kInventoryFieldSeparator;
    if (!q.Value(i).isNull()) entry += q.AsString(i);
  }
  return entry;
}

// A name as the catalogue keeps it: a quoted one without its quotes.
std::string StoredName(const std::string& written) {
  if (written.size() < 2 || written.front() != '"' || written.back() != '"') return written;
  std::string name;
  for (size_t i = 1; i + 1 < written.size(); ++i) {
    name += written[i];
    if (written[i] == '"' && written[i + 1] == '"') ++i;
  }
  return name;
}

std::vector<std::string> ColumnNames(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  std::vector<std::string> names;
  for (const TStoredColumn& column : ReadStoredColumns(window, schema, name)) names.push_back(column.Name);
  return names;
}

// The columns of "<schema>.<name>" with their types; none when it cannot
// be read.
std::vector<TTableColumn> TypedColumns(TovConnectionWindow& window, const std::string& schema,
                                       const std::string& name) {
  std::vector<TTableColumn> columns;
  try {
    CatalogueRead(window, [&] {
      if (const std::optional<TTableHead> head = ReadTableHead(window, schema, name))
        columns = ReadTableColumns(window, head->Codes);
    });
  } catch (const std::exception&) {
    // Untyped: the values are compared as they are stored.
    columns.clear();
  }
  return columns;
}

// A column's type as a statement writes it ("VARCHAR(10)"); empty when the
// column is not among them.
std::string ColumnTypeText(const std::vector<TTableColumn>& columns, const std::string& name) {
  for (const TTableColumn& column : columns)
    if (column.Name == name) return column.Type + (column.Size.empty() ? "" : "(" + column.Size + ")");
  return {};
}

std::vector<std::string> Sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}
bool SameColumns(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  return !a.empty() && Sorted(a) == Sorted(b);
}

constexpr const char* kControlInName = "記録の名前に制御文字が含まれています。";
constexpr const char* kNotACopyName = "退避テーブルの名前がこのテーブルの退避テーブルの名前ではありません: ";
constexpr const char* kCopyOtherTable = "退避テーブルの列が再作成前の列と一致しません: ";
constexpr const char* kNotAWayBack = "記録に再作成を元に戻す文ではない文があります: ";
constexpr const char* kNotBoundToMark = "再作成の定義が、印の表、退避テーブルまたはそれを作った利用者と合いません: ";
constexpr const char* kOutsideSchema =
    "記録に、表とそのスキーマの従属オブジェクト以外に及ぶ文、またはスキーマ名のない名前があります: ";
constexpr const char* kCopyStamp = "_[0-9]{10}";
constexpr char kIdentQuote = '"';

constexpr unsigned char kDeleteChar = 0x7f;
constexpr char kStringQuote = '\'';
constexpr char kStatementEnd = ';';

bool HasControl(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    return static_cast<unsigned char>(c) < ' ' || static_cast<unsigned char>(c) == kDeleteChar;
  });
}

// Whether a statement ends and text follows it, outside quotes.
bool MoreThanOneStatement(const std::string& text) {
  char quote = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == kStringQuote || c == kIdentQuote) {
      quote = c;
    } else if (c == kStatementEnd && !Trim(text.substr(i + 1)).empty()) {
      return true;
    }
  }
  return false;
}

// The names of a dotted chain as the catalogue keeps them (a quoted part
// without its quotes, a plain one in capitals) from `at`, which it moves
// past the chain.
std::vector<std::string> NameChain(const std::string& text, size_t& at) {
  std::vector<std::string> names;
  for (;;) {
    while (at < text.size() && text[at] == ' ') ++at;
    std::string name;
    if (at < text.size() && text[at] == kIdentQuote) {
      for (++at; at < text.size(); ++at) {
        if (text[at] != kIdentQuote) {
          name += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == kIdentQuote) {
          name += kIdentQuote;
          ++at;
        } else {
          break;
        }
      }
      ++at;
    } else {
      const size_t end = text.find_first_of(" .(),;\"\t", at);
      name = UpperCase(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
      at = end == std::string::npos ? text.size() : end;
    }
    if (name.empty()) return names;
    names.push_back(name);
    // "S1 .T" names S1.T as the server reads it.
    size_t dot = at;
    while (dot < text.size() && text[dot] == ' ') ++dot;
    if (dot >= text.size() || text[dot] != '.') return names;
    at = dot + 1;
  }
}

// The text with its ASCII letters in capitals and nothing else changed:
// a keyword found in it stands at the same place in the text, whatever
// other letters are longer or shorter in capitals.
std::string KeywordCase(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

// The chain after `head` (matched without regard to case or blanks) at the
// start of `text`; none when the text does not start with it.
std::optional<std::vector<std::string>> Named(const std::string& text, const std::string& head) {
  if (KeywordCase(text.substr(0, head.size())) != head) return std::nullopt;
  size_t at = head.size();
  return NameChain(text, at);
}

// A chain naming `schema`.`name` (the schema may be left to the logon).
bool Names(const std::vector<std::string>& chain, const std::string& schema, const std::string& name) {
  return (chain.size() == 2 && chain[0] == schema && chain[1] == name) || (chain.size() == 1 && chain[0] == name);
}

// A batch as the server reads it, on one line: comments ("--" to the end
// of the line, "/* */") out, outside quotes, each line break and run of
// blanks one blank.
std::string BatchText(const std::string& batch) {
  static const QRegularExpression kBlanks(QStringLiteral("[ \t\r\n]+"));
  std::string text;
  char quote = 0;
  for (size_t i = 0; i < batch.size(); ++i) {
    const char c = batch[i];
    if (quote) {
      if (c == quote) quote = 0;
      text += c;
    } else if (c == kStringQuote || c == kIdentQuote) {
      quote = c;
      text += c;
    } else if (batch.compare(i, 2, "--") == 0) {
      i = std::min(batch.find('\n', i), batch.size()) - 1;
      text += ' ';
    } else if (batch.compare(i, 2, "/*") == 0) {
      const size_t end = batch.find("*/", i + 2);
      i = end == std::string::npos ? batch.size() : end + 1;
      text += ' ';
    } else {
      text += c;
    }
  }
  return Trim(QString::fromStdString(text).replace(kBlanks, " ").toStdString());
}

// The text with every quoted character masked: words are looked for only
// where the server reads words.
std::string Unquoted(const std::string& text) {
  std::string masked = text;
  char quote = 0;
  for (char& c : masked) {
    if (quote) {
      if (c == quote) quote = 0;
      else c = '_';
    } else if (c == kStringQuote || c == kIdentQuote) {
      quote = c;
    }
  }
  return masked;
}

// The tables and views a view's query reads: each chain after FROM or
// JOIN, and after each comma of a FROM list; a chain in parentheses is
// read, a query in them reads by its own FROM. An alias is any word or
// quoted name (a letter of any script): read too widely, a source is only
// refused, never passed over.
std::vector<std::vector<std::string>> ViewSources(const std::string& text) {
  static const QRegularExpression kSource(QStringLiteral("\\b(FROM|JOIN)\\b"),
                                          QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kOpen(QStringLiteral("^[\\s(]*"));
  static const QRegularExpression kQuery(QStringLiteral("^(SELECT|WITH|VALUES|TABLE)\\b"),
                                         QRegularExpression::CaseInsensitiveOption |
                                             QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression kAliasThenComma(
      QStringLiteral("^[\\s)]*(AS\\s+)?(\"([^\"]|\"\")*\"|[^\\s,()\"]+)?[\\s)]*,"),
      QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  const auto bytes = [](const QString& part) { return part.toStdString().size(); };
  std::vector<std::vector<std::string>> sources;
  const std::string masked = Unquoted(text);
  const QString query = QString::fromStdString(masked);
  for (QRegularExpressionMatchIterator it = kSource.globalMatch(query); it.hasNext();) {
    size_t at = bytes(query.left(it.next().capturedEnd()));
    for (;;) {
      at += bytes(kOpen.match(QString::fromStdString(masked.substr(at))).captured(0));
      if (kQuery.match(QString::fromStdString(masked.substr(at))).hasMatch()) break;
      const std::vector<std::string> chain = NameChain(text, at);
      if (chain.empty()) break;
      sources.push_back(chain);
      const QRegularExpressionMatch comma = kAliasThenComma.match(QString::fromStdString(masked.substr(at)));
      if (!comma.hasMatch()) break;
      at += bytes(comma.captured(0));
    }
  }
  return sources;
}

// The name after the first of `words` the statement holds outside quotes,
// `at` moved past it; empty when it holds none.
std::vector<std::string> ChainAfter(const std::string& head, std::initializer_list<std::string_view> words,
                                    size_t& at) {
  const std::string upper = KeywordCase(Unquoted(head));
  for (const std::string_view word : words) {
    const size_t found = upper.find(word);
    if (found == std::string::npos) continue;
    at = found + word.size();
    return NameChain(head, at);
  }
  return {};
}
std::vector<std::string> ChainAfter(const std::string& head, std::initializer_list<std::string_view> words) {
  size_t at = 0;
  return ChainAfter(head, words, at);
}

// Storage the rebuild makes: DSOs of the table or its indexes, their DSIs
// and scopes.
bool StorageStatement(const TRebuildRecord& r, const std::string& head) {
  if (Named(head, "CREATE DSI ") || Named(head, "CREATE SCOPE ")) return true;
  if (!Named(head, "CREATE DSO ")) return false;
  // The DSO of the table ("FROM <table>") or of one of its indexes
  // ("INDEX ON <table>(...)", "FROM <table>.<index>").
  const std::vector<std::string> chain = ChainAfter(head, {" FROM ", " INDEX ON "});
  return Names(std::vector<std::string>(chain.begin(), chain.begin() + std::min<size_t>(chain.size(), 2)), r.Schema,
               r.Table) ||
         (!chain.empty() && chain[0] == r.Table);
}

// Whether a statement reads rows of any table: a query anywhere in it.
bool ReadsRows(const std::string& head) {
  static const QRegularExpression kQueryWord(QStringLiteral("\\bSELECT\\b"));
  return kQueryWord.match(QString::fromStdString(KeywordCase(Unquoted(head)))).hasMatch();
}

// Whether a CREATE TABLE makes its table from a column list alone: the
// list in parentheses right after the name, and after it no parenthesis
// and no word that takes the table from another (AS, LIKE).
bool ColumnListOnly(const std::string& head) {
  static const QRegularExpression kCopyWord(QStringLiteral("\\b(AS|LIKE)\\b"));
  const std::string masked = KeywordCase(Unquoted(head));
  size_t at = masked.find(" TABLE ") + std::string(" TABLE ").size();
  NameChain(head, at);
  while (at < masked.size() && masked[at] == ' ') ++at;
  if (at >= masked.size() || masked[at] != '(') return false;
  int depth = 0;
  for (; at < masked.size(); ++at) {
    if (masked[at] == '(') ++depth;
    if (masked[at] == ')' && --depth == 0) break;
  }
  if (at >= masked.size()) return false;
  const std::string rest = masked.substr(at + 1);
  return rest.find('(') == std::string::npos && !kCopyWord.match(QString::fromStdString(rest)).hasMatch();
}

bool RecordedObject(const TRebuildRecord& r, const std::string& kind, const std::vector<std::string>& chain) {
  return std::any_of(r.Objects.begin(), r.Objects.end(), [&](const TRebuildObject& o) {
    return o.Kind == kind && chain.size() == 2 && chain[0] == o.Schema && chain[1] == o.Name;
  });
}

// The views and triggers a statement makes, as their chains.
using TChains = std::vector<std::vector<std::string>>;
std::optional<std::vector<std::string>> MadeObject(const std::string& head) {
  if (std::optional<std::vector<std::string>> view = Named(head, "CREATE VIEW ")) return view;
  return Named(head, "CREATE TRIGGER ");
}

// Whether one batch is of a kind the rebuild writes for a step of `kind`;
// a grant is on the table or on a view or trigger a step of the way back
// makes (`made`).
bool WayBackStatement(const TRebuildRecord& r, TWayBackStep::TKind kind, const std::string& head,
                      const TChains& made) {
  using TKind = TWayBackStep::TKind;
  const auto names = [&](const std::string& word) {
    const std::optional<std::vector<std::string>> chain = Named(head, word);
    return chain && Names(*chain, r.Schema, r.Table);
  };
  if (kind != TKind::Kept && MoreThanOneStatement(head)) return false;
  switch (kind) {
    case TKind::Create:
      if (ReadsRows(head)) return false;
      if (names("CREATE TABLE ") || names("CREATE GLOBAL TEMPORARY TABLE ")) return ColumnListOnly(head);
      return names("ALTER TABLE ") || StorageStatement(r, head);
    case TKind::Storage:
      return !ReadsRows(head) && (StorageStatement(r, head) || names("ALTER TABLE "));
    case TKind::Kept: {
      // A trigger's body holds statements of its own; it is made on the table.
      if (const std::optional<std::vector<std::string>> trigger = Named(head, "CREATE TRIGGER ")) {
        return RecordedObject(r, kRebuildTrigger, *trigger) && Names(ChainAfter(head, {" ON "}), r.Schema, r.Table);
      }
      if (MoreThanOneStatement(head)) return false;
      if (StorageStatement(r, head)) return true;
      if (const std::optional<std::vector<std::string>> index = Named(head, "CREATE INDEX "))
        return index->size() >= 2 && Names(std::vector<std::string>(index->begin(), index->end() - 1), r.Schema, r.Table);
      // A view of the record's own reads the table or the record's views.
      if (const std::optional<std::vector<std::string>> view = Named(head, "CREATE VIEW ")) {
        const std::vector<std::vector<std::string>> sources = ViewSources(head);
        return RecordedObject(r, kRebuildView, *view) && !sources.empty() &&
               std::all_of(sources.begin(), sources.end(), [&](const std::vector<std::string>& chain) {
                 return Names(chain, r.Schema, r.Table) || RecordedObject(r, kRebuildView, chain);
               });
      }
      if (!Named(head, "GRANT ")) return false;
      // One object, then its grantees: "ON TABLE S1.T, S1.X" grants on both.
      size_t at = 0;
      const std::vector<std::string> chain = ChainAfter(head, {" ON TABLE ", " ON TRIGGER "}, at);
      if (!KeywordCase(head.substr(std::min(at, head.size()))).starts_with(" TO ")) return false;
      return Names(chain, r.Schema, r.Table) || std::find(made.begin(), made.end(), chain) != made.end();
    }
    case TKind::Rows:  // made anew from the record's names
      return true;
    case TKind::Drop:
      return false;
  }
  return false;
}

// The names a trigger's body gives the rows it fires for ("REFERENCING
// NEW AS N OLD AS O"), in capitals.
std::vector<std::string> CorrelationNames(const std::string& head) {
  static const QRegularExpression kCorrelation(QStringLiteral("\\b(?:NEW|OLD)(?:\\s+(?:ROW|TABLE))?\\s+AS\\s+([A-Z0-9_]+)"));
  std::vector<std::string> names;
  const QString masked = QString::fromStdString(KeywordCase(Unquoted(head)));
  for (QRegularExpressionMatchIterator it = kCorrelation.globalMatch(masked); it.hasNext();)
    names.push_back(it.next().captured(1).toStdString());
  return names;
}

// Whether every object a statement of a record kept in the data source
// names is in the table's schema and written with it: such a record may
// be settled by a user whose own schema is another, where a name without
// its schema would be that user's. Views read, and triggers write, only
// what the schema holds; storage is the table's, its DSIs and scopes of
// the record's own DSOs and DSIs.
bool InTableSchema(const TRebuildRecord& r, const std::string& head, std::vector<std::string>& dsos,
                   std::vector<std::string>& dsis) {
  const auto inSchema = [&](const std::vector<std::string>& chain, size_t size) {
    return chain.size() == size && chain[0] == r.Schema;
  };
  const auto isTable = [&](const std::vector<std::string>& chain) {
    return chain.size() >= 2 && chain[0] == r.Schema && chain[1] == r.Table;
  };
  if (const std::optional<std::vector<std::string>> dso = Named(head, "CREATE DSO ")) {
    if (dso->size() != 1) return false;
    dsos.push_back(dso->front());
    return isTable(ChainAfter(head, {" FROM ", " INDEX ON "}));
  }
  if (const std::optional<std::vector<std::string>> dsi = Named(head, "CREATE DSI ")) {
    const std::vector<std::string> of = ChainAfter(head, {" DSO "});
    if (dsi->size() != 1 || of.size() != 1 || std::find(dsos.begin(), dsos.end(), of.front()) == dsos.end())
      return false;
    dsis.push_back(dsi->front());
    return true;
  }
  if (Named(head, "CREATE SCOPE ")) {
    size_t at = KeywordCase(Unquoted(head)).find(" DSI(");
    if (at == std::string::npos) return false;
    at += std::string(" DSI(").size();
    for (;;) {
      const std::vector<std::string> chain = NameChain(head, at);
      if (chain.size() != 1 || std::find(dsis.begin(), dsis.end(), chain.front()) == dsis.end()) return false;
      while (at < head.size() && head[at] == ' ') ++at;
      if (at >= head.size() || head[at] != ',') return true;
      ++at;
    }
  }
  if (const std::optional<std::vector<std::string>> table = Named(head, "CREATE TABLE ")) return isTable(*table);
  if (const std::optional<std::vector<std::string>> table = Named(head, "CREATE GLOBAL TEMPORARY TABLE "))
    return isTable(*table);
  if (const std::optional<std::vector<std::string>> table = Named(head, "ALTER TABLE ")) return isTable(*table);
  if (const std::optional<std::vector<std::string>> index = Named(head, "CREATE INDEX ")) return index->size() == 3 && isTable(*index);
  if (const std::optional<std::vector<std::string>> view = Named(head, "CREATE VIEW ")) {
    const std::vector<std::vector<std::string>> sources = ViewSources(head);
    return inSchema(*view, 2) && std::all_of(sources.begin(), sources.end(), [&](const std::vector<std::string>& chain) {
             return inSchema(chain, 2);
           });
  }
  if (const std::optional<std::vector<std::string>> trigger = Named(head, "CREATE TRIGGER ")) {
    if (!inSchema(*trigger, 2) || !isTable(ChainAfter(head, {" ON "}))) return false;
    // What its body writes or reads: each table it names in the schema,
    // each column by a row's name or such a table.
    static const QRegularExpression kObject(
        QStringLiteral("\\b(?:INTO|UPDATE|FROM|JOIN)\\s+"));
    const std::string masked = KeywordCase(Unquoted(head));
    const QString query = QString::fromStdString(masked);
    const size_t body = masked.find(" ON ");
    for (QRegularExpressionMatchIterator it = kObject.globalMatch(query); it.hasNext();) {
      size_t at = QString(query.left(it.next().capturedEnd())).toStdString().size();
      if (at < body) continue;
      if (!inSchema(NameChain(head, at), 2)) return false;
    }
    const std::vector<std::string> rows = CorrelationNames(head);
    static const QRegularExpression kDotted(QStringLiteral("(?<![A-Z0-9_\"])[A-Z_\"][A-Z0-9_\"]*\\s*\\."));
    for (QRegularExpressionMatchIterator it = kDotted.globalMatch(query); it.hasNext();) {
      const QRegularExpressionMatch match = it.next();
      size_t at = QString(query.left(match.capturedStart())).toStdString().size();
      if (at < body) continue;
      const std::vector<std::string> chain = NameChain(head, at);
      if (chain.size() >= 2 && chain[0] != r.Schema &&
          std::find(rows.begin(), rows.end(), chain[0]) == rows.end())
        return false;
    }
    return true;
  }
  if (Named(head, "GRANT ")) {
    const std::vector<std::string> chain = ChainAfter(head, {" ON TABLE ", " ON TRIGGER "});
    return inSchema(chain, 2);
  }
  if (Named(head, "COMMENT ")) return true;
  // The rows back, made here from the record's names.
  return Named(head, "INSERT INTO ").has_value();
}

// A copy is a base table: a view's comment is no mark.
constexpr const char* kMarksSql =
    "SELECT TRIM(T.TABLE_NAME), M.COMMENT_VALUE, TRIM(T.TABLE_OWNER), T.TABLE_CODE FROM RDBII_SYSTEM.RDBII_COMMENT M, "
    "RDBII_SYSTEM.RDBII_TABLE T WHERE M.COMMENT_TYPE = 'TV' AND M.COLUMN_CODE = 0 AND T.TABLE_CODE = M.TABLE_CODE AND "
    "TRIM(T.SCHEMA_NAME) = :SCHEMA AND T.TABLE_TYPE <> 'VW' WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kColumnNamesSql =
    "SELECT TRIM(COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE = :TABLE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";
// Who may alter a table whatever its grants: the schema's owner and an
// administrator.
constexpr const char* kSchemaOwnerSql =
    "SELECT SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE TRIM(SCHEMA_NAME) = :SCHEMA AND TRIM(SCHEMA_OWNER) = "
    ":OWNER WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kAdministratorSql =
    "SELECT USER_NAME FROM RDBII_SYSTEM.RDBII_USER WHERE TRIM(USER_NAME) = :USER_NAME AND (USER_KIND = 'S' OR "
    "USER_KIND = 'A') WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kAlterGrantSql =
    "SELECT GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE TABLE_CODE = :TABLE_CODE AND TRIM(GRANTEE) = :GRANTEE "
    "AND TRIM(PRIVILEGE_TYPE) = 'ALTER' WITH OPTION LOCK_MODE(NO LOCK)";
// Who else may write a table's comment: the users and roles granted ALTER on it.
constexpr const char* kAlterGranteesSql =
    "SELECT TRIM(GRANTEE) FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE TABLE_CODE = :TABLE_CODE AND "
    "TRIM(PRIVILEGE_TYPE) = 'ALTER' WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kAlterRolesSql =
    "SELECT ROLE_CODE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV WHERE OBJECT_CODE = :OBJECT_CODE AND TRIM(PRIVILEGE_TYPE) = "
    "'ALTER' WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kColumnCodesSql =
    "SELECT COLUMN_CODE FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE = :TABLE_CODE ORDER BY ORDINAL_POSITION WITH "
    "OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kStorageSql =
    "SELECT TRIM(DSO_NAME), TRIM(NAME), TYPE FROM RDBII_SYSTEM.RDBII_DSI_STATUS WHERE TRIM(SCHEMA_NAME) = :SCHEMA AND "
    "TRIM(TABLE_NAME) = :TABLE WITH OPTION LOCK_MODE(NO LOCK)";
// Every table structure of the schema that bears a name of one of the
// table's own: its DSO, its DSI and the table it is of.
constexpr const char* kSharedStorageSql =
    "SELECT TRIM(D.DSO_NAME), TRIM(D.NAME), TRIM(D.TABLE_NAME) FROM RDBII_SYSTEM.RDBII_DSI_STATUS D WHERE "
    "TRIM(D.SCHEMA_NAME) = :SCHEMA AND D.TYPE = 'T' AND (TRIM(D.DSO_NAME) IN (SELECT TRIM(O.DSO_NAME) FROM "
    "RDBII_SYSTEM.RDBII_DSI_STATUS O WHERE TRIM(O.SCHEMA_NAME) = :OWN_SCHEMA AND TRIM(O.TABLE_NAME) = :TABLE AND "
    "O.TYPE = 'T') OR TRIM(D.NAME) IN (SELECT TRIM(O.NAME) FROM RDBII_SYSTEM.RDBII_DSI_STATUS O WHERE "
    "TRIM(O.SCHEMA_NAME) = :NAME_SCHEMA AND TRIM(O.TABLE_NAME) = :NAME_TABLE AND O.TYPE = 'T')) WITH OPTION "
    "LOCK_MODE(NO LOCK)";
constexpr const char* kOwnStorageNote = " -- カタログが表のものとする格納構造だけ: ";
constexpr const char* kConstraintsSql =
    "SELECT CONSTRAINT_CODE, CONSTRAINT_TYPE FROM RDBII_SYSTEM.RDBII_CONSTRAINT WHERE TABLE_CODE = :TABLE_CODE WITH "
    "OPTION LOCK_MODE(NO LOCK)";
constexpr char kBasisFieldSeparator = '\t';
// Who may have written a copy's definitions: its owner, and no grantee.
constexpr const char* kTableOwnerSql =
    "SELECT TRIM(TABLE_OWNER) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_CODE = :TABLE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";
constexpr const char* kOtherGranteesSql =
    "SELECT GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE TABLE_CODE = :TABLE_CODE AND TRIM(GRANTEE) <> :OWNER "
    "WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kRoleGrantsSql =
    "SELECT ROLE_CODE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV WHERE OBJECT_CODE = :OBJECT_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";

// Reads inside the open transaction (a stage's, a hold's), else in a
// catalogue read of its own.
void GuardRead(TovConnectionWindow& window, const std::function<void()>& read) {
  if (window.Module().Connection.InTransaction())
    read();
  else
    CatalogueRead(window, read);
}

std::vector<std::string> GuardRows(TovConnectionWindow& window, const char* sql,
                                   const std::vector<std::string>& values) {
  std::vector<std::string> rows;
  for (TovSQLQuery& q = window.OpenSQLParams(sql, values); !q.Eof(); q.Next()) {
    std::string row;
    for (size_t i = 0; i < q.Fields().size(); ++i) {
      if (i > 0) row.push_back(kBasisFieldSeparator);
      if (!q.Value(i).isNull()) row.append(q.AsString(i));
    }
    rows.push_back(row);
  }
  return rows;
}

}  // namespace

std::optional<long long> CountTableRows(TovConnectionWindow& window, const std::string& qualified) {
  std::optional<long long> rows;
  try {
    CatalogueRead(window, [&] {
      TovSQLQuery& q = window.OpenSQL("SELECT COUNT(*) FROM " + qualified);
      if (!q.Eof()) rows = std::stoll(q.AsString(size_t{0}));
    });
  } catch (const std::exception& e) {
    // A held run's count that met another program's write is the run's
    // wait: it goes back whole and waits its turn.
    if (IsLockWait(e.what()) && TReadsInHold::Active(window.Module().Connection)) throw;
    // Not counted: the callers keep the rows where they are.
    rows.reset();
  }
  return rows;
}

std::optional<TTableInventory> ReadTableInventory(TovConnectionWindow& window, const std::string& schema,
                                                  const std::string& table) {
  const std::string code = window.GetTableCode(window.Module().Connection.DataSource, schema, table);
  if (code.empty()) return std::nullopt;
  TTableInventory inventory;
  for (TovSQLQuery& q = window.OpenSQLParams(kInventoryColumnsSql, {code}); !q.Eof(); q.Next())
    inventory.Columns.push_back(RowEntry(q));
  for (const char* sql : kInventoryDependentSqls)
    for (TovSQLQuery& q = window.OpenSQLParams(sql, {code}); !q.Eof(); q.Next())
      inventory.Dependents.push_back(RowEntry(q));
  std::sort(inventory.Dependents.begin(), inventory.Dependents.end());
  return inventory;
}

TLoadedTable ReadLoadedTable(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  TLoadedTable loaded;
  std::optional<TTableInventory> shape;
  CatalogueRead(window, [&] {
    loaded.Code = window.GetTableCode(window.Module().Connection.DataSource, schema, name);
    shape = ReadTableInventory(window, schema, name);
    loaded.Basis = ReadTableBasis(window, schema, name);
  });
  if (shape) loaded.Shape = shape->Columns;
  return loaded;
}

std::string RowDifferenceSql(const std::string& table, const std::string& copy,
                             const std::vector<std::string>& columns, const std::vector<std::string>& copyTypes) {
  std::string list, copied;
  for (size_t i = 0; i < columns.size(); ++i) {
    const std::string column = QuoteIdent(columns[i]);
    const bool cast = i < copyTypes.size() && !copyTypes[i].empty();
    list += (i > 0 ? ", " : "") + column;
    copied += (i > 0 ? ", " : "") + (cast ? "CAST(" + column + " AS " + copyTypes[i] + ")" : column);
  }
  return "SELECT SUM(CASE WHEN D > 0 THEN D ELSE 0 END), SUM(CASE WHEN D < 0 THEN 0 - D ELSE 0 END) FROM (SELECT "
         "SUM(W) AS D FROM (SELECT " + list + ", 1 AS W FROM " + table + " UNION ALL SELECT " + copied +
         ", -1 AS W FROM " + copy + ") U GROUP BY " + list + " HAVING SUM(W) <> 0) X";
}

std::optional<TRowDifference> CompareTableRows(TovConnectionWindow& window, const std::string& table,
                                               const std::string& copy, const std::vector<std::string>& columns,
                                               const std::vector<std::string>& copyTypes) {
  if (columns.empty()) return std::nullopt;
  std::optional<TRowDifference> difference;
  try {
    CatalogueRead(window, [&] {
      TovSQLQuery& q = window.OpenSQL(RowDifferenceSql(table, copy, columns, copyTypes));
      // No group left: SUM of nothing is NULL.
      const auto sum = [&](size_t i) { return q.Eof() || q.Value(i).isNull() ? 0LL : std::stoll(q.AsString(i)); };
      difference = TRowDifference{sum(0), sum(1)};
    });
  } catch (const std::exception&) {
    // Not compared: the callers drop nothing.
    difference.reset();
  }
  return difference;
}

namespace {
// The storage a table a rebuild left in `columns` should stand in, when it
// stands in none of it: the edit's in the new shape, else the old one's.
std::vector<std::string> MissingStorage(TovConnectionWindow& window, const TRebuildRecord& r,
                                        const std::vector<std::string>& columns) {
  std::vector<std::string> storage;
  if (columns == r.NewColumns && !r.NewStorage.empty()) {
    storage = r.NewStorage;
  } else {
    for (const TWayBackStep& step : r.WayBack)
      if (step.Kind == TWayBackStep::TKind::Storage) storage = step.Statements;
  }
  std::vector<std::string> names;
  for (const std::string& text : WayBackTexts({TWayBackStep::TKind::Storage, storage, {}, std::nullopt}, r.Separator))
    if (const std::optional<std::vector<std::string>> dso = Named(text, "CREATE DSO "); dso && !dso->empty())
      names.push_back(dso->back());
  if (names.empty()) return {};
  std::vector<std::string> standing;
  CatalogueRead(window, [&] {
    for (const std::string& row : GuardRows(window, kStorageSql, {r.Schema, r.Table}))
      standing.push_back(row.substr(0, row.find(kBasisFieldSeparator)));
  });
  for (const std::string& name : names)
    if (std::find(standing.begin(), standing.end(), name) != standing.end()) return {};
  return storage;
}
}  // namespace

TRebuildFinding FindRebuildState(TovConnectionWindow& window, const TRebuildRecord& r) {
  TRebuildFinding found;
  found.TableExists = NamedTableExists(window, r.Schema, r.Table);
  found.CopyExists = NamedTableExists(window, r.Schema, StoredName(r.Copy));
  const std::string table = QuoteIdent(r.Schema) + "." + QuoteIdent(r.Table);
  const std::string copy = QuoteIdent(r.Schema) + "." + r.Copy;
  if (found.TableExists) found.TableRows = CountTableRows(window, table);
  if (found.CopyExists) found.CopyRows = CountTableRows(window, copy);
  if (found.TableExists) found.TableColumns = ColumnNames(window, r.Schema, r.Table);
  if (found.CopyExists) found.CopyColumns = ColumnNames(window, r.Schema, StoredName(r.Copy));
  if (found.TableExists) {
    CatalogueRead(window, [&] {
      found.TableCode = window.GetTableCode(window.Module().Connection.DataSource, r.Schema, r.Table);
      found.Table = ReadTableInventory(window, r.Schema, r.Table);
    });
  }
  // The rows are compared only where the table holds some: an empty one
  // is told by its count. A column whose type the rebuild changed holds
  // the copy's values as its new type stores them.
  if (found.TableExists && found.CopyExists && found.TableRows && *found.TableRows > 0) {
    const std::vector<TTableColumn> tableTypes = TypedColumns(window, r.Schema, r.Table);
    const std::vector<TTableColumn> copyTypes = TypedColumns(window, r.Schema, StoredName(r.Copy));
    std::vector<std::string> common, casts;
    for (const std::string& column : found.TableColumns)
      if (std::find(found.CopyColumns.begin(), found.CopyColumns.end(), column) != found.CopyColumns.end()) {
        common.push_back(column);
        const std::string type = ColumnTypeText(tableTypes, column);
        casts.push_back(type == ColumnTypeText(copyTypes, column) ? std::string() : type);
      }
    found.Rows = CompareTableRows(window, table, copy, common, casts);
  }
  if (found.TableExists) found.StorageMissing = MissingStorage(window, r, found.TableColumns);
  const std::vector<std::string> indexes =
      found.TableExists ? ReadTableIndexNames(window, r.Schema, r.Table) : std::vector<std::string>();
  for (const TRebuildObject& o : r.Objects) {
    bool there = false;
    if (o.Kind == kRebuildIndex)
      there = std::find(indexes.begin(), indexes.end(), o.Name) != indexes.end();
    else if (o.Kind == kRebuildTrigger)
      there = TriggerExists(window, o.Schema, o.Name);
    else
      there = NamedTableExists(window, o.Schema, o.Name);
    if (!there) found.Missing.push_back(o.Schema + "." + o.Name);
  }
  return found;
}

namespace {

bool SameRows(const TRebuildFinding& f) { return f.Rows && f.Rows->OnlyInTable == 0 && f.Rows->OnlyInCopy == 0; }

// Whether what a second stage alone makes stands in a table that is no
// longer the one the rebuild started from: every row of the copy, as the
// new definition stores it, or every dependent the stage made beyond what
// the first stage left. Whatever the user did after it, such a rebuild
// finished.
bool SecondStageStands(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.TableExists || !f.Table || (!r.TableCode.empty() && f.TableCode == r.TableCode)) return false;
  if (f.Rows && f.Rows->OnlyInCopy == 0 && f.CopyRows && *f.CopyRows > 0) return true;
  if (!r.Made || !r.Left) return false;
  std::vector<std::string> made;
  for (const std::string& entry : r.Made->Dependents)
    if (!std::binary_search(r.Left->Dependents.begin(), r.Left->Dependents.end(), entry)) made.push_back(entry);
  const std::vector<std::string>& now = f.Table->Dependents;
  return !made.empty() && std::all_of(made.begin(), made.end(), [&](const std::string& entry) {
    return std::binary_search(now.begin(), now.end(), entry);
  });
}

// Against the table as the way back makes it again: the old columns, the
// old dependents, the copy's rows or none.
TTableChange ChangeFromBefore(const TRebuildRecord& r, const TRebuildFinding& f) {
  TTableChange change;
  const TTableInventory now = f.Table.value_or(TTableInventory{});
  CompareColumns(r.Before ? r.Before->Columns : r.OldColumns, r.Before.has_value(), now.Columns, change);
  const auto recorded = [&](const std::string& entry) {
    return std::any_of(r.Objects.begin(), r.Objects.end(), [&](const TRebuildObject& o) {
      const std::string name = o.Kind == kRebuildIndex ? o.Name : o.Schema + kInventoryFieldSeparator + o.Name;
      return entry == std::string(o.Kind) + kInventoryFieldSeparator + name;
    });
  };
  change.Foreign = ForeignDependents(r.Before, recorded, now.Dependents);
  if (!f.TableRows) change.Uncompared = true;
  if (f.TableRows && *f.TableRows > 0) {
    if (!f.Rows) change.Uncompared = true;
    if (f.Rows && f.Rows->OnlyInTable > 0) change.Rows = f.Rows->OnlyInTable;
    if (f.Rows && f.Rows->OnlyInCopy > 0) change.RowsGone = f.Rows->OnlyInCopy;
  }
  return change;
}

}  // namespace

TRebuildVerdict JudgeRebuild(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.CopyExists) {
    // The table the rebuild started from, under its own code: no stage
    // committed and nothing is lost, however few rows it holds.
    if (f.TableExists && !r.TableCode.empty() && f.TableCode == r.TableCode) return TRebuildVerdict::Gone;
    // Only a table in a shape the rebuild knows, holding rows, tells that
    // nothing was lost with the copy.
    const bool known = SameColumns(f.TableColumns, r.OldColumns) || SameColumns(f.TableColumns, r.NewColumns);
    return f.TableExists && known && f.TableRows && *f.TableRows > 0 ? TRebuildVerdict::Gone : TRebuildVerdict::Lost;
  }
  // Only a second stage that committed brings the rows and dependents back
  // together; a record written just before that commit is judged by them.
  // So does a way back whose copy would not drop: the table as it was
  // holds the rows again.
  const bool whole = f.TableExists && f.Missing.empty() && f.TableRows && f.CopyRows &&
                     (*f.CopyRows == 0 ? *f.TableRows == 0 : SameRows(f));
  // A way back that made everything leaves the table the user's: only the
  // copy's drop is left, whatever was written since.
  const bool committed =
      r.Stage == TRebuildStage::SecondCommitted || (r.Stage == TRebuildStage::WentBack && f.TableExists) ||
      (r.Stage == TRebuildStage::SecondCommitting && (whole || SecondStageStands(r, f))) ||
      (r.Stage == TRebuildStage::GoingBack && whole && ChangeFromBefore(r, f).None());
  if (committed) return TRebuildVerdict::Finished;
  return ChangeSinceRebuild(r, f).None() ? TRebuildVerdict::Unfinished : TRebuildVerdict::MovedOn;
}

TTableChange ChangeSinceRebuild(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.TableExists) return {};
  const TTableChange left = ChangeFromLeft(r.Left, r.NewColumns.empty() ? r.OldColumns : r.NewColumns, f.Table,
                                           f.TableRows);
  if (left.None() || r.Stage != TRebuildStage::GoingBack) return left;
  // A way back under way may have made the old table, rows and all: it is
  // judged by what the way back makes when its columns are the old ones.
  const TTableChange before = ChangeFromBefore(r, f);
  const bool oldShape = before.Added.empty() && before.Removed.empty();
  return before.None() || oldShape ? before : left;
}

std::string RecordProblem(const TRebuildRecord& r, bool kept) {
  std::vector<std::string> names{r.DataSource, r.User, r.Schema, r.Table, r.Copy, r.Saved, r.Separator};
  for (const TRebuildObject& o : r.Objects) names.insert(names.end(), {o.Kind, o.Schema, o.Name});
  names.insert(names.end(), r.OldColumns.begin(), r.OldColumns.end());
  names.insert(names.end(), r.NewColumns.begin(), r.NewColumns.end());
  names.insert(names.end(), r.Kept.begin(), r.Kept.end());
  if (std::any_of(names.begin(), names.end(), HasControl)) return kControlInName;
  // The copy is the table's name with a time after it, written as the
  // copy text writes it: quoted when the table's name must be.
  const std::string copy = StoredName(r.Copy);
  const QRegularExpression stamp(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(QString::fromStdString(r.Table)) + kCopyStamp));
  const bool written = r.Copy == copy ? QuoteIdent(copy) == copy : IsQuotedIdent(r.Copy);
  if (copy == r.Table || !stamp.match(QString::fromStdString(copy)).hasMatch() || !written)
    return kNotACopyName + r.Copy;
  TChains made;
  for (const TWayBackStep& step : r.WayBack)
    if (step.Kind == TWayBackStep::TKind::Kept)
      for (const std::string& text : WayBackTexts(step, r.Separator))
        if (const std::optional<std::vector<std::string>> object = MadeObject(text)) made.push_back(*object);
  std::vector<std::string> dsos, dsis;
  for (const TWayBackStep& step : r.WayBack)
    for (const std::string& text : WayBackTexts(step, r.Separator))
      if (!WayBackStatement(r, step.Kind, text, made) || (kept && !InTableSchema(r, text, dsos, dsis)))
        return (kept ? kOutsideSchema : kNotAWayBack) + text;
  const TWayBackStep storage{TWayBackStep::TKind::Storage, r.NewStorage, {}, std::nullopt};
  dsos.clear();
  dsis.clear();
  for (const std::string& text : WayBackTexts(storage, r.Separator))
    if (!WayBackStatement(r, storage.Kind, text, made) || (kept && !InTableSchema(r, text, dsos, dsis)))
      return (kept ? kOutsideSchema : kNotAWayBack) + text;
  return {};
}

std::string CopyProblem(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.CopyExists || r.OldColumns.empty() || SameColumns(f.CopyColumns, r.OldColumns)) return {};
  return kCopyOtherTable + r.Schema + "." + r.Copy;
}

bool GrantStatement(const std::string& text) { return Named(text, "GRANT ").has_value(); }

std::string MadeDependent(const TWayBackStep& step, const std::string& separator) {
  const std::vector<std::string> texts = WayBackTexts(step, separator);
  if (texts.empty()) return {};
  if (const std::optional<std::vector<std::string>> object = MadeObject(texts.front()); object && object->size() == 2)
    return object->front() + "." + object->back();
  // An index is named after its table: "<schema>.<table>.<index>", or
  // made as a DSO "<index> INDEX ON <schema>.<table>(...)".
  if (const std::optional<std::vector<std::string>> index = Named(texts.front(), "CREATE INDEX ");
      index && index->size() == 3)
    return index->front() + "." + index->back();
  if (const std::optional<std::vector<std::string>> dso = Named(texts.front(), "CREATE DSO "); dso && dso->size() == 1) {
    const std::vector<std::string> table = ChainAfter(texts.front(), {" INDEX ON "});
    if (table.size() == 2) return table.front() + "." + dso->front();
  }
  return {};
}

namespace {
constexpr const char* kViewSourcesSql =
    "SELECT TABLE_CODE FROM RDBII_SYSTEM.RDBII_TABLE_USAGE WHERE OBJECT_CODE = :OBJECT_CODE";
constexpr const char* kTriggerTableSql =
    "SELECT EVENT_OBJ_TBL_CODE FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_SCHEMA_NAME = :SCHEMA AND TRIG_NAME = :NAME";
}  // namespace

void TWayBackGuard::Refuse(const std::string& text) {
  refused_ = kWayBackRefused + text;
  throw EWayBackRefused(refused_);
}

void TWayBackGuard::Before(const std::string& batch) {
  const std::string text = BatchText(batch);
  if (!GrantStatement(text)) return;
  size_t at = 0;
  const std::vector<std::string> chain = ChainAfter(text, {" ON TABLE ", " ON TRIGGER "}, at);
  const auto made = [&](const std::vector<std::vector<std::string>>& chains) {
    return std::find(chains.begin(), chains.end(), chain) != chains.end();
  };
  if (!KeywordCase(text.substr(std::min(at, text.size()))).starts_with(" TO ") ||
      !(Names(chain, schema_, table_) || made(made_) || made(making_)))
    Refuse(text);
}

void TWayBackGuard::After(TovConnectionWindow& window, const std::string& batch) {
  const std::string text = BatchText(batch);
  const std::optional<std::vector<std::string>> object = MadeObject(text);
  if (!object) return;
  making_.push_back(*object);
  // Read in the step's own transaction: what the server made of the text.
  const std::string dataSource = window.Module().Connection.DataSource;
  if (!Named(text, "CREATE VIEW ")) {
    // A trigger fires on the table alone.
    const std::string table = window.GetTableCode(dataSource, schema_, table_);
    TovSQLQuery& q = window.OpenSQLParams(kTriggerTableSql, {object->front(), object->back()});
    if (object->size() != 2 || q.Eof() || q.AsString(size_t{0}) != table) Refuse(text);
    return;
  }
  const std::string code =
      object->size() == 2 ? window.GetTableCode(dataSource, (*object)[0], (*object)[1]) : std::string();
  std::vector<std::string> allowed = viewCodes_;
  allowed.insert(allowed.end(), makingCodes_.begin(), makingCodes_.end());
  allowed.push_back(window.GetTableCode(dataSource, schema_, table_));
  if (code.empty()) Refuse(text);
  std::vector<std::string> sources;
  for (TovSQLQuery& q = window.OpenSQLParams(kViewSourcesSql, {code}); !q.Eof(); q.Next())
    sources.push_back(q.AsString(size_t{0}));
  for (const std::string& source : sources)
    if (std::find(allowed.begin(), allowed.end(), source) == allowed.end()) Refuse(text);
  makingCodes_.push_back(code);
}

void TWayBackGuard::Committed() {
  made_.insert(made_.end(), making_.begin(), making_.end());
  viewCodes_.insert(viewCodes_.end(), makingCodes_.begin(), makingCodes_.end());
  RolledBack();
}

void TWayBackGuard::RolledBack() {
  making_.clear();
  makingCodes_.clear();
}

void TWayBackGuard::HoldBegins() {
  madeAtHold_ = made_.size();
  viewCodesAtHold_ = viewCodes_.size();
}

void TWayBackGuard::HoldRolledBack() {
  RolledBack();
  made_.resize(std::min(made_.size(), madeAtHold_));
  viewCodes_.resize(std::min(viewCodes_.size(), viewCodesAtHold_));
}

std::vector<std::string> WayBackTexts(const TWayBackStep& step, const std::string& separator) {
  std::vector<std::string> texts;
  for (const std::string& batch : ScriptBatches(step.Statements, separator))
    if (std::string text = BatchText(batch); !text.empty()) texts.push_back(std::move(text));
  return texts;
}

std::vector<TWayBackStep> KeptSteps(const std::vector<TWayBackStep>& steps, size_t offset,
                                    std::vector<size_t>* from, const std::function<bool(const TWayBackStep&)>& skip) {
  std::vector<std::optional<size_t>> at(steps.size());
  std::vector<bool> skipped(steps.size(), false);
  std::vector<TWayBackStep> kept;
  for (size_t i = 0; i < steps.size(); ++i) {
    if (steps[i].Kind != TWayBackStep::TKind::Kept) continue;
    const std::optional<size_t> needs = steps[i].Needs;
    if ((skip && skip(steps[i])) || (needs && *needs < i && skipped[*needs])) {
      skipped[i] = true;
      continue;
    }
    at[i] = offset + kept.size();
    if (from) from->push_back(i);
    TWayBackStep step = steps[i];
    // A step that needs the table alone finds it standing.
    step.Needs = step.Needs && *step.Needs < at.size() ? at[*step.Needs] : std::nullopt;
    kept.push_back(std::move(step));
  }
  return kept;
}

std::vector<TWayBackStep> TrustedWayBack(const TRebuildRecord& r) {
  std::vector<TWayBackStep> steps = r.WayBack;
  for (TWayBackStep& step : steps) {
    if (step.Kind == TWayBackStep::TKind::Rows)
      step.Statements = RowsBackStatement(r.Schema, r.Table, r.Copy, r.OldColumns, r.Separator);
    // A step is named by what it runs, never by the record's own words.
    const std::vector<std::string> texts = WayBackTexts(step, r.Separator);
    step.Item = texts.empty() ? std::string() : texts.front();
  }
  return steps;
}

namespace {
constexpr const char* kProcessLabel = "（プロセス ";
constexpr const char* kProcessEnd = "）";
constexpr const char* kHeldTableLabel = "テーブル: ";
constexpr const char* kHeldLineBreak = "\r\n";
constexpr const char* kReadOnlyNote = "このウィンドウではテーブルの定義を変更できません。";
constexpr const char* kNoDeleteNote = "テーブルを削除できません。";
constexpr const char* kProgramLabel = "（プログラム ";
}  // namespace

std::optional<THeldBy> HeldBy(bool busy, const TRebuildRecord& r, const std::string& line) {
  const bool lives = r.Holder && HolderLivesElsewhere(*r.Holder);
  if (!busy && !lives) return std::nullopt;
  THeldBy held{lives && r.Holder->Role == kHolderRebuild, line};
  if (!lives) return held;
  held.Line += kProcessLabel + std::to_string(r.Holder->Pid) + kProcessEnd;
  // Named as the system names it: a program of another kind is told apart.
  if (const std::string program = HolderProgram(*r.Holder); !program.empty())
    held.Line += kProgramLabel + program + kProcessEnd;
  return held;
}

namespace {
constexpr const char* kEndedNote =
    "その印のプログラムは終了しています。テーブルを変更できる利用者がテーブルを開くと、退避テーブルからデータを戻すかどうか"
    "を確認します。";

// The line said of a mark whose program has ended; empty while it may live.
std::string EndedNote(const TRebuildMark& mark) {
  return MarkProgramEnded(mark) ? kHeldLineBreak + std::string(kEndedNote) : std::string();
}

// The mark that makes "<schema>.<name>" a rebuild's copy, with the table
// it names; none when it is no copy or its mark does not count.
std::optional<std::pair<std::string, TRebuildMark>> CopyMark(TovConnectionWindow& window, const std::string& schema,
                                                             const std::string& name) {
  static const QRegularExpression kCopyName(QRegularExpression::anchoredPattern(QStringLiteral("(.+)") + kCopyStamp));
  // A copy's definitions are held as the copy is.
  const std::string copy =
      name.ends_with(kDefinitionsSuffix) ? name.substr(0, name.size() - std::strlen(kDefinitionsSuffix)) : name;
  const QRegularExpressionMatch match = kCopyName.match(QString::fromStdString(copy));
  if (!match.hasMatch()) return std::nullopt;
  const std::string table = match.captured(1).toStdString();
  for (const TRebuildMark& mark : ReadRebuildMarks(window, schema, table))
    if (mark.Copy == copy) return std::make_pair(table, mark);
  return std::nullopt;
}

// Why another program holds the table, ended by `note`; empty when none does.
std::string HeldText(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                     const std::string& own, std::vector<std::string> ownCopies, const char* note) {
  // A copy holds the rows of the table it is marked for: it is held as
  // that table is, by whichever program.
  if (const auto copy = CopyMark(window, schema, table))
    return CopyMarkText(schema, copy->first, copy->second, note) + EndedNote(copy->second);
  const std::string root = QDir::cleanPath(QString::fromStdString(WorkFolder())).toStdString();
  const std::string dataSource = UpperCase(window.Module().Connection.DataSource);
  const std::string user = UpperCase(window.Module().GetUserName());
  for (const std::string& path : FindRebuildRecords({root})) {
    const bool ownPath =
        !own.empty() && QDir::cleanPath(QString::fromStdString(path)) == QDir::cleanPath(QString::fromStdString(own));
    std::string problem;
    const std::optional<TRebuildRecord> record = ReadOwnRebuildRecord(root, path, problem);
    if (!record || UpperCase(record->DataSource) != dataSource || UpperCase(record->User) != user ||
        record->Schema != schema || record->Table != table)
      continue;
    // The copies this user's records name are this program's to settle.
    if (!record->Copy.empty()) ownCopies.push_back(record->Copy);
    if (ownPath) continue;
    bool busy = false;
    const TRebuildLock lock = LockRebuildRecord(path, busy, problem);
    const std::string line = kHeldTableLabel + schema + "." + table;
    if (const std::optional<THeldBy> held = HeldBy(busy, *record, line))
      return (held->Rebuilding ? kRebuildRunning : kRebuildAsked) + std::string(kHeldLineBreak) + held->Line +
             kHeldLineBreak + kHeldAdvice + kHeldLineBreak + note;
  }
  // A rebuild of another work folder, machine or database user is seen by
  // its mark in the data source alone.
  std::vector<TRebuildMark> marks = ReadRebuildMarks(window, schema, table);
  std::erase_if(marks, [&](const TRebuildMark& mark) {
    return std::any_of(ownCopies.begin(), ownCopies.end(),
                       [&](const std::string& copy) { return CatalogueCopyName(copy) == mark.Copy; });
  });
  const std::string text = ForeignMarkText(marks, {}, note);
  return text.empty() ? text : text + EndedNote(marks.front());
}
}  // namespace

std::string RebuildHeldElsewhere(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                                 const std::string& own, const std::vector<std::string>& ownCopies) {
  return HeldText(window, schema, table, own, ownCopies, kReadOnlyNote);
}

std::string TableDeleteHeldElsewhere(TovConnectionWindow& window, const std::string& schema, const std::string& table) {
  return HeldText(window, schema, table, {}, {}, kNoDeleteNote);
}

const char* RebuildMarksSql() { return kMarksSql; }

namespace {
// Whether `user` may alter the table of `code` (none: only what any table
// of the schema allows). Read in the open transaction.
bool MayAlter(TovConnectionWindow& window, const std::string& schema, const std::string& code,
              const std::string& user) {
  return !GuardRows(window, kSchemaOwnerSql, {schema, user}).empty() ||
         !GuardRows(window, kAdministratorSql, {user}).empty() ||
         (!code.empty() && !GuardRows(window, kAlterGrantSql, {code, user}).empty());
}

// Whether a mark can be true of "<schema>.<table>" (`code`: none when it
// is gone): on a table named as that rebuild names its copy, holding a
// column the table holds, written by a user who may alter the table. The
// catalogue keeps no writer of a comment: every user who may write it (the
// marked table's owner and each user granted ALTER on it) must be one who
// may alter the table, and no role may hold ALTER on it. Read in the open
// transaction.
bool MarkCounts(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                const std::string& code, const TRebuildMark& mark) {
  const QRegularExpression stamp(
      QRegularExpression::anchoredPattern(QRegularExpression::escape(QString::fromStdString(table)) + kCopyStamp));
  if (!stamp.match(QString::fromStdString(mark.Copy)).hasMatch()) return false;
  if (!code.empty()) {
    const std::vector<std::string> own = GuardRows(window, kColumnNamesSql, {code});
    const std::vector<std::string> copy = GuardRows(window, kColumnNamesSql, {mark.Code});
    if (std::none_of(copy.begin(), copy.end(),
                     [&](const std::string& c) { return std::find(own.begin(), own.end(), c) != own.end(); }))
      return false;
  }
  if (!MayAlter(window, schema, code, mark.Owner)) return false;
  if (!GuardRows(window, kAlterRolesSql, {mark.Code}).empty()) return false;
  const std::vector<std::string> writers = GuardRows(window, kAlterGranteesSql, {mark.Code});
  return std::all_of(writers.begin(), writers.end(),
                     [&](const std::string& writer) { return MayAlter(window, schema, code, writer); });
}
}  // namespace

bool MayAlterTable(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                   const std::string& user) {
  bool may = false;
  GuardRead(window, [&] {
    may = MayAlter(window, schema, window.GetTableCode(window.Module().Connection.DataSource, schema, table),
                   UpperCase(user));
  });
  return may;
}

std::vector<TRebuildMark> ReadRebuildMarks(TovConnectionWindow& window, const std::string& schema,
                                           const std::string& table) {
  const std::string prefix = RebuildMarkPrefix(schema, table);
  std::vector<TRebuildMark> marks;
  GuardRead(window, [&] {
    for (TovSQLQuery& q = window.OpenSQLParams(kMarksSql, {schema}); !q.Eof(); q.Next())
      if (const std::string text = q.AsString(1); text.starts_with(prefix))
        marks.push_back({q.AsString(size_t{0}), text, q.AsString(2), q.AsString(3)});
    if (marks.empty()) return;
    const std::string code = window.GetTableCode(window.Module().Connection.DataSource, schema, table);
    // Anything else is no mark of this table's rebuild, whoever wrote it.
    std::erase_if(marks, [&](const TRebuildMark& mark) { return !MarkCounts(window, schema, table, code, mark); });
  });
  return marks;
}

std::optional<TRebuildRecord> ReadRebuildDefinitions(TovConnectionWindow& window, const std::string& schema,
                                                     const std::string& table, const TRebuildMark& mark,
                                                     std::string* refused) {
  const std::string copy = QuoteIdent(mark.Copy);
  std::vector<std::string> parts;
  try {
    GuardRead(window, [&] {
      const std::string code = window.GetTableCode(window.Module().Connection.DataSource, schema,
                                                   CatalogueCopyName(DefinitionsTableName(copy)));
      if (code.empty() || GuardRows(window, kTableOwnerSql, {code}) != std::vector<std::string>{mark.Owner} ||
          !GuardRows(window, kOtherGranteesSql, {code, mark.Owner}).empty() ||
          !GuardRows(window, kRoleGrantsSql, {code}).empty())
        return;
      for (TovSQLQuery& q = window.OpenSQL(DefinitionsReadStatement(schema, copy)); !q.Eof(); q.Next())
        parts.push_back(q.AsString(size_t{0}));
    });
  } catch (const std::exception&) {
    // Unread: the settle says what it cannot make.
    return std::nullopt;
  }
  const std::optional<std::string> text = DefinitionsText(parts);
  std::optional<TRebuildRecord> record = text ? RebuildRecordFromText(*text) : std::nullopt;
  if (!record) return std::nullopt;
  // Bound to its mark: the table and copy the mark names, made by the
  // user the record names; and nothing outside the table's schema.
  std::string problem;
  if (record->Schema != schema || record->Table != table || CatalogueCopyName(record->Copy) != mark.Copy ||
      UpperCase(record->User) != mark.Owner)
    problem = kNotBoundToMark + schema + "." + mark.Copy;
  else
    problem = RecordProblem(*record, true);
  if (problem.empty()) return record;
  if (refused) *refused = problem;
  return std::nullopt;
}

std::string OwnStorageDropText(const std::string& schema, const std::string& table) {
  return "DROP DSI / DROP DSO ... CASCADE" + std::string(kOwnStorageNote) + QuoteIdent(schema) + "." + QuoteIdent(table);
}

std::optional<std::vector<std::string>> OwnStorageDrops(TovConnectionWindow& window, const std::string& schema,
                                                        const std::string& table, const std::string& separator,
                                                        std::string& problem) {
  std::vector<std::string> dsos, dsis;
  std::vector<std::string> shared;
  GuardRead(window, [&] {
    for (const std::string& row : GuardRows(window, kSharedStorageSql, {schema, schema, table, schema, table})) {
      const QStringList fields = QString::fromStdString(row).split(QChar(kBasisFieldSeparator));
      if (fields.size() != 3) continue;
      const std::string dso = fields[0].toStdString(), dsi = fields[1].toStdString();
      if (fields[2].toStdString() != table) {
        shared.push_back(dso == dsi ? dso : dso + " / " + dsi);
        continue;
      }
      if (std::find(dsis.begin(), dsis.end(), dsi) == dsis.end()) dsis.push_back(dsi);
      if (std::find(dsos.begin(), dsos.end(), dso) == dsos.end()) dsos.push_back(dso);
    }
  });
  if (!shared.empty()) {
    problem = kStorageShared;
    for (size_t i = 0; i < shared.size(); ++i) problem += (i > 0 ? ", " : "") + schema + "." + shared[i];
    return std::nullopt;
  }
  std::vector<std::string> drops;
  for (const std::string& dsi : dsis)
    drops.insert(drops.end(), {"DROP DSI " + QuoteIdent(schema) + "." + QuoteIdent(dsi) + " CASCADE", separator});
  for (const std::string& dso : dsos)
    drops.insert(drops.end(), {"DROP DSO " + QuoteIdent(schema) + "." + QuoteIdent(dso) + " CASCADE", separator});
  return drops;
}

std::optional<TTableBasis> ReadTableBasis(TovConnectionWindow& window, const std::string& schema,
                                          const std::string& table) {
  std::optional<TTableBasis> basis;
  GuardRead(window, [&] {
    const std::optional<TTableInventory> inventory = ReadTableInventory(window, schema, table);
    if (!inventory) return;
    basis.emplace();
    const std::string& database = window.Module().Connection.DataSource;
    basis->Code = window.GetTableCode(database, schema, table);
    basis->Inventory = *inventory;
    basis->ColumnCodes = GuardRows(window, kColumnCodesSql, {basis->Code});
    basis->Storage = GuardRows(window, kStorageSql, {schema, table});
    basis->Constraints = GuardRows(window, kConstraintsSql, {basis->Code});
    const std::vector<std::string> codes{window.GetDBCode(database), window.GetSchemaCode(database, schema),
                                         basis->Code};
    for (const TReferencingKey& k : ReadReferencingKeys(window, schema, table, codes))
      basis->ReferencingKeys.push_back(QuoteIdent(k.Schema) + "." + QuoteIdent(k.Table) + kBasisFieldSeparator +
                                       ForeignKeyLine(k.Key, k.Schema, QuoteIdent(k.Schema) + "."));
  });
  if (basis) {
    std::sort(basis->Storage.begin(), basis->Storage.end());
    std::sort(basis->Constraints.begin(), basis->Constraints.end());
    std::sort(basis->ReferencingKeys.begin(), basis->ReferencingKeys.end());
  }
  return basis;
}
