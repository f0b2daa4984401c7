#include "objedit/core/ftablecompile.h"

#include <QRegularExpression>
#include <QString>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cerrno>
#include <cstring>
#include <exception>
#include <stdexcept>

#include "app/core/ovlinebreak.h"
#include "app/core/zarur.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/tablechange.h"
#include "objedit/core/rebuildguard.h"
#include "objedit/core/rebuildrecord.h"
#include "objedit/core/objeditcore.h"
#include "objedit/core/waitturn.h"
#include "platform/folders.h"

namespace {

constexpr const char* kTableHead = "CREATE TABLE ";
constexpr const char* kTemporaryHead = "CREATE GLOBAL TEMPORARY TABLE ";
constexpr const char* kDsoHead = "CREATE DSO ";
constexpr const char* kKeyLine = "    PRIMARY KEY(";
constexpr const char* kUniqueLine = "    UNIQUE(";
constexpr const char* kCopyNamePlaceholder = "%s";
constexpr const char* kIndexCommentSuffix = " の注釈";
constexpr const char* kSavedCommentPrefix = "-- ";
constexpr const char* kReasonSeparator = ": ";
constexpr const char* kSavedWayBackHead = "テーブル %s を再作成前の状態に戻す文です。";
// How long a rebuild waits for a lock file another program took in place
// of its own: such a program holds it only while it reads the record.
constexpr int kLockTries = 100;
constexpr std::chrono::milliseconds kLockRetryWait{20};
constexpr const char* kLockLost = "再作成のロックファイルが消されたか置き換えられ、取り直せませんでした: ";
constexpr const char* kLockTakenElsewhere = "別のプログラムがロックを持っています。";
constexpr const char* kUnknownFailure = "原因不明のエラーが発生しました。";
constexpr const char* kRowsAreIn = "データはテーブル %s に戻しました。";
constexpr const char* kSavedCopyNote =
    "退避テーブル %s が残っている間だけ実行し、件数を確かめてから退避テーブルを削除して下さい。";

std::string QuotedQualified(const std::string& schema, const std::string& name) {
  return QuoteIdent(schema) + "." + QuoteIdent(name);
}

// The copy as a statement names it: its name is written as the copy text
// wrote it, quotes and all.
std::string QualifiedCopy(const std::string& schema, const std::string& copyName) {
  return QuoteIdent(schema) + "." + copyName;
}

void Append(std::vector<std::string>& to, const std::vector<std::string>& lines) {
  to.insert(to.end(), lines.begin(), lines.end());
}

// A CREATE TABLE text without its "ON <space>" line: the table's own
// storage that follows places it, so the server gives it none to drop.
std::vector<std::string> PlacedByStorage(const std::vector<std::string>& create) {
  std::vector<std::string> lines;
  bool closed = false;
  for (const std::string& line : create) {
    closed = closed || line == ")";
    if (closed && line.starts_with("ON ") && !line.starts_with("ON COMMIT ")) continue;
    lines.push_back(line);
  }
  return lines;
}

// A dependent's statements end in a separator, whatever its writer left.
std::vector<std::string> EndedStatements(const std::vector<std::string>& ddl, const std::string& separator) {
  std::vector<std::string> lines = ddl;
  while (!lines.empty() && Trim(lines.back()).empty()) lines.pop_back();
  if (!lines.empty() && lines.back() != separator) lines.push_back(separator);
  return lines;
}

// Whether the re-creation leaves out the index at `i` of Indexes.
bool IndexDropped(const TTableCompile& c, size_t i) {
  return i < c.IndexNames.size() &&
         std::find(c.DroppedIndexes.begin(), c.DroppedIndexes.end(), c.IndexNames[i]) != c.DroppedIndexes.end();
}

// Each index, then each grant of the table: what it keeps through a
// re-creation, one statement group each.
std::vector<std::vector<std::string>> KeptGroups(const TTableCompile& c) {
  std::vector<std::vector<std::string>> groups;
  for (size_t i = 0; i < c.Indexes.size(); ++i)
    if (!IndexDropped(c, i)) groups.push_back(EndedStatements(c.Indexes[i], c.Separator));
  const std::vector<std::string> grants = GrantStatements(c.Grants, "TABLE", c.Schema, c.Name, c.Owner, c.Separator);
  for (size_t i = 0; i + 1 < grants.size(); i += 2) groups.push_back({grants[i], grants[i + 1]});
  return groups;
}

void AppendKept(const TTableCompile& c, std::vector<std::string>& list) {
  for (const std::vector<std::string>& group : KeptGroups(c)) Append(list, group);
}

// The dependents that could be written, each with its grants.
void AppendDependents(const TTableCompile& c, std::vector<std::string>& list) {
  for (const TTableDependent& d : c.Dependents) {
    // One that could not be written is gone, its grants with it.
    if (StatementsEmpty(d.DDL)) continue;
    Append(list, EndedStatements(d.DDL, c.Separator));
    Append(list, GrantStatements(d.Grants, d.KindWord, d.Schema, d.Name, d.Owner, c.Separator));
  }
}

std::string Substituted(std::string text, const std::string& value) {
  text.replace(text.find(kCopyNamePlaceholder), std::string(kCopyNamePlaceholder).size(), value);
  return text;
}

// A name as the catalogue keeps it: without the quotes of a quoted one.
std::string CatalogueName(const std::string& written) {
  if (written.size() < 2 || written.front() != '"' || written.back() != '"') return written;
  return QString::fromStdString(written.substr(1, written.size() - 2))
      .replace(QStringLiteral("\"\""), QStringLiteral("\""))
      .toStdString();
}

// The first line of a statement group, trimmed: how a message names it.
// An entry kept whole holds line breaks: its first line that is not blank.
std::string FirstNonBlankLine(const std::vector<std::string>& statements) {
  for (const std::string& entry : statements)
    for (size_t start = 0; start < entry.size();) {
      const size_t end = std::min(entry.find('\n', start), entry.size());
      if (const std::string line = Trim(entry.substr(start, end - start)); !line.empty()) return line;
      start = end + 1;
    }
  return {};
}

// Runs one step; an exception of any kind is its failure, its text the
// reason.
bool StepRan(const std::function<bool(std::string&)>& step, std::string& reason) {
  try {
    return step(reason);
  } catch (const std::exception& e) {
    reason = e.what();
  } catch (...) {
    reason = kUnknownFailure;
  }
  return false;
}

// Keeps a rebuild's record (none without RecordAt) as the rebuild goes,
// its lock held from before the first write: no other program takes up a
// rebuild that runs.
class TRecordKeeper {
 public:
  TRecordKeeper(const TTableCompile& c, TTableCompilePort& port) : path_(c.RecordAt), port_(port) {
    if (!path_.empty()) record_ = RebuildRecordOf(c, c.DataSource);
  }
  // A record left for the next logon names no holder: this program lives
  // on, and no other is to wait for a rebuild that has ended. Its lock is
  // let go with it.
  ~TRecordKeeper() {
    if (finished_ || !lock_.Current() || !record_.Holder) return;
    record_.Holder.reset();
    // Unwritten, the record names this program until it ends: said, unless
    // an exception is on its way out already.
    if (const int error = WriteRebuildRecord(path_, record_); error != 0 && std::uncaught_exceptions() == 0)
      port_.ShowError(kCannotKeepRecord + path_ + kLineBreak + std::strerror(error));
  }
  TRecordKeeper(const TRecordKeeper&) = delete;
  TRecordKeeper& operator=(const TRecordKeeper&) = delete;
  // The table as it was: its code and what hangs on it.
  void Begin(const std::string& code, std::optional<TTableInventory> before) {
    record_.TableCode = code;
    record_.Before = std::move(before);
  }
  // The table as the first stage leaves it, read just before its commit.
  void Leave(std::optional<TTableInventory> left) { record_.Left = std::move(left); }
  // The table as the second stage made it, read just before its commit.
  void Make(std::optional<TTableInventory> made) { record_.Made = std::move(made); }
  const std::optional<TTableInventory>& Left() const { return record_.Left; }
  // The way back's steps not made, written with the stage the record has.
  void Unmade(const std::vector<size_t>& steps, TTableCompilePort& port) {
    record_.Unmade = steps;
    MarkOrSay(record_.Stage, port);
  }
  TRebuildStage Stage() const { return record_.Stage; }
  // Raises std::runtime_error when the record cannot be written: what it
  // guards must not run then.
  void Mark(TRebuildStage stage) {
    if (path_.empty()) return;
    HoldLock();
    record_.Stage = stage;
    if (const int error = WriteRebuildRecord(path_, record_))
      throw std::runtime_error(kCannotKeepRecord + path_ + kLineBreak + std::strerror(error));
  }
  // False (the port has shown why) when the lock cannot be held.
  bool HoldLockOrSay(TTableCompilePort& port) {
    try {
      HoldLock();
      return true;
    } catch (const std::runtime_error& e) {
      port.ShowError(e.what());
      return false;
    }
  }
  // False (the port has shown why) when it could not be written.
  bool MarkOrSay(TRebuildStage stage, TTableCompilePort& port) {
    try {
      Mark(stage);
      return true;
    } catch (const std::runtime_error& e) {
      port.ShowError(e.what());
      return false;
    }
  }
  void Finish(TTableCompilePort& port) {
    if (path_.empty()) return;
    // A copy left for the user past its record is a table like any other:
    // its mark goes first, or no program could change the table again; a
    // mark that stays keeps the record for the next logon. Before its first
    // commit this rebuild made no copy: a table of that name is another
    // program's (its copy named in the same second).
    if (record_.Stage != TRebuildStage::Begun && !record_.Copy.empty() &&
        !port.TableCode(CatalogueName(record_.Copy)).empty() &&
        !port.RunStatement(RebuildMarkOffStatement(record_.Schema, record_.Copy)))
      return;
    // Its definitions go with its mark.
    if (record_.Stage != TRebuildStage::Begun && !record_.Copy.empty() &&
        !port.TableCode(CatalogueName(DefinitionsTableName(record_.Copy))).empty() &&
        !port.RunStatement(DefinitionsDropStatement(record_.Schema, record_.Copy)))
      return;
    if (const int error = RemoveRebuildRecord(path_)) {
      port.ShowError(kCannotKeepRecord + path_ + kLineBreak + std::strerror(error));
      return;
    }
    finished_ = true;
    // Only the lock file this rebuild holds is removed, never one another
    // program made in its place.
    if (lock_.Current()) RemoveRebuildLock(path_);
  }
  // Makes sure the lock is held on the file at its path before a stage or
  // a way back: one removed or replaced by a clean-up is taken again (a
  // program that took the new file for a moment, to see this one alive,
  // is waited for); raises std::runtime_error naming the lock file when
  // it cannot be.
  void HoldLock() {
    if (path_.empty() || lock_.Current()) return;
    const bool first = !lock_.Held();
    const size_t slash = path_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : path_.substr(0, slash);
    std::string problem = std::strerror(EACCES);
    bool busy = false;
    for (int tries = 0; tries < kLockTries && (tries == 0 || busy); ++tries) {
      if (tries > 0) std::this_thread::sleep_for(kLockRetryWait);
      TRebuildLock taken;
      if (platform::CreatePrivateFolder(folder)) taken = LockRebuildRecord(path_, busy, problem);
      if (taken.Held()) {
        lock_ = std::move(taken);
        break;
      }
    }
    if (!lock_.Current())
      throw std::runtime_error((first ? kCannotKeepRecord + path_ : kLockLost + RebuildLockPath(path_)) + kLineBreak +
                               (busy ? std::string(kLockTakenElsewhere) : problem));
    record_.Holder = ThisProgram(kHolderRebuild);
  }

