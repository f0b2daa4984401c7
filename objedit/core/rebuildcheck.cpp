#include "objedit/core/rebuildcheck.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/ovconnwin.h"
#include "app/core/zarur.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftablecompile.h"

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
    if (at >= text.size() || text[at] != '.') return names;
    ++at;
  }
}

// The chain after `head` (matched without regard to case or blanks) at the
// start of `text`; none when the text does not start with it.
std::optional<std::vector<std::string>> Named(const std::string& text, const std::string& head) {
  if (UpperCase(text.substr(0, head.size())) != head) return std::nullopt;
  size_t at = head.size();
  return NameChain(text, at);
}

// A chain naming `schema`.`name` (the schema may be left to the logon).
bool Names(const std::vector<std::string>& chain, const std::string& schema, const std::string& name) {
  return (chain.size() == 2 && chain[0] == schema && chain[1] == name) || (chain.size() == 1 && chain[0] == name);
}

// A batch as one line, its blanks reduced.
std::string BatchText(const std::vector<std::string>& batch) {
  static const QRegularExpression kBlanks(QStringLiteral("[ \t]+"));
  std::string text;
  for (const std::string& line : batch) {
    const std::string trimmed = Trim(line);
    if (trimmed.empty()) continue;
    if (!text.empty()) text += ' ';
    text += trimmed;
  }
  return QString::fromStdString(text).replace(kBlanks, " ").toStdString();
}

// The name after the first of `words` the statement holds; empty when it
// holds none.
std::vector<std::string> ChainAfter(const std::string& head, std::initializer_list<std::string_view> words) {
  const std::string upper = UpperCase(head);
  for (const std::string_view word : words) {
    const size_t found = upper.find(word);
    if (found == std::string::npos) continue;
    size_t at = found + word.size();
    return NameChain(head, at);
  }
  return {};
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

bool RecordedObject(const TRebuildRecord& r, const std::string& kind, const std::vector<std::string>& chain) {
  return std::any_of(r.Objects.begin(), r.Objects.end(), [&](const TRebuildObject& o) {
    return o.Kind == kind && chain.size() == 2 && chain[0] == o.Schema && chain[1] == o.Name;
  });
}

// Whether one batch is of a kind the rebuild writes for a step of `kind`.
bool WayBackStatement(const TRebuildRecord& r, TWayBackStep::TKind kind, const std::string& head) {
  using TKind = TWayBackStep::TKind;
  const auto names = [&](const std::string& word) {
    const std::optional<std::vector<std::string>> chain = Named(head, word);
    return chain && Names(*chain, r.Schema, r.Table);
  };
  if (kind != TKind::Kept && MoreThanOneStatement(head)) return false;
  switch (kind) {
    case TKind::Create:
      return names("CREATE TABLE ") || names("CREATE GLOBAL TEMPORARY TABLE ") || names("ALTER TABLE ") ||
             StorageStatement(r, head);
    case TKind::Storage:
      return StorageStatement(r, head) || names("ALTER TABLE ");
    case TKind::Kept: {
      // A trigger's body holds statements of its own; it is made on the table.
      if (const std::optional<std::vector<std::string>> trigger = Named(head, "CREATE TRIGGER ")) {
        return RecordedObject(r, kRebuildTrigger, *trigger) && Names(ChainAfter(head, {" ON "}), r.Schema, r.Table);
      }
      if (MoreThanOneStatement(head)) return false;
      if (StorageStatement(r, head)) return true;
      if (const std::optional<std::vector<std::string>> index = Named(head, "CREATE INDEX "))
        return index->size() >= 2 && Names(std::vector<std::string>(index->begin(), index->end() - 1), r.Schema, r.Table);
      if (const std::optional<std::vector<std::string>> view = Named(head, "CREATE VIEW "))
        return RecordedObject(r, kRebuildView, *view);
      if (!Named(head, "GRANT ")) return false;
      const std::vector<std::string> chain = ChainAfter(head, {" ON TABLE ", " ON TRIGGER "});
      return Names(chain, r.Schema, r.Table) || RecordedObject(r, kRebuildView, chain) ||
             RecordedObject(r, kRebuildTrigger, chain);
    }
    case TKind::Rows:  // made anew from the record's names
      return true;
    case TKind::Drop:
      return false;
  }
  return false;
}

}  // namespace

std::optional<long long> CountTableRows(TovConnectionWindow& window, const std::string& qualified) {
  std::optional<long long> rows;
  try {
    CatalogueRead(window, [&] {
      TovSQLQuery& q = window.OpenSQL("SELECT COUNT(*) FROM " + qualified);
      if (!q.Eof()) rows = std::stoll(q.AsString(size_t{0}));
    });
  } catch (const std::exception&) {
    // Not counted: the callers keep the rows where they are.
    rows.reset();
  }
  return rows;
}

