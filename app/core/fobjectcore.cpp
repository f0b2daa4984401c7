/*
 * Implements the connection window's computations that need no window. The SQL routines apply
 * their transaction rule through TTransactionPort, so the same rule drives a real connection
 * (TConnectionTransactions) or any other implementation of the port. ScriptBatches cuts script
 * lines into statements with TStatementSplitter. The catalogue level and the user-name case are
 * decided through a TRowExists callback that runs each probe query. The report readers pick names
 * out of rdbprt and rdbinf output by fixed labels and line offsets. No state is kept between
 * calls.
 */
#include "app/core/fobjectcore.h"

#include <QString>

#include <algorithm>

#include "app/core/ovlinebreak.h"
#include "app/core/ovsqlstate.h"
#include "app/core/zarur.h"

namespace {

// Bound to CHOOSE_TID_UNION; when this parameter is missing, ProbeCatalogLevel brings a level of
// 11 back down to 10.
constexpr char kParameterProbe[] =
    "SELECT 1 FROM RDBII_SYSTEM.RDBII_SYS_PRM WHERE PARAMETER_NAME = :PARAMETER_NAME";
constexpr char kLevel10Table[] = "RDBII_TABLE_EX";
constexpr char kLevel11Table[] = "RDBII_LOGMNG";
constexpr char kLevel11Parameter[] = "CHOOSE_TID_UNION";
constexpr int kLevel10 = 10;
constexpr int kLevel11 = 11;

constexpr char kUserQuery[] = "SELECT TRIM(USER_NAME) FROM RDBII_SYSTEM.USERS WHERE TRIM(USER_NAME) = :USER_ID";

// A caption of up to 12 display columns is kept as it is. A wider one is cut to 10 columns and
// gets the ellipsis: "scott@PRODDB01" is 14 columns wide, so it becomes "scott@PROD" followed by
// "…".
constexpr int kTaskCaptionMax = 12;
constexpr int kTaskCaptionCut = 10;
constexpr char kEllipsis[] = "…";

constexpr char kDsiListLabel[] = "DSI information";
constexpr char kFirstDsiBlock[] = "No. 1";
constexpr char kRdbinfDsiLabel[] = "DSI       :";
constexpr char kDataAllocation[] = "DATA";
// The rdbinf line three below a DSI line names its allocation.
constexpr size_t kAllocationOffset = 3;
// In the DSI list the item lines start two below the title, and the list
// goes on while the line one further down is not the first DSI block.
constexpr size_t kDsiItemOffset = 2;
constexpr size_t kDsiLookAhead = 3;

// Swallows what the transaction operations raise.
template <class F>
void Quietly(F&& step) {
  // catch (...) also swallows exceptions that do not derive from std::exception.
  try {
    step();
  } catch (...) {
  }
}

// Used after a commit or rollback, because the port may or may not leave a transaction open
// afterwards; a second BeginTrans is never issued while one is open.
void BeginIfNone(TTransactionPort& tx) {
  if (!tx.InTransaction()) tx.BeginTrans();
}

// Goes through QString so that case folding also covers non-ASCII letters.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) < 0;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

void ExecWithTransactionRule(TTransactionPort& tx, bool autoCommit, const std::string& sql,
                             const std::function<void(const std::string&)>& execute) {
  const bool commit = sql == kCommitText;
  const bool rollback = sql == kRollbackText;
  // With no transaction open, this branch only begins one. A "COMMIT" or "ROLLBACK" typed at that
  // point therefore begins a transaction and returns, without committing or rolling back anything.
  if (!tx.InTransaction()) {
    tx.BeginTrans();
  } else if (commit || autoCommit) {
    Quietly([&] {
      tx.CommitTrans();
      BeginIfNone(tx);
    });
  } else if (rollback) {
    Quietly([&] {
      tx.RollbackTrans();
      BeginIfNone(tx);
    });
  }
  // The two control texts are never passed to execute.
  if (commit || rollback) return;
  execute(sql);
  // If execute left no transaction open, there is nothing to commit and no new transaction is
  // begun.
  if (!tx.InTransaction() || !autoCommit) return;
  // The statement is done only once committed: a failing commit is its
  // failure.
  tx.CommitTrans();
  // Only the re-begin is swallowed; the commit above is outside Quietly, so its failure reaches
  // the caller.
  Quietly([&] { BeginIfNone(tx); });
}

void ExecCommitted(TTransactionPort& tx, bool autoCommit, const std::function<void()>& execute) {
  // Committing first keeps work that an earlier routine left open from being rolled back together
  // with this statement.
  if (autoCommit && tx.InTransaction()) tx.CommitTrans();
  BeginIfNone(tx);
  try {
    execute();
  } catch (const std::exception& e) {
    // Without AutoCommit, the failure propagates with the transaction still open, for the user to
    // decide.
    if (!autoCommit) throw;
    // Nothing of the statement stays open; a rollback that fails too is
    // named after the statement's own failure.
    try {
      if (tx.InTransaction()) tx.RollbackTrans();
    } catch (const std::exception& rollback) {
      // Catches only std::exception. The message is the statement's error, a line break, then the
      // rollback's error, raised as an EDatabaseError in place of the original exception.
      throw EDatabaseError(std::string(e.what()) + kLineBreak + rollback.what());
    }
    // A plain throw rethrows the original exception object, keeping its type.
    throw;
  }
  if (autoCommit) tx.CommitTrans();
}

// Without AutoCommit nothing is done, even when no transaction is open.
void BeginQueryTransaction(TTransactionPort& tx, bool autoCommit) {
  if (!autoCommit) return;
  if (tx.InTransaction()) tx.CommitTrans();
  tx.BeginTrans();
}

std::vector<std::string> ScriptBatches(const std::vector<std::string>& lines, const std::string& separator) {
  std::vector<std::string> batches;
  std::string batch;
  auto flush = [&] {
    // A batch that trims to nothing is dropped. With separator "/", the lines {"SELECT 1", "/",
    // "", "/"} give the single batch "SELECT 1" followed by a line break.
    if (!Trim(batch).empty()) batches.push_back(batch);
    batch.clear();
  };
  // Cut as the SQL window cuts a script: a separator line inside a literal,
  // a quoted name or a comment, or inside an entry held whole, is text.
  TStatementSplitter splitter(separator);
  for (const std::string& line : lines) {
    if (splitter.EndsEntry(line)) {
      flush();
    } else {
      batch += line + kLineBreak;
    }
  }
  // The final flush keeps a last statement that has no separator line after it.
  flush();
  return batches;
}

// Starts at 9/9. RDBII_TABLE_EX raises both values to 10. If RDBII_LOGMNG is also present, only
// CatalogLevel goes to 11. ServerVersion therefore stays 10 even when a missing parameter sets
// LevelReduced. Without RDBII_TABLE_EX, the other probes are never run.
TCatalogLevel ProbeCatalogLevel(const TRowExists& rowExists) {
  TCatalogLevel level;
  if (rowExists(kDictionaryTableProbe, {kLevel10Table})) level = {kLevel10, kLevel10, false};
  if (level.CatalogLevel == kLevel10 && rowExists(kDictionaryTableProbe, {kLevel11Table})) {
    level.CatalogLevel = kLevel11;
    level.LevelReduced = false;
  }
  if (level.CatalogLevel == kLevel11 && !rowExists(kParameterProbe, {kLevel11Parameter})) {
    level.CatalogLevel = kLevel10;
    level.LevelReduced = true;
  }
  return level;
}

// At most two probes. Typed "scott": returns "scott" if that user exists, otherwise "SCOTT" if
// that user exists, otherwise "scott".
std::string CatalogUserName(const TRowExists& rowExists, const std::string& typed) {
  if (rowExists(kUserQuery, {typed})) return typed;
  const std::string upper = UpperCase(typed);
  return rowExists(kUserQuery, {upper}) ? upper : typed;
}

std::string TaskButtonCaption(const std::string& user, const std::string& dataSource) {
  std::string caption = user + "@" + dataSource;
  // Blanks are removed before the width is measured, so they never count toward the limit.
  std::erase(caption, ' ');
  if (DisplayWidth(caption) <= kTaskCaptionMax) return caption;
  return CutToWidth(caption, kTaskCaptionCut) + kEllipsis;
}

std::optional<std::string> BaseDsoName(const std::vector<std::string>& lines) {
  const std::string label = kBaseDsoLabel;
  for (const std::string& line : lines) {
    const std::string trimmed = Trim(line);
    // The first line that starts with the label wins; the label includes its trailing blank, and
    // the remainder is trimmed.
    if (trimmed.starts_with(label)) return Trim(trimmed.substr(label.size()));
  }
  return std::nullopt;
}

std::vector<std::string> TableDsiNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  auto title = std::find_if(lines.begin(), lines.end(),
                            [](const std::string& line) { return Trim(line).starts_with(kDsiListLabel); });
  if (title == lines.end()) return names;
  // The bound j + 3 < size covers both the read at j + 2 and the look-ahead at j + 3, so no index
  // goes past the end.
  for (size_t j = static_cast<size_t>(title - lines.begin());
       j + kDsiLookAhead < lines.size() && !Trim(lines[j + kDsiLookAhead]).starts_with(kFirstDsiBlock); ++j) {
    const std::string item = Trim(lines[j + kDsiItemOffset]);
    const size_t blank = item.find(' ');
    // The name is what follows the first blank of the trimmed item line; an item line with no
    // blank adds nothing.
    if (blank != std::string::npos) names.push_back(Trim(item.substr(blank)));
  }
  return names;
}

void AddDataDsiNames(const std::vector<std::string>& lines, std::vector<std::string>& names) {
  // Appends without clearing names, so repeated reports can add duplicates. The name is the text
  // after the first ':', which the label itself guarantees is present.
  for (size_t i = 0; i + kAllocationOffset < lines.size(); ++i) {
    const std::string trimmed = Trim(lines[i]);
    if (!trimmed.starts_with(kRdbinfDsiLabel) || !Trim(lines[i + kAllocationOffset]).starts_with(kDataAllocation))
      continue;
    names.push_back(Trim(trimmed.substr(trimmed.find(':') + 1)));
  }
}

// The stable sort works on a copy. Among lines that are equal ignoring case, the earliest input
// line comes first and is the one kept: {"b", "B", "a"} becomes {"a", "b"}.
void SortUnique(std::vector<std::string>& lines) {
  std::vector<std::string> sorted = lines;
  std::stable_sort(sorted.begin(), sorted.end(), LessIgnoringCase);
  lines.clear();
  // Lines equal ignoring case are neighbours once sorted; the first stays.
  for (const std::string& line : sorted)
    if (lines.empty() || !EqualIgnoringCase(lines.back(), line)) lines.push_back(line);
}