  std::string path_;
  TRebuildRecord record_;
  TRebuildLock lock_;
  TTableCompilePort& port_;
  bool finished_ = false;
};

// The mark of this rebuild on its copy, put in the stage named.
void MarkCopy(const TTableCompile& c, TTableCompilePort& port, const char* stage) {
  if (!c.Rebuild || !c.KeepData) return;
  std::string reason;
  const std::string mark = RebuildMarkStatement(c.Schema, CopyTableName(c.CopyDDL),
                                                RebuildMarkText(c.Schema, c.Name, c.User, stage));
  if (!port.RunQuietly({mark, c.Separator}, c.Separator, reason)) throw std::runtime_error(reason + kLineBreak + mark);
}

// What the rebuild takes down, kept beside its copy in the data source for
// whichever program settles it.
void KeepDefinitions(const TTableCompile& c, TTableCompilePort& port) {
  if (!c.Rebuild || !c.KeepData) return;
  std::string reason;
  const std::vector<std::string> list = DefinitionsStatements(
      c.Schema, CopyTableName(c.CopyDDL), RebuildRecordText(RebuildRecordOf(c, c.DataSource)), c.Separator);
  if (!port.RunQuietly(list, c.Separator, reason)) throw std::runtime_error(reason + kLineBreak + list.front());
}

// Runs a list in its stages: the first (after `judge`, under the table's
// lock, for a rebuild); then, on a local connection and when there is a
// second, the base DSO read and the second after the drop of that DSO. A
// failure ends the run; each stage marks the record just before its
// commit, and the copy in the data source.
bool RunStages(const TTableCompile& c, const std::vector<std::string>& list, TTableCompilePort& port,
               TRecordKeeper& keeper, const std::function<void()>& judge) {
  TCompileStages stages = SplitCompileStages(list);
  if (c.Remote) {
    stages.First = list;
    stages.Second.reset();
  }
  const bool two = stages.Second.has_value();
  const TRebuildStage first = two ? TRebuildStage::FirstCommitting : TRebuildStage::SecondCommitting;
  if (!port.RunStage(stages.First, two, judge, [&] {
             MarkCopy(c, port, kMarkFirstStage);
             KeepDefinitions(c, port);
             if (two) keeper.Leave(port.Inventory(c.Name));
             keeper.Mark(first);
           }).Completed)
    return false;
  if (two) {
    std::string reason;
    std::optional<std::string> base;
    // A report that raises ends the rebuild as one that cannot be read.
    if (!StepRan(
            [&](std::string&) {
              base = port.ReadBaseDso();
              return base.has_value();
            },
            reason)) {
      if (!reason.empty()) port.ShowError(reason);
      return false;
    }
    if (!keeper.HoldLockOrSay(port)) return false;
    // The storage dropped is the one the catalogue records as the table's
    // own, whatever name the report gives: found again the same under the
    // stage's lock, or the stage does not run.
    std::string storageWhy;
    const std::optional<std::vector<std::string>> drops = port.OwnStorageDrops(c.Separator, storageWhy);
    if (!drops) {
      port.ShowError(storageWhy);
      return false;
    }
    std::vector<std::string> second = *drops;
    Append(second, *stages.Second);
    // The second stage drops the storage with whatever rows are in it: it
    // begins only on the table as the first stage left it, judged under
    // the table's lock in its own transaction, and commits only when the
    // table holds the copy's rows and no other.
    const std::string table = QuotedQualified(c.Schema, c.Name);
    const std::string copy = QualifiedCopy(c.Schema, CopyTableName(c.CopyDDL));
    const auto asLeft = [&] {
      std::string why;
      if (port.OwnStorageDrops(c.Separator, why) != drops) throw EStageRefused(why.empty() ? kStorageMoved : why);
      if (!c.KeepData) return;
      const std::optional<long long> rows = port.CountRows(table);
      TTableChange change = ChangeFromLeft(keeper.Left(), c.NewColumns, port.Inventory(c.Name), rows);
      // Rows another program wrote in the empty table between the stages
      // go into the copy, in this stage's transaction, and come back with
      // the copy's; anything else it did stops the stage.
      const bool written = change.Rows.has_value();
      change.Rows.reset();
      if (!change.None() || (written && c.TakeIn.empty())) throw EStageRefused(kTableFilledMeanwhile);
      std::string reason;
      if (written && !port.RunQuietly(c.TakeIn, c.Separator, reason)) throw EStageRefused(kTableFilledMeanwhile);
    };
    if (!port.RunStage(second, false, asLeft, [&] {
               if (c.KeepData && !c.Restore.empty()) {
                 const std::optional<long long> rows = port.CountRows(table);
                 const std::optional<long long> kept = port.CountRows(copy);
                 if (!rows || !kept || *rows != *kept) throw std::runtime_error(kTableFilledMeanwhile);
               }
               MarkCopy(c, port, kMarkSecondStage);
               keeper.Make(port.Inventory(c.Name));
               keeper.Mark(TRebuildStage::SecondCommitting);
             }).Completed)
      return false;
  }
  keeper.MarkOrSay(TRebuildStage::SecondCommitted, port);
  return true;
}

// Why the table under the lock is not the one the statements were built
// from; empty when it is.
std::string DefinitionChange(const TTableCompile& c, TTableCompilePort& port) {
  std::vector<std::string> lines;
  if (!c.LoadedCode.empty()) {
    const std::optional<TTableInventory> now = port.Inventory(c.Name);
    if (port.TableCode(c.Name) != c.LoadedCode || !now || now->Columns != c.LoadedShape) lines.push_back({});
  }
  if (c.Basis)
    for (const std::string& line : BasisChange(*c.Basis, port.Basis(c.Name)))
      if (std::find(lines.begin(), lines.end(), line) == lines.end()) lines.push_back(line);
  if (lines.empty()) return {};
  std::string text = Substituted(kDefinitionChanged, QuotedQualified(c.Schema, c.Name));
  for (const std::string& line : lines)
    if (!line.empty()) text += kLineBreak + line;
  return text;
}

std::string Joined(const std::string& head, const std::vector<std::string>& items) {
  std::string text = head;
  for (const std::string& item : items) text += kLineBreak + item;
  return text;
}

// The copy dropped once the table counts as many rows as it: counted and
// dropped in one transaction that holds both.
enum class TCopyDrop { Dropped, Failed /* the port has shown why */, Uncounted };

// The copy's drop with its definitions' (when they stand), each with
// `separator` after it.
std::vector<std::string> CopyDrops(TTableCompilePort& port, const std::string& schema, const std::string& copyName,
                                   const std::string& separator) {
  std::vector<std::string> list{"DROP TABLE " + QualifiedCopy(schema, copyName), separator};
  if (!port.TableCode(CatalogueName(DefinitionsTableName(copyName))).empty())
    Append(list, {DefinitionsDropStatement(schema, copyName), separator});
  return list;
}

// Inside a hold of both: the copy dropped once the table counts as many
// rows as it; Failed with the server's reason in `why`.
TCopyDrop CountedCopyDropped(const std::string& table, const std::string& schema, const std::string& copyName,
                             const std::string& separator, TTableCompilePort& port, std::optional<long long>& rows,
                             std::string& why) {
  rows = port.CountRows(table);
  const std::optional<long long> kept = port.CountRows(QualifiedCopy(schema, copyName));
  if (!rows || !kept || *rows != *kept) return TCopyDrop::Uncounted;
  return port.RunQuietly(CopyDrops(port, schema, copyName, separator), separator, why) ? TCopyDrop::Dropped
                                                                                        : TCopyDrop::Failed;
}

// A failed drop of the copy, said with its statement.
void ShowCopyNotDropped(TTableCompilePort& port, const std::string& copy, const std::string& reason) {
  port.ShowError(reason + kLineBreak + "DROP TABLE " + copy);
}

// The rows of `from` put in `into` (both written as statements write
// them) by the names of `columns`; all of them when none are known.
std::string RowsCopied(const std::string& into, const std::string& from, const std::vector<std::string>& columns) {
  if (columns.empty()) return "INSERT INTO " + into + " SELECT * FROM " + from;
  std::string list;
  for (const std::string& column : columns) list += (list.empty() ? "" : ", ") + QuoteIdent(column);
  return "INSERT INTO " + into + " (" + list + ") SELECT " + list + " FROM " + from;
}

// The tables a way back holds: the table and the copy, those that stand.
std::vector<std::string> HeldTables(const TWayBackPlan& plan, TTableCompilePort& port) {
  std::vector<std::string> tables;
  if (!port.TableCode(plan.Name).empty()) tables.push_back(QuotedQualified(plan.Schema, plan.Name));
  if (!plan.Copy.empty() && !port.TableCode(CatalogueName(plan.Copy)).empty())
    tables.push_back(QualifiedCopy(plan.Schema, plan.Copy));
  return tables;
}

}  // namespace