TRebuildFinding FindRebuildState(TovConnectionWindow& window, const TRebuildRecord& r) {
  TRebuildFinding found;
  found.TableExists = NamedTableExists(window, r.Schema, r.Table);
  found.CopyExists = NamedTableExists(window, r.Schema, StoredName(r.Copy));
  if (found.TableExists) found.TableRows = CountTableRows(window, QuoteIdent(r.Schema) + "." + QuoteIdent(r.Table));
  if (found.CopyExists) found.CopyRows = CountTableRows(window, QuoteIdent(r.Schema) + "." + r.Copy);
  if (found.TableExists) found.TableColumns = ColumnNames(window, r.Schema, r.Table);
  if (found.CopyExists) found.CopyColumns = ColumnNames(window, r.Schema, StoredName(r.Copy));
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

TRebuildVerdict JudgeRebuild(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.CopyExists) {
    // Only a table in a shape the rebuild knows, holding rows, tells that
    // nothing was lost with the copy.
    const bool known = SameColumns(f.TableColumns, r.OldColumns) || SameColumns(f.TableColumns, r.NewColumns);
    return f.TableExists && known && f.TableRows && *f.TableRows > 0 ? TRebuildVerdict::Gone : TRebuildVerdict::Lost;
  }
  // Only a second stage that committed brings the rows and dependents back
  // together; a record written just before that commit is judged by them.
  // So does a way back whose copy would not drop: the table as it was
  // holds the rows again.
  const bool whole = f.TableExists && f.TableRows && f.CopyRows && *f.TableRows == *f.CopyRows && *f.CopyRows > 0 &&
                     f.Missing.empty();
  const bool committed = r.Stage == TRebuildStage::SecondCommitted ||
                         (r.Stage == TRebuildStage::SecondCommitting && whole) ||
                         (r.Stage == TRebuildStage::GoingBack && whole && SameColumns(f.TableColumns, r.OldColumns));
  if (committed) return TRebuildVerdict::Finished;
  const TTableChange change = ChangeSinceRebuild(r, f);
  return change.Added.empty() && change.Removed.empty() && !change.Rows ? TRebuildVerdict::Unfinished
                                                                         : TRebuildVerdict::MovedOn;
}

TTableChange ChangeSinceRebuild(const TRebuildRecord& r, const TRebuildFinding& f) {
  TTableChange change;
  if (!f.TableExists) return change;
  // A way back under way may have made the old table, rows and all.
  const bool goingBack = r.Stage == TRebuildStage::GoingBack;
  const bool old = goingBack && SameColumns(f.TableColumns, r.OldColumns);
  const std::vector<std::string>& left = old || r.NewColumns.empty() ? r.OldColumns : r.NewColumns;
  if (!left.empty()) {
    for (const std::string& column : f.TableColumns)
      if (std::find(left.begin(), left.end(), column) == left.end()) change.Added.push_back(column);
    for (const std::string& column : left)
      if (std::find(f.TableColumns.begin(), f.TableColumns.end(), column) == f.TableColumns.end())
        change.Removed.push_back(column);
  }
  const bool rowsLeft = !f.TableRows || *f.TableRows == 0 || (old && f.CopyRows && *f.TableRows == *f.CopyRows);
  if (!rowsLeft) change.Rows = f.TableRows;
  return change;
}

std::string RecordProblem(const TRebuildRecord& r) {
  std::vector<std::string> names{r.DataSource, r.User, r.Schema, r.Table, r.Copy, r.Saved, r.Separator};
  for (const TRebuildObject& o : r.Objects) names.insert(names.end(), {o.Kind, o.Schema, o.Name});
  names.insert(names.end(), r.OldColumns.begin(), r.OldColumns.end());
  names.insert(names.end(), r.NewColumns.begin(), r.NewColumns.end());
  if (std::any_of(names.begin(), names.end(), HasControl)) return kControlInName;
  // The copy is the table's name with a time after it, written as the
  // copy text writes it: quoted when the table's name must be.
  const std::string copy = StoredName(r.Copy);
  const QRegularExpression stamp(QRegularExpression::anchoredPattern(
      QRegularExpression::escape(QString::fromStdString(r.Table)) + kCopyStamp));
  const bool written = r.Copy == copy ? QuoteIdent(copy) == copy : IsQuotedIdent(r.Copy);
  if (copy == r.Table || !stamp.match(QString::fromStdString(copy)).hasMatch() || !written)
    return kNotACopyName + r.Copy;
  for (const TWayBackStep& step : r.WayBack) {
    std::vector<std::string> rest = step.Statements;
    while (std::optional<std::vector<std::string>> batch = TakeDDLBatch(rest, r.Separator)) {
      const std::string text = BatchText(*batch);
      if (!text.empty() && !WayBackStatement(r, step.Kind, text)) return kNotAWayBack + text;
    }
  }
  return {};
}

std::string CopyProblem(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.CopyExists || r.OldColumns.empty() || SameColumns(f.CopyColumns, r.OldColumns)) return {};
  return kCopyOtherTable + r.Schema + "." + r.Copy;
}

std::vector<TWayBackStep> TrustedWayBack(const TRebuildRecord& r) {
  std::vector<TWayBackStep> steps = r.WayBack;
  for (TWayBackStep& step : steps)
    if (step.Kind == TWayBackStep::TKind::Rows)
      step.Statements = RowsBackStatement(r.Schema, r.Table, r.Copy, r.OldColumns, r.Separator);
  return steps;
}
