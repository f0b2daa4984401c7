// What a rebuild's record may hold: its statements read as the server
// reads them, judged against what a rebuild of its table writes, and the
// check of a way back at the server as it runs.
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
#include "objedit/core/rebuildparts.h"
#include "objedit/core/tablechange.h"
#include "objedit/core/waitturn.h"

using rebuildparts::kCopyStamp;
using rebuildparts::StoredName;

namespace {

constexpr const char* kControlInName = "記録の名前に制御文字が含まれています。";
constexpr const char* kNotACopyName = "退避テーブルの名前がこのテーブルの退避テーブルの名前ではありません: ";
constexpr const char* kNotAWayBack = "記録に再作成を元に戻す文ではない文があります: ";
constexpr const char* kOutsideSchema =
    "記録に、表とそのスキーマの従属オブジェクト以外に及ぶ文、またはスキーマ名のない名前があります: ";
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

}  // namespace

namespace rebuildparts {

std::optional<std::vector<std::string>> Named(const std::string& text, const std::string& head) {
  if (KeywordCase(text.substr(0, head.size())) != head) return std::nullopt;
  size_t at = head.size();
  return NameChain(text, at);
}

}  // namespace rebuildparts

using rebuildparts::Named;

namespace {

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

}  // namespace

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