std::vector<std::string> GrantStatements(const std::vector<TTableGrant>& grants, const std::string& kindWord,
                                         const std::string& schema, const std::string& name,
                                         const std::string& owner, const std::string& separator) {
  std::vector<std::string> lines;
  for (const TTableGrant& g : grants) {
    if (!g.Role && g.Grantee == owner) continue;
    std::string line = "GRANT " + g.Privilege + " ON " + kindWord + " " + QuotedQualified(schema, name) + " TO " +
                       (g.Role ? "ROLE " : "") + QuoteIdent(g.Grantee);
    if (g.Grantable && !g.Role) line += " WITH GRANT OPTION";
    lines.push_back(line);
    lines.push_back(separator);
  }
  return lines;
}

std::vector<std::string> CopyTableStatements(const std::vector<std::string>& copyDDL, const std::string& schema,
                                             const std::string& table, const std::vector<std::string>& columns,
                                             const std::string& separator) {
  std::vector<std::string> lines;
  for (const std::string& line : copyDDL) {
    if (line.starts_with(kDsoHead)) break;
    if (line.starts_with(kKeyLine) || line.starts_with(kUniqueLine)) continue;
    if (line == ")" && !lines.empty() && !lines.back().empty() && lines.back().back() == ',') lines.back().pop_back();
    lines.push_back(line);
  }
  lines.push_back(RowsCopied(QualifiedCopy(schema, CopyTableName(copyDDL)), QuotedQualified(schema, table), columns));
  lines.push_back(separator);
  return lines;
}

std::string CopyTableName(const std::vector<std::string>& copyDDL) {
  for (const std::string& line : copyDDL)
    for (const std::string head : {kTemporaryHead, kTableHead}) {
      const size_t at = line.find(head);
      if (at == std::string::npos) continue;
      const std::string name = Trim(line.substr(at + head.size()));
      // The schema ends at the first dot outside quotes.
      bool quoted = false;
      for (size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '"') quoted = !quoted;
        if (name[i] == '.' && !quoted) return name.substr(i + 1);
      }
      return name;
    }
  return {};
}

namespace {
// The columns a restore pairs: each stored column with the first named
// grid row read with its name and its code, as the copy's columns
// (`sources`) and the new table's (`targets`); none when a named row read
// from the table finds no stored column so.
struct TRestorePairs {
  std::string targets, sources;
};
std::optional<TRestorePairs> RestorePairs(const std::vector<TStoredColumn>& stored,
                                          const std::vector<TEditedColumn>& edited) {
  const auto pairs = [](const TEditedColumn& row, const TStoredColumn& column) {
    return !row.Code.empty() && row.Code == column.Code && (row.Was.empty() || row.Was == column.Name) &&
           !Trim(row.Name).empty();
  };
  std::string targets, sources;
  for (const TStoredColumn& column : stored)
    for (const TEditedColumn& row : edited) {
      if (!pairs(row, column)) continue;
      targets += (targets.empty() ? "" : ", ") + QuoteIdent(Trim(row.Name));
      sources += (sources.empty() ? "" : ", ") + QuoteIdent(column.Name);
      break;
    }
  const bool unpaired = std::any_of(edited.begin(), edited.end(), [&](const TEditedColumn& row) {
    return !row.Code.empty() && !Trim(row.Name).empty() &&
           std::none_of(stored.begin(), stored.end(), [&](const TStoredColumn& column) { return pairs(row, column); });
  });
  if (targets.empty() || unpaired) return std::nullopt;
  return TRestorePairs{targets, sources};
}
}  // namespace

std::vector<std::string> RestoreStatement(const std::string& schema, const std::string& table,
                                          const std::string& copyName, const std::vector<TStoredColumn>& stored,
                                          const std::vector<TEditedColumn>& edited, const std::string& separator) {
  const std::optional<TRestorePairs> p = RestorePairs(stored, edited);
  if (!p) return {};
  return {"INSERT INTO " + QuotedQualified(schema, table), "  (" + p->targets + ")",
          "  SELECT " + p->sources + " FROM " + QualifiedCopy(schema, copyName), separator};
}

std::vector<std::string> TakeInStatement(const std::string& schema, const std::string& table,
                                         const std::string& copyName, const std::vector<TStoredColumn>& stored,
                                         const std::vector<TEditedColumn>& edited, const std::string& separator) {
  const std::optional<TRestorePairs> p = RestorePairs(stored, edited);
  if (!p) return {};
  return {"INSERT INTO " + QualifiedCopy(schema, copyName), "  (" + p->sources + ")",
          "  SELECT " + p->targets + " FROM " + QuotedQualified(schema, table), separator,
          "DELETE FROM " + QuotedQualified(schema, table), separator};
}

std::vector<std::string> UnwrittenDependents(const TTableCompile& compile) {
  std::vector<std::string> names;
  if (!compile.Rebuild) return names;
  for (const TTableDependent& d : compile.Dependents)
    if (StatementsEmpty(d.DDL)) names.push_back(d.Schema + "." + d.Name);
  for (const TIndexComment& ic : compile.IndexComments)
    names.push_back(compile.Schema + "." + ic.Index + kIndexCommentSuffix);
  return names;
}

std::vector<std::string> TableCompileStatements(const TTableCompile& c) {
  std::vector<std::string> list;
  if (!c.Rebuild) {
    Append(list, c.Statements);
    Append(list, c.PageStatements);
    return list;
  }
  if (c.KeepData) Append(list, CopyTableStatements(c.CopyDDL, c.Schema, c.Name, c.OldColumns, c.Separator));
  for (const std::string& index : c.DroppedIndexes) list.push_back(kIndexGoneNote + c.Schema + "." + index);
  BuildTableDropDDL(c.Schema, c.Name, true, c.Separator, list);
  Append(list, c.Statements);
  AppendKept(c, list);
  Append(list, c.PageStatements);
  Append(list, c.Restore);
  AppendDependents(c, list);
  return list;
}

std::vector<std::string> SavedDefinitions(const TTableCompile& c) {
  // The way back as a script: what stands in the table's place dropped,
  // the table placed by its own storage (the server then makes none that
  // a script would have to drop by a name), the rows by column names, then
  // what hangs on it.
  const std::string table = QuotedQualified(c.Schema, c.Name);
  std::vector<std::string> lines{kSavedCommentPrefix + Substituted(kSavedWayBackHead, table)};
  if (c.KeepData)
    lines.push_back(kSavedCommentPrefix + Substituted(kSavedCopyNote, QualifiedCopy(c.Schema, CopyTableName(c.CopyDDL))));
  BuildTableDropDDL(c.Schema, c.Name, true, c.Separator, lines);
  const std::vector<TWayBackStep> steps = WayBackSteps(c, false);
  const bool ownStorage = std::any_of(steps.begin(), steps.end(),
                                      [](const TWayBackStep& step) { return step.Kind == TWayBackStep::TKind::Storage; });
  for (const TWayBackStep& step : steps)
    Append(lines, EndedStatements(step.Kind == TWayBackStep::TKind::Create && ownStorage
                                      ? PlacedByStorage(step.Statements)
                                      : step.Statements,
                                  c.Separator));
  for (const TIndexComment& ic : c.IndexComments)
    lines.push_back(kSavedCommentPrefix + c.Schema + "." + ic.Index + kIndexCommentSuffix + ": " + ic.Comment);
  return lines;
}

std::vector<std::string> RowsBackStatement(const std::string& schema, const std::string& table,
                                           const std::string& copy, const std::vector<std::string>& columns,
                                           const std::string& separator) {
  return {RowsCopied(QuotedQualified(schema, table), QualifiedCopy(schema, copy), columns), separator};
}

TWayBackPlan WayBackPlan(const TTableCompile& c, bool built) {
  return {c.Schema, c.Name, c.Separator, c.KeepData ? CopyTableName(c.CopyDDL) : std::string(), c.SavedAt,
          WayBackSteps(c, built), c.RecordAt, false};
}

void AddWayBackDrop(TWayBackPlan& plan) {
  std::vector<std::string> drop;
  BuildTableDropDDL(plan.Schema, plan.Name, true, plan.Separator, drop);
  for (TWayBackStep& step : plan.Steps)
    if (step.Needs) ++*step.Needs;
  plan.Steps.insert(plan.Steps.begin(), {TWayBackStep::TKind::Drop, drop, FirstNonBlankLine(drop), std::nullopt});
}

std::vector<TWayBackStep> WayBackSteps(const TTableCompile& c, bool built) {
  using TKind = TWayBackStep::TKind;
  std::vector<TWayBackStep> steps;
  const auto add = [&](TKind kind, std::vector<std::string> statements, std::optional<size_t> needs = std::nullopt) {
    std::string item = FirstNonBlankLine(statements);
    steps.push_back({kind, std::move(statements), std::move(item), needs});
  };
  if (built) {
    std::vector<std::string> drop;
    BuildTableDropDDL(c.Schema, c.Name, true, c.Separator, drop);
    add(TKind::Drop, drop);
  }
  TCompileStages stages = SplitCompileStages(c.LoadedCreate);
  if (c.Remote) {
    stages.First = c.LoadedCreate;
    stages.Second.reset();
  }
  add(TKind::Create, stages.First);
  if (stages.Second) add(TKind::Storage, *stages.Second);
  if (c.KeepData)
    add(TKind::Rows, RowsBackStatement(c.Schema, c.Name, CopyTableName(c.CopyDDL), c.OldColumns, c.Separator));
  for (std::vector<std::string>& group : KeptGroups(c)) add(TKind::Kept, std::move(group));
  for (const TTableDependent& d : c.Dependents) {
    if (StatementsEmpty(d.DDL)) continue;
    add(TKind::Kept, EndedStatements(d.DDL, c.Separator));
    const size_t made = steps.size() - 1;
    const std::vector<std::string> grants =
        GrantStatements(d.Grants, d.KindWord, d.Schema, d.Name, d.Owner, c.Separator);
    for (size_t i = 0; i + 1 < grants.size(); i += 2) add(TKind::Kept, {grants[i], grants[i + 1]}, made);
  }
  return steps;
}

TCompileStages SplitCompileStages(const std::vector<std::string>& lines) {
  static const QRegularExpression kBlanks(QStringLiteral(" +"));
  TCompileStages stages;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string reduced = QString::fromStdString(Trim(lines[i])).replace(kBlanks, " ").toStdString();
    if (reduced.find(kDsoHead) == std::string::npos) continue;
    stages.First.assign(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(i));
    stages.Second.emplace(lines.begin() + static_cast<std::ptrdiff_t>(i), lines.end());
    return stages;
  }
  stages.First = lines;
  return stages;
}

size_t CountBatches(const std::vector<std::string>& lines, const std::string& separator) {
  std::vector<std::string> rest = lines;
  size_t count = 0;
  while (TakeDDLBatch(rest, separator)) ++count;
  return count;
}

TTableCompileOutcome RunWayBack(const TWayBackPlan& plan, TTableCompilePort& port, const TWayBackJudgement& guard,
                                const std::function<void()>& allMade, std::vector<size_t>* unmade) {
  using TKind = TWayBackStep::TKind;
  const std::string table = QuotedQualified(plan.Schema, plan.Name);
  const std::string copy = plan.Copy.empty() ? std::string() : QualifiedCopy(plan.Schema, plan.Copy);
  const size_t count = plan.Steps.size();
  std::vector<bool> made(count, false);
  std::vector<std::string> whys(count);
  // The drop and the CREATE: the table stands with both or with neither.
  size_t first = 0;
  while (first < count && (plan.Steps[first].Kind == TKind::Drop || plan.Steps[first].Kind == TKind::Create)) ++first;
  bool refused = false;
  std::string heldElsewhere;
  std::optional<size_t> failedAt;
  std::optional<long long> rows;
  std::optional<TCopyDrop> dropped;
  std::string dropWhy;
  const auto runStep = [&](const TWayBackStep& step, std::string& stepReason) {
    if (step.Kind != TKind::Storage) return port.RunQuietly(step.Statements, plan.Separator, stepReason);
    // The server's own storage goes with the rows in it: only while the
    // table is still empty. What is dropped is what the catalogue records
    // as the table's own, read in this hold, never a name another table's
    // storage may bear.
    const std::optional<long long> filled = port.CountRows(table);
    if (!filled || *filled != 0) {
      stepReason = kTableFilledMeanwhile;
      return false;
    }
    std::optional<std::vector<std::string>> list = port.OwnStorageDrops(plan.Separator, stepReason);
    if (!list) return false;
    Append(*list, step.Statements);
    return port.RunQuietly(*list, plan.Separator, stepReason);
  };
  // Steps [from, to) in the open hold: one the table cannot stand without
  // ends it rolled back; any other that fails is undone alone, named, and
  // the rest go on, but for one that met another program's lock wait,
  // which ends the hold for its run to wait its turn. The last hold drops
  // the copy once everything stands. Each run starts afresh: a run rolled
  // back for a wait left nothing made.
  const auto runSteps = [&](size_t from, size_t to, std::string& why) {
    std::fill(made.begin() + static_cast<std::ptrdiff_t>(from), made.end(), false);
    std::fill(whys.begin() + static_cast<std::ptrdiff_t>(from), whys.end(), std::string());
    failedAt.reset();
    rows.reset();
    dropped.reset();
    dropWhy.clear();
    for (size_t i = from; i < to; ++i) {
      const TWayBackStep& step = plan.Steps[i];
      // Nor the rows: a hold that would leave the table without them
      // (emptier than before it) is rolled back whole.
      if (i < first || step.Kind == TKind::Rows) {
        if (!port.RunQuietly(step.Statements, plan.Separator, why)) {
          failedAt = i;
          return false;
        }
        made[i] = true;
        continue;
      }
      // Nor a grant without its object.
      if (step.Needs && !made[*step.Needs]) continue;
      // A whole way back stands with every step or with none.
      if (plan.Whole) {
        made[i] = StepRan([&](std::string& inner) { return runStep(step, inner); }, whys[i]);
        if (!made[i]) {
          failedAt = i;
          why = whys[i];
          return false;
        }
        continue;
      }
      // Whatever a step raises is its failure: the way back goes on.
      made[i] = port.RunUndoable(
          [&](std::string& stepReason) {
            return StepRan([&](std::string& inner) { return runStep(step, inner); }, stepReason);
          },
          whys[i]);
      if (!made[i] && IsLockWait(whys[i])) {
        why = whys[i];
        return false;
      }
    }
    if (to < count || copy.empty() || std::find(made.begin() + static_cast<std::ptrdiff_t>(first), made.end(), false) !=
                                          made.end())
      return true;
    port.RunUndoable(
        [&](std::string& stepReason) {
          dropped = CountedCopyDropped(table, plan.Schema, plan.Copy, plan.Separator, port, rows, stepReason);
          return *dropped == TCopyDrop::Dropped;
        },
        dropWhy);
    if (dropped == TCopyDrop::Failed && (plan.Whole || IsLockWait(dropWhy))) {
      why = dropWhy;
      return false;
    }
    if (plan.Whole && dropped == TCopyDrop::Uncounted) {
      why = kRowsUncounted;
      return false;
    }
    return true;
  };
  // One transaction holds the table and the copy from before the judgement
  // to the last step, the copy's drop included: no other program's row is
  // dropped unjudged, and none of its writes falls between two steps.
  std::string reason;
  // Another program's write keeps the hold out: the way back waits its
  // turn, shown, rather than giving up after the server's wait.
  const bool tableMade = RunHeldInTurn(port, table, HeldTables(plan, port),
                                      [&](std::string& why) {
                                        refused = false;
                                        // Another program's rebuild of the table, seen by its
                                        // record or its mark, is never undone.
                                        heldElsewhere = port.HeldElsewhere(
                                            plan.RecordAt, plan.Copy.empty() ? std::vector<std::string>{}
                                                                             : std::vector<std::string>{plan.Copy});
                                        if (!heldElsewhere.empty() || (guard && !guard())) {
                                          refused = true;
                                          return false;
                                        }
                                        return runSteps(0, count, why);
                                      },
                                      reason);
  if (refused && !heldElsewhere.empty()) port.ShowError(heldElsewhere);
  if (refused) return TTableCompileOutcome::Refused;
  if (!tableMade && plan.Whole) {
    // Nothing of it stands: the step that failed is named with its reason.
    std::string message = kWholeNotRun;
    if (failedAt && *failedAt < count) message += kLineBreak + plan.Steps[*failedAt].Item;
    if (!reason.empty()) message += kLineBreak + reason;
    port.ShowError(message);
    return TTableCompileOutcome::Refused;
  }
  if (!tableMade) {
    std::fill(made.begin(), made.end(), false);
    dropped.reset();
  }
  bool rowsBack = plan.Copy.empty();
  std::vector<std::string> missing, madeBack, reasons;
  for (size_t i = 0; i < count; ++i) {
    const TWayBackStep& step = plan.Steps[i];
    const bool failed = failedAt == i;
    if (i < first) {
      // The drop is not named among the objects: its reason is; nor is a
      // step rolled back with the one that failed.
      if (step.Kind == TKind::Drop && failed) reasons.push_back(step.Item + kReasonSeparator + reason);
      if (step.Kind != TKind::Create) continue;
      if (tableMade) madeBack.push_back(step.Item);
      else missing.push_back(failed && !reason.empty() ? step.Item + kReasonSeparator + reason : step.Item);
      continue;
    }
    // Without the table nothing else was tried: named without a reason,
    // but for the rows, whose failure rolled the table back.
    const std::string why = tableMade ? whys[i] : failed ? reason : std::string();
    if (step.Kind == TKind::Rows) {
      rowsBack = made[i];
      // The rows are not named among the objects: their reason is.
      if (!made[i] && !why.empty()) reasons.push_back(step.Item + kReasonSeparator + why);
      continue;
    }
    (made[i] ? madeBack : missing).push_back(made[i] || why.empty() ? step.Item : step.Item + kReasonSeparator + why);
    if (!made[i] && tableMade && unmade) unmade->push_back(plan.Steps.front().Kind == TKind::Drop ? i - 1 : i);
  }
  // A hold that could not be had ran nothing: its reason is named.
  if (!tableMade && !failedAt && !reason.empty()) reasons.push_back(reason);
  bool counted = true;
  std::string kept;
  if (tableMade && rowsBack && !copy.empty()) {
    if (missing.empty()) {
      // From here no answer may undo what is written to the table: the
      // record says the way back has made everything.
      if (allMade) allMade();
      // A copy that would not drop holds rows the table has too: it is
      // named, and its record stays for the next logon.
      counted = dropped != TCopyDrop::Uncounted;
      rowsBack = counted;
      if (dropped == TCopyDrop::Failed) {
        ShowCopyNotDropped(port, copy, dropWhy);
        kept = kLineBreak + Substituted(kCopyNotDropped, copy);
      }
    } else {
      rows = port.CountRows(table);
      kept = kLineBreak + Substituted(kCopyKeptForSteps, copy);
    }
  }
  if (tableMade && rowsBack && missing.empty()) {
    std::string message = Joined(std::string(kWentBack) + kLineBreak + kMadeBack, madeBack);
    if (rows) message += kLineBreak + Substituted(kRowsBack, std::to_string(*rows));
    port.ShowInfo(message + kept);
    return TTableCompileOutcome::WentBack;
  }
  std::string message;
  if (!tableMade || !rowsBack) {
    message = kWayBackFailed;
    if (!counted) message += std::string(kLineBreak) + kRowsUncounted;
    if (!plan.Copy.empty()) message += Substituted(kRowsLeftIn, copy);
    for (const std::string& failed : reasons) message += kLineBreak + failed;
  }
  if (!missing.empty()) {
    if (!message.empty()) message += kLineBreak;
    message += Joined(kNotMadeBack, missing);
    if (!plan.SavedAt.empty()) message += kLineBreak + Substituted(kSavedIn, plan.SavedAt);
  }
  if (tableMade && rowsBack) {
    message += kLineBreak + Substituted(kRowsAreIn, table);
    if (rows) message += kLineBreak + Substituted(kRowsBack, std::to_string(*rows));
  }
  port.ShowError(message + kept);
  return tableMade && rowsBack ? TTableCompileOutcome::WentBack : TTableCompileOutcome::BackFailed;
}

TTableCompileOutcome RunTableCompile(const TTableCompile& c, const std::vector<std::string>& list,
                                     TTableCompilePort& port) {
  TRecordKeeper keeper(c, port);
  const std::string code = c.Rebuild ? port.TableCode(c.Name) : std::string();
  if (c.Rebuild && c.KeepData) keeper.Begin(code, port.Inventory(c.Name));
  if (!keeper.MarkOrSay(TRebuildStage::Begun, port)) return TTableCompileOutcome::Failed;
  // Checked again under the table's lock, after the preview, inside the
  // first stage: a program that rebuilds the table, asks about its way
  // back or marks it in the data source, or that changed anything the
  // statements were built from, stops this rebuild before it drops anything.
  std::string refusal;
  const auto judge = [&] {
    refusal = port.HeldElsewhere(c.RecordAt, c.KeepData ? std::vector<std::string>{CopyTableName(c.CopyDDL)}
                                                       : std::vector<std::string>{});
    if (refusal.empty()) refusal = DefinitionChange(c, port);
    if (!refusal.empty()) throw EStageRefused(refusal);
  };
  const bool completed = RunStages(c, list, port, keeper, c.Rebuild ? std::function<void()>(judge) : nullptr);
  if (!refusal.empty()) {
    keeper.Finish(port);
    port.ShowError(refusal);
    return TTableCompileOutcome::Outdated;
  }
  if (!c.Rebuild) {
    keeper.Finish(port);
    return completed ? TTableCompileOutcome::Compiled : TTableCompileOutcome::Failed;
  }
  if (!completed) {
    // The catalogue tells whether the table is still the one loaded: a
    // stage rolled back (a failed statement or commit) leaves it so, a
    // committed drop does not.
    const std::string now = port.TableCode(c.Name);
    if (!now.empty() && now == code) {
      // A copy made on a server that cannot roll it back is all to undo.
      if (c.KeepData && !port.TableCode(CatalogueName(CopyTableName(c.CopyDDL))).empty())
        for (const std::string& drop : CopyDrops(port, c.Schema, CopyTableName(c.CopyDDL), c.Separator))
          if (drop != c.Separator) port.RunStatement(drop);
      keeper.Finish(port);
      return TTableCompileOutcome::Failed;
    }
    // Only the holder of the lock goes back: without it another program
    // may be taking the same way back.
    if (c.KeepData && !keeper.HoldLockOrSay(port)) {
      port.ShowError(std::string(kWayBackFailed) + Substituted(kRowsLeftIn, QualifiedCopy(c.Schema, CopyTableName(c.CopyDDL))));
      return TTableCompileOutcome::BackFailed;
    }
    // What stands is dropped only while it is as the first stage left it,
    // judged inside the transaction that drops it: rows or objects another
    // session put in it stay, with the rows of before in the copy and the
    // record for the next logon.
    std::string changed;
    const TWayBackJudgement guard = [&] {
      if (now.empty() || !c.KeepData) return true;
      const TTableChange change = ChangeFromLeft(keeper.Left(), c.NewColumns, port.Inventory(c.Name),
                                                 port.CountRows(QuotedQualified(c.Schema, c.Name)));
      if (change.None()) return true;
      changed = Substituted(kTableChangedKept, QuotedQualified(c.Schema, c.Name));
      for (const std::string& line : ChangeLines(change)) changed += kLineBreak + line;
      changed += kLineBreak + Substituted(kRowsLeftIn, QualifiedCopy(c.Schema, CopyTableName(c.CopyDDL)));
      return false;
    };
    // The record of the stage before stays on disk when this one cannot be
    // written: a way back killed part-way is found by it all the same.
    const TRebuildStage before = keeper.Stage();
    // A record that could not say the way back began is not written again
    // (the user has been told why).
    bool recorded = false;
    try {
      keeper.Mark(TRebuildStage::GoingBack);
      recorded = true;
    } catch (const std::runtime_error& e) {
      port.ShowError(e.what() + std::string(kLineBreak) + kGoingBackUnrecorded);
    }
    const TWayBackPlan plan = WayBackPlan(c, !now.empty());
    std::vector<size_t> unmade;
    const TTableCompileOutcome outcome = RunWayBack(
        plan, port, guard, [&] { if (recorded) keeper.MarkOrSay(TRebuildStage::WentBack, port); }, &unmade);
    // What was not made back is named at every later question.
    if (recorded && !unmade.empty()) keeper.Unmade(unmade, port);
    if (outcome == TTableCompileOutcome::Refused) {
      // Nothing went back: the record says so again, and the user why.
      keeper.MarkOrSay(before, port);
      if (!changed.empty()) port.ShowError(changed);
      return TTableCompileOutcome::BackFailed;
    }
    // Rows left in the copy keep their record: the next logon offers them.
    if (outcome == TTableCompileOutcome::WentBack &&
        (plan.Copy.empty() || port.TableCode(CatalogueName(plan.Copy)).empty()))
      keeper.Finish(port);
    return outcome;
  }
  // The rows are in the new table only when they were brought back: the
  // second stage committed only once the table counted them all, in its
  // own transaction. What other programs wrote in the table since is
  // theirs: the copy goes under a hold of both whatever the counts now.
  if (c.KeepData && !c.Restore.empty()) {
    const std::string copy = CopyTableName(c.CopyDDL);
    std::string reason;
    // The record stays with the copy: the next logon offers to finish.
    if (!port.RunHeld({QuotedQualified(c.Schema, c.Name), QualifiedCopy(c.Schema, copy)},
                      [&](std::string& why) { return port.RunQuietly(CopyDrops(port, c.Schema, copy, c.Separator), c.Separator, why); },
                      reason)) {
      ShowCopyNotDropped(port, QualifiedCopy(c.Schema, copy), reason);
      return TTableCompileOutcome::Compiled;
    }
  }
  keeper.Finish(port);
  return TTableCompileOutcome::Compiled;
}

TRebuildRecord RebuildRecordOf(const TTableCompile& c, const std::string& dataSource) {
  TRebuildRecord r;
  r.DataSource = dataSource;
  r.User = c.User;
  r.Schema = c.Schema;
  r.Table = c.Name;
  r.Copy = CopyTableName(c.CopyDDL);
  r.OldColumns = c.OldColumns;
  r.NewColumns = c.NewColumns;
  r.Saved = c.SavedAt;
  r.Separator = c.Separator;
  r.Remote = c.Remote;
  for (size_t i = 0; i < c.IndexNames.size(); ++i)
    if (!IndexDropped(c, i)) r.Objects.push_back({kRebuildIndex, c.Schema, c.IndexNames[i]});
  for (const TTableDependent& d : c.Dependents)
    if (!StatementsEmpty(d.DDL))
      r.Objects.push_back({d.KindWord == "TRIGGER" ? kRebuildTrigger : kRebuildView, d.Schema, d.Name});
  r.WayBack = WayBackSteps(c, false);
  if (!c.Remote)
    if (const std::optional<std::vector<std::string>> storage = SplitCompileStages(c.Statements).Second)
      r.NewStorage = *storage;
  return r;
}
