#include "objedit/ftablerecover.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>

#include "app/core/fobjddlcore.h"
#include "app/core/fobjectcore.h"
#include "app/core/ovkinds.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/ftableddl.h"
#include "objedit/core/ftriggercore.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/core/rebuildrecord.h"
#include "objedit/ftablecompile.h"

namespace {

constexpr const char* kRecoverLineBreak = "\r\n";
constexpr const char* kUnfinishedRebuild = "次のテーブルの再作成が完了していません。";
constexpr const char* kTableLabel = "テーブル: ";
constexpr const char* kCopyLabel = "退避テーブル: ";
constexpr const char* kRowsSuffix = " 件";
constexpr const char* kNoTable = "（ありません）";
constexpr const char* kMissingLabel = "ないオブジェクト: ";
constexpr const char* kGrantsLabel = "なくなった権限: ";
constexpr const char* kSavedLabel = "定義の保存先: ";
constexpr const char* kEmptyUntilAnswered =
    "答えるまでテーブルは空のままです。その間に別のプログラムが入れたデータは削除せず、どうするかをもう一度確認します。";
constexpr const char* kKeptLabel = "残したテーブル: ";
constexpr const char* kKeptStillThere = "次のテーブルは、再作成の記録を終えた後も残っています: ";
constexpr const char* kChangedWhileAsked =
    "テーブルは確認の後に変更されていたため、何も削除していません。次の接続時にもう一度確認します。";
constexpr const char* kUndoYes =
    "はい: テーブルを削除して再作成前の定義で作り直し、退避テーブルのデータ、オブジェクトと権限を戻してから退避テーブルを"
    "削除します。";
constexpr const char* kLaterNo = "いいえ: 何もしません。次の接続時とテーブルを開く時にもう一度確認します。";
constexpr const char* kDropsLabel = "実行する削除文:";
constexpr const char* kStatementsLabel = "実行するその他の文:";
constexpr const char* kUndoQuestion = "再作成を元に戻しますか？（いいえ: 後で行います）";
constexpr const char* kRebuildDone = "テーブルの再作成は完了していました。";
// A way back that ended but for its copy's drop: the table is as it was.
constexpr const char* kWayBackDone = "テーブルは再作成前の状態に戻っていました。";
constexpr const char* kDropCopyQuestion = "退避テーブルを削除しますか？";
constexpr const char* kCopyDropped = "退避テーブルを削除しました。";
constexpr const char* kRebuildLost = "テーブルも退避テーブルも見つかりません。";
constexpr const char* kCopyGone =
    "退避テーブルが見つかりません。テーブルは再作成前の状態ではなく、データがないか列が異なります。";
constexpr const char* kMovedOn = "次のテーブルは、再作成が途中で止まった後に変更されています。";
constexpr const char* kKeepBothNo =
    "いいえ: 何も削除しません。今のテーブルをそのまま残し、再作成前のデータは退避テーブルにだけ残します。次のものは作り直し"
    "ません。退避テーブルは、削除するまで接続のたびに確認します。";
constexpr const char* kLostByKeeping = "作り直さないもの: ";
constexpr const char* kRemakeYes =
    "はい: テーブルを再作成前の定義で作り直し、退避テーブルのデータ、オブジェクトと権限を戻してから退避テーブルを削除します。";
constexpr const char* kKeepWorkYes = "はい: 今のテーブルの列とデータを ";
constexpr const char* kKeepWorkNoEnd =
    " として残し、テーブルを再作成前の定義で作り直して退避テーブルのデータ、オブジェクトと権限を戻します。";
constexpr const char* kGoesWithTable = "テーブルと共に削除されるもの: ";
constexpr const char* kMergeYes =
    "はい: 今のテーブルのデータを両方にある列で退避テーブルに入れ、テーブルを再作成前の定義で作り直して退避テーブルのデータ、"
    "オブジェクトと権限を戻します。";
constexpr const char* kNotMerged = "今のテーブルのデータを退避テーブルに入れられなかったため、何も削除していません。";
constexpr const char* kLaterCancel = "キャンセル: 何もしません。次の接続時とテーブルを開く時にもう一度確認します。";
constexpr const char* kKeptMark = "_KEPT_";
constexpr const char* kNotKept = "今のテーブルを残せなかったため、何も削除していません。";
constexpr const char* kDefinitionsGone =
    "再作成の定義が削除されているため、別のプログラムはこの再作成を定義から作り直せません: ";
constexpr const char* kKept =
    "テーブルと退避テーブルをそのまま残しました。退避テーブルは、削除するまで接続のたびに確認します。";
constexpr const char* kSetAside = "次の再作成の記録は、利用者のものでないか orv の記録ではないため、実行せずに名前を変えました。";
constexpr const char* kNotSetAside = "（名前を変えられませんでした）";
constexpr const char* kRenamedTo = " → ";
constexpr const char* kUnmadeLabel = "作り直せなかったもの: ";
constexpr const char* kMakeUnmadeAfter =
    "退避テーブルを削除した後、作り直せなかったものを記録から作り直すかどうかを確認します。";
constexpr const char* kDependentsMissing =
    "次のテーブルは再作成の後に戻されましたが、再作成で作り直すはずだったものがありません。それを知っているのはこの再作成の記録"
    "だけです。";
constexpr const char* kMakeAgainYes = "はい: 記録から格納構造、インデックス、ビュー、トリガ、権限と注釈を作り直します。";
constexpr const char* kStorageMissingLabel = "ない格納構造: ";
constexpr const char* kTriggersAround =
    "格納構造を作り直す間、データを退避して戻す時に動かないよう、次のトリガを削除し、同じ定義と権限で作り直します: ";
constexpr const char* kTriggersChanged = "テーブルのトリガが確認の後に変わったため、格納構造を作り直しませんでした。";
constexpr const char* kTriggerUnwritten = "テーブルのトリガの定義を読めないため、格納構造を作り直しませんでした: ";
constexpr const char* kEndLosingNo = "いいえ: 作り直さずに再作成の記録を終えます。ないものはこれ以降確認しません。";
constexpr const char* kMadeAgain = "再作成の記録からないものを作り直し、記録を終えました。";
constexpr const char* kNotMadeAgain = "再作成の記録から作り直せなかったものがあるため、記録を残しました。";
constexpr int kUndoFlags = MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2;
constexpr const char kListSeparator[] = ", ";

struct TFound {
  std::string Path;
  TRebuildRecord Record;
  TRebuildFinding State;
  TRebuildLock Lock;
  // The definitions kept beside the copy were dropped by a user: no other
  // program can settle the rebuild from them.
  bool DefinitionsGone = false;
};

// The records whose running rebuild this program has named already.
std::set<std::string>& ToldRunning() {
  static std::set<std::string> told;
  return told;
}

std::string Qualified(const TRebuildRecord& r, const std::string& name) { return r.Schema + "." + name; }

std::string CopyStatementName(const TRebuildRecord& r) { return QuoteIdent(r.Schema) + "." + r.Copy; }

std::string Rows(const std::optional<long long>& rows) {
  return rows ? std::to_string(*rows) + kRowsSuffix : std::string("?");
}

std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : kListSeparator) + item;
  return text;
}

std::vector<std::string> KeptNames(const TRebuildRecord& r) {
  std::vector<std::string> names;
  for (const std::string& kept : r.Kept) names.push_back(Qualified(r, kept));
  return names;
}

// The steps a way back could not make, each named by what it runs.
std::vector<std::string> UnmadeItems(const TRebuildRecord& r) {
  const std::vector<TWayBackStep> steps = TrustedWayBack(r);
  std::vector<std::string> items;
  for (const size_t step : r.Unmade)
    if (step < steps.size()) items.push_back(steps[step].Item);
  return items;
}

// How one rebuild stands, as its lines of a message.
std::string Described(const TFound& f) {
  const TRebuildRecord& r = f.Record;
  std::string text = kTableLabel + Qualified(r, r.Table) + " " +
                     (f.State.TableExists ? Rows(f.State.TableRows) : std::string(kNoTable));
  text += kRecoverLineBreak + std::string(kCopyLabel) + Qualified(r, r.Copy) + " " +
          (f.State.CopyExists ? Rows(f.State.CopyRows) : std::string(kNoTable));
  if (!f.State.Missing.empty()) text += kRecoverLineBreak + std::string(kMissingLabel) + Listed(f.State.Missing);
  if (const std::vector<std::string> storage =
          WayBackTexts({TWayBackStep::TKind::Storage, f.State.StorageMissing, {}, std::nullopt}, r.Separator);
      !storage.empty())
    text += kRecoverLineBreak + std::string(kStorageMissingLabel) + storage.front();
  if (!r.Kept.empty()) text += kRecoverLineBreak + std::string(kKeptLabel) + Listed(KeptNames(r));
  if (const std::vector<std::string> unmade = UnmadeItems(r); !unmade.empty())
    text += kRecoverLineBreak + std::string(kUnmadeLabel) + Listed(unmade);
  if (!r.Saved.empty()) text += kRecoverLineBreak + std::string(kSavedLabel) + r.Saved;
  if (f.DefinitionsGone)
    text += kRecoverLineBreak + std::string(kDefinitionsGone) + Qualified(r, DefinitionsTableName(r.Copy));
  return text;
}

// The grants the drop took with the table and its dependents, as the
// checked statements that give them back say them.
std::vector<std::string> GrantsTaken(const TRebuildRecord& r) {
  std::vector<std::string> grants;
  for (const TWayBackStep& step : r.WayBack)
    if (step.Kind == TWayBackStep::TKind::Kept)
      for (const std::string& text : WayBackTexts(step, r.Separator))
        if (GrantStatement(text)) grants.push_back(text);
  return grants;
}

// A record left for later, written again without its holder (when it is
// still there: a forgotten one is never made again).
void LetGo(TFound& f) {
  struct stat st {};
  if (!f.Lock.Held() || ::lstat(f.Path.c_str(), &st) != 0 || !f.Record.Holder) return;
  f.Record.Holder.reset();
  if (const int error = WriteRebuildRecord(f.Path, f.Record))
    MsgBox(std::string(kCannotKeepRecord) + f.Path + kRecoverLineBreak + std::strerror(error), MB_ICONERROR);
}

std::string SetAside(const std::string& path, const std::string& problem) {
  const std::string aside = SetRebuildRecordAside(path);
  return path + (aside.empty() ? std::string(kNotSetAside) : kRenamedTo + aside) + kRecoverLineBreak + problem;
}

bool TableStands(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  std::string code;
  CatalogueRead(window, [&] { code = window.GetTableCode(window.Module().Connection.DataSource, schema, name); });
  return !code.empty();
}

// A record written again; false once the user has been told it was not.
bool Rewrite(const TFound& f) {
  const int error = WriteRebuildRecord(f.Path, f.Record);
  if (error != 0)
    MsgBox(std::string(kCannotKeepRecord) + f.Path + kRecoverLineBreak + std::strerror(error), MB_ICONERROR);
  return error == 0;
}

// The copy's mark and its definitions in the data source go: the table is
// free for every program. False when they stay (the user was told).
bool Unmark(TovConnectionWindow& window, const TFound& f) {
  // A copy kept past its mark is a table like any other: its mark goes
  // first, or no program could change the table again. A mark that stays
  // keeps its record, which the next logon offers again.
  const TRebuildRecord& r = f.Record;
  if (!r.Copy.empty() && TableStands(window, r.Schema, CatalogueCopyName(r.Copy)) &&
      !TConnectionCompilePort(window, r.Schema, r.Table).RunStatement(RebuildMarkOffStatement(r.Schema, r.Copy)))
    return false;
  // Its definitions in the data source go with it.
  if (!r.Copy.empty() && TableStands(window, r.Schema, CatalogueCopyName(DefinitionsTableName(r.Copy))) &&
      !TConnectionCompilePort(window, r.Schema, r.Table).RunStatement(DefinitionsDropStatement(r.Schema, r.Copy)))
    return false;
  return true;
}

// The record ends; the tables kept beside its way back are named once more,
// as nothing names them after it. False when it stays (the user was told).
bool Forget(TovConnectionWindow& window, const TFound& f) {
  if (!Unmark(window, f)) return false;
  if (const int error = RemoveRebuildRecord(f.Path)) {
    MsgBox(std::string(kCannotKeepRecord) + f.Path + kRecoverLineBreak + std::strerror(error), MB_ICONERROR);
    return false;
  }
  RemoveRebuildLock(f.Path);
  if (!f.Record.Kept.empty()) MsgBox(kKeptStillThere + Listed(KeptNames(f.Record)), MB_ICONINFORMATION);
  return true;
}

TWayBackPlan PlanOf(const TFound& f) {
  const TRebuildRecord& r = f.Record;
  TWayBackPlan plan{r.Schema, r.Table, r.Separator, r.Copy, r.Saved, TrustedWayBack(r), f.Path, false};
  if (f.State.TableExists) AddWayBackDrop(plan);
  return plan;
}

// The DROPs a way back runs: of what stands in the table's place, then of
// the copy once the rows are back.
std::vector<std::string> WayBackDrops(const TFound& f) {
  std::vector<std::string> drops;
  for (const TWayBackStep& step : PlanOf(f).Steps)
    if (step.Kind == TWayBackStep::TKind::Drop) drops.push_back(step.Item);
  drops.push_back("DROP TABLE " + CopyStatementName(f.Record));
  return drops;
}

void KeepMovedOn(TovConnectionWindow& window, TFound& f);
void AskMissing(TovConnectionWindow& window, TFound& f);

// The way back of a record found unfinished, judged again inside the
// transaction that drops the table, which holds it and the copy from
// before that judgement: a row another program committed before is judged
// like the user's own, a later one waits or is refused. `keep`, when
// given, keeps the standing table in that transaction and is its
// judgement. Refused, nothing is dropped and the record is as it was.
void Undo(TovConnectionWindow& window, TFound& f, const TWayBackJudgement& keep = {}) {
  TRebuildRecord& r = f.Record;
  const TRebuildStage found = r.Stage;
  const TWayBackPlan plan = PlanOf(f);
  r.Stage = TRebuildStage::GoingBack;
  // The record as found stays when this stage cannot be written: a way
  // back killed part-way is found by it all the same.
  if (const int error = WriteRebuildRecord(f.Path, r))
    MsgBox(std::string(kCannotKeepRecord) + f.Path + kRecoverLineBreak + std::strerror(error) + kRecoverLineBreak +
               kGoingBackUnrecorded,
           MB_ICONERROR);
  TConnectionCompilePort port(window, r.Schema, r.Table);
  port.GuardRecordWayBack();
  TRebuildVerdict verdict = TRebuildVerdict::Unfinished;
  const TWayBackJudgement judged = [&] {
    if (keep) return keep();
    TRebuildRecord asFound = r;
    asFound.Stage = found;
    f.State = FindRebuildState(window, asFound);
    verdict = JudgeRebuild(asFound, f.State);
    return verdict == TRebuildVerdict::Unfinished;
  };
  std::vector<size_t> unmade;
  const TTableCompileOutcome outcome = RunWayBack(
      plan, port, judged,
      [&] {
        r.Stage = TRebuildStage::WentBack;
        Rewrite(f);
      },
      &unmade);
  // What was not made back is named at every later question.
  if (!unmade.empty()) {
    r.Unmade = unmade;
    Rewrite(f);
  }
  // A record whose statements reach past what the way back made is set
  // aside, never taken up again.
  if (const std::string refused = port.Refused(); !refused.empty()) {
    MsgBox(std::string(kSetAside) + kRecoverLineBreak + SetAside(f.Path, refused), MB_ICONWARNING);
    return;
  }
  if (outcome == TTableCompileOutcome::Refused) {
    r.Stage = found;
    Rewrite(f);
    // Asked about again now the table is held no more.
    if (keep) return;
    if (verdict == TRebuildVerdict::MovedOn)
      KeepMovedOn(window, f);
    else
      MsgBox(kChangedWhileAsked + std::string(kRecoverLineBreak) + Described(f), MB_ICONWARNING);
    return;
  }
  // A copy that would not drop keeps its record: the next logon names it.
  if (outcome == TTableCompileOutcome::WentBack && !port.CountRows(CopyStatementName(r))) Forget(window, f);
}

// The copy of a finished rebuild or way back, dropped on the user's yes; a
// failed DROP has shown why and keeps the record. Its rows were counted in
// the table by the stage or way back that committed them, in its own
// transaction: what other programs wrote or deleted in the table since is
// theirs, and never keeps the copy.
void FinishRebuild(TovConnectionWindow& window, TFound& f) {
  const TRebuildRecord& r = f.Record;
  const bool wentBack = r.Stage == TRebuildStage::WentBack;
  const std::string drop = "DROP TABLE " + CopyStatementName(r);
  const std::string done = r.Stage == TRebuildStage::GoingBack || wentBack ? kWayBackDone : kRebuildDone;
  const std::string unmade = UnmadeItems(r).empty() ? std::string() : kRecoverLineBreak + std::string(kMakeUnmadeAfter);
  const std::string question = done + kDropCopyQuestion + kRecoverLineBreak + Described(f) + unmade +
                               kRecoverLineBreak + kDropsLabel + kRecoverLineBreak + drop;
  if (MsgBox(question, kUndoFlags) != IDYES) return;
  TConnectionCompilePort port(window, r.Schema, r.Table);
  if (!port.RunStatement(drop)) return;
  // What the way back could not make is offered again from the record,
  // now that the table stands alone.
  if (!UnmadeItems(r).empty()) {
    MsgBox(done + kCopyDropped, MB_ICONINFORMATION);
    f.State = FindRebuildState(window, r);
    AskMissing(window, f);
    return;
  }
  Forget(window, f);
  MsgBox(done + kCopyDropped + kRecoverLineBreak + Described(f), MB_ICONINFORMATION);
}


// A name for the standing table kept beside the table made again: the
// table's name, a mark and the time, never one that stands.
std::string KeptTableName(TovConnectionWindow& window, const TRebuildRecord& r) {
  std::string name = r.Table + kKeptMark + CopyTimeStamp();
  const auto stands = [&](const std::string& candidate) { return TableStands(window, r.Schema, candidate); };
  for (int n = 2; stands(name); ++n)
    name = r.Table + kKeptMark + CopyTimeStamp() + "_" + std::to_string(n);
  return name;
}

// The standing table's columns and rows put in a table of their own under
// `keep`, shown to hold the same rows, then the way back: all in the one
// transaction that holds the table, so no row committed meanwhile is
// dropped without its keeping. The kept table is recorded first; nothing
// is dropped when it cannot be kept.
void KeepAndGoBack(TovConnectionWindow& window, TFound& f, const std::string& keep) {
  TRebuildRecord& r = f.Record;
  r.Kept.push_back(keep);
  if (!Rewrite(f)) {
    r.Kept.pop_back();
    return;
  }
  const std::string table = QuoteIdent(r.Schema) + "." + QuoteIdent(r.Table);
  const std::string kept = QuoteIdent(r.Schema) + "." + QuoteIdent(keep);
  std::string reason;
  TConnectionCompilePort port(window, r.Schema, r.Table);
  const TWayBackJudgement keepTable = [&] {
    std::optional<TTableDefinition> definition = ReadTableDefinition(window, r.Schema, r.Table, false);
    std::vector<std::string> columns;
    for (const TStoredColumn& column : ReadStoredColumns(window, r.Schema, r.Table)) columns.push_back(column.Name);
    if (!definition || columns.empty()) return false;
    definition->Name = keep;
    TTableDdlContext context;
    context.SchemaPrefix = QuoteIdent(r.Schema) + ".";
    context.Separator = r.Separator;
    std::vector<std::string> list;
    BuildTableCreateDDL(*definition, context, list);
    const std::vector<std::string> rows = RowsBackStatement(r.Schema, keep, QuoteIdent(r.Table), columns, r.Separator);
    list.insert(list.end(), rows.begin(), rows.end());
    if (!port.RunQuietly(list, r.Separator, reason)) return false;
    const std::optional<TRowDifference> difference = CompareTableRows(window, kept, table, columns);
    return difference && *difference == TRowDifference{};
  };
  Undo(window, f, keepTable);
  // Not kept: the table and its record are as they were.
  if (std::find(r.Kept.begin(), r.Kept.end(), keep) != r.Kept.end() && !TableStands(window, r.Schema, keep)) {
    r.Kept.erase(std::find(r.Kept.begin(), r.Kept.end(), keep));
    struct stat st {};
    if (::lstat(f.Path.c_str(), &st) == 0) Rewrite(f);
    MsgBox(std::string(kNotKept) + kRecoverLineBreak + reason + kRecoverLineBreak + Described(f), MB_ICONERROR);
  }
}

// Only rows were written in the table the rebuild left: nothing else
// another program did is in it.
bool RowsAlone(TTableChange change) {
  const bool written = change.Rows.has_value();
  change.Rows.reset();
  return written && change.None();
}

// The rows another program wrote in the table the rebuild left go into
// the copy, on the columns both hold, then the way back: all in the one
// transaction that holds the table, judged again there, so that every row
// comes back with the table as it was.
void MergeAndGoBack(TovConnectionWindow& window, TFound& f) {
  TRebuildRecord& r = f.Record;
  const std::string table = QuoteIdent(r.Schema) + "." + QuoteIdent(r.Table);
  const std::string copy = CatalogueCopyName(r.Copy);
  std::string reason;
  bool merged = false;
  TConnectionCompilePort port(window, r.Schema, r.Table);
  // Judged at the stage found: the way back marks its own before it judges.
  TRebuildRecord asFound = r;
  const TWayBackJudgement merge = [&] {
    f.State = FindRebuildState(window, asFound);
    if (!RowsAlone(ChangeSinceRebuild(asFound, f.State))) return false;
    std::vector<std::string> copied, columns;
    for (const TStoredColumn& column : ReadStoredColumns(window, r.Schema, copy)) copied.push_back(column.Name);
    for (const TStoredColumn& column : ReadStoredColumns(window, r.Schema, r.Table))
      if (std::find(copied.begin(), copied.end(), column.Name) != copied.end()) columns.push_back(column.Name);
    const std::optional<long long> rows = port.CountRows(table);
    const std::optional<long long> kept = port.CountRows(CopyStatementName(r));
    if (columns.empty() || !rows || !kept ||
        !port.RunQuietly(RowsBackStatement(r.Schema, copy, QuoteIdent(r.Table), columns, r.Separator), r.Separator,
                         reason))
      return false;
    merged = port.CountRows(CopyStatementName(r)) == *rows + *kept;
    return merged;
  };
  Undo(window, f, merge);
  if (!merged) MsgBox(std::string(kNotMerged) + kRecoverLineBreak + reason + kRecoverLineBreak + Described(f), MB_ICONERROR);
}

// What a table made again from its record has and the table as it stands
// lacks: the dependents, the storage and the grants the rebuild took down.
std::vector<std::string> LostByKeeping(const TFound& f) {
  std::vector<std::string> lost;
  for (const TRebuildObject& o : f.Record.Objects) lost.push_back(o.Schema + "." + o.Name);
  for (const std::string& text :
       WayBackTexts({TWayBackStep::TKind::Storage, f.State.StorageMissing, {}, std::nullopt}, f.Record.Separator))
    if (text.starts_with("CREATE DSO ")) lost.push_back(text);
  for (const std::string& grant : GrantsTaken(f.Record)) lost.push_back(grant);
  return lost;
}

// A table that changed after its rebuild stopped: nothing is dropped
// unasked. Yes takes the way back (as yes does in every rebuild question),
// with the rows written since put in the copy first where they are all
// that changed, else with the standing table kept under a new name, naming
// what goes with the table; no keeps the table as it is and the old rows
// in the copy, naming all that is not made again, the copy then named at
// every later logon until the user deletes it; cancel leaves it for later.
void KeepMovedOn(TovConnectionWindow& window, TFound& f) {
  const TTableChange change = ChangeSinceRebuild(f.Record, f.State);
  const bool rowsAlone = RowsAlone(change);
  std::string text = kMovedOn + std::string(kRecoverLineBreak) + Described(f);
  for (const std::string& line : ChangeLines(change)) text += kRecoverLineBreak + line;
  const std::string keep = f.State.TableExists ? KeptTableName(window, f.Record) : std::string();
  std::string question = text;
  if (keep.empty()) {
    question += kRecoverLineBreak + std::string(kRemakeYes);
  } else if (rowsAlone) {
    question += kRecoverLineBreak + std::string(kMergeYes);
  } else {
    question += kRecoverLineBreak + std::string(kKeepWorkYes) + f.Record.Schema + "." + keep + kKeepWorkNoEnd;
    if (!change.Foreign.empty()) question += kRecoverLineBreak + std::string(kGoesWithTable) + Listed(change.Foreign);
  }
  question += kRecoverLineBreak + std::string(kKeepBothNo);
  if (const std::vector<std::string> lost = LostByKeeping(f); !lost.empty())
    question += kRecoverLineBreak + std::string(kLostByKeeping) + Listed(lost);
  question += kRecoverLineBreak + std::string(kLaterCancel) + kRecoverLineBreak + kLaterChoice;
  const int answer = MsgBox(question, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
  if (answer == IDYES) {
    // The copy kept on an earlier no goes with the way back.
    std::erase(f.Record.Kept, CatalogueCopyName(f.Record.Copy));
    if (keep.empty())
      Undo(window, f);
    else
      rowsAlone ? MergeAndGoBack(window, f) : KeepAndGoBack(window, f, keep);
    return;
  }
  if (answer != IDNO) return;
  // The record stays, naming the copy among the tables kept at every later
  // logon; the table is free for every program.
  const std::string copy = CatalogueCopyName(f.Record.Copy);
  if (std::find(f.Record.Kept.begin(), f.Record.Kept.end(), copy) == f.Record.Kept.end()) {
    f.Record.Kept.push_back(copy);
    if (!Rewrite(f)) return;
  }
  if (Unmark(window, f)) MsgBox(kKept + std::string(kRecoverLineBreak) + Described(f), MB_ICONINFORMATION);
}

// A port whose way back only makes dependents on the table as it stands:
// its note that the table went back is not said; the caller says what was
// made.
class TMakeAgainPort : public TConnectionCompilePort {
 public:
  using TConnectionCompilePort::TConnectionCompilePort;
  void ShowInfo(const std::string&) override {}
};

// The table's comment as the record's CREATE step writes it (its line
// "COMMENT '...'" after the column list), as the text it stands for; empty
// when it writes none.
std::string RecordedTableComment(const std::vector<TWayBackStep>& steps) {
  constexpr std::string_view kHead = "COMMENT '";
  for (const TWayBackStep& step : steps) {
    if (step.Kind != TWayBackStep::TKind::Create) continue;
    for (const std::string& line : step.Statements) {
      if (!line.starts_with(kHead) || line.size() <= kHead.size() || line.back() != '\'') continue;
      std::string text;
      const std::string literal = line.substr(kHead.size(), line.size() - kHead.size() - 1);
      for (size_t i = 0; i < literal.size(); ++i) {
        text += literal[i];
        if (literal[i] == '\'' && i + 1 < literal.size() && literal[i + 1] == '\'') ++i;
      }
      return text;
    }
  }
  return {};
}

// The triggers that stand on the table, each as the statements that make
// it again with its grants; none when one of them could not be written.
struct TStandingTrigger {
  std::string Schema;
  std::string Name;
  std::vector<std::string> Make;
};
std::optional<std::vector<TStandingTrigger>> StandingTriggers(TovConnectionWindow& window, const TRebuildRecord& r,
                                                              std::string& unwritten) {
  std::vector<TStandingTrigger> triggers;
  const auto write = [&](int kind, const std::string& schema, const std::string& name) {
    return kind == okTrigger ? OneStatement(ObjectDDLLines(window, kind, schema, name), r.Separator)
                             : std::vector<std::string>();
  };
  for (const TTableDependent& d : ReadTableDependents(window, r.Schema, r.Table, write)) {
    if (d.KindWord != kRebuildTrigger) continue;
    if (StatementsEmpty(d.DDL)) {
      unwritten = d.Schema + "." + d.Name;
      return std::nullopt;
    }
    TStandingTrigger trigger{d.Schema, d.Name, d.DDL};
    const std::vector<std::string> grants = GrantStatements(d.Grants, d.KindWord, d.Schema, d.Name, d.Owner, r.Separator);
    trigger.Make.insert(trigger.Make.end(), grants.begin(), grants.end());
    triggers.push_back(std::move(trigger));
  }
  return triggers;
}

// The triggers on the table as its inventory names them.
std::vector<std::string> TriggerEntries(const std::optional<TTableInventory>& inventory) {
  std::vector<std::string> entries;
  if (inventory)
    for (const std::string& entry : inventory->Dependents)
      if (entry.starts_with(std::string(kRebuildTrigger) + kInventoryFieldSeparator)) entries.push_back(entry);
  return entries;
}

constexpr const char* kTriggerCodesSql =
    "SELECT TRIG_CODE FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE EVENT_OBJ_TBL_CODE = :TABLE_CODE ORDER BY TRIG_CODE WITH "
    "OPTION LOCK_MODE(NO LOCK)";

// The triggers on the table by identity: a trigger dropped and made again
// under its name by another program is another trigger, of another code.
// Inside a hold the hold's own transaction is read; unread, none.
std::optional<std::vector<std::string>> TriggerCodes(TovConnectionWindow& window, const TRebuildRecord& r) {
  std::vector<std::string> codes;
  const auto read = [&] {
    const std::string table = window.GetTableCode(window.Module().Connection.DataSource, r.Schema, r.Table);
    if (table.empty()) return;
    for (TovSQLQuery& q = window.OpenSQLParams(kTriggerCodesSql, {table}); !q.Eof(); q.Next())
      codes.push_back(q.AsString(size_t{0}));
  };
  try {
    if (window.Module().Connection.InTransaction())
      read();
    else
      CatalogueRead(window, read);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  return codes;
}

// The recorded storage made again under the table as it stands: its rows
// set aside in a table of their own, the storage the server made dropped,
// the recorded one made and the rows back, in one transaction that holds
// the table, so that a failure or a kill leaves it as it was. The triggers
// on the table, which the rows going and coming back would fire, are
// dropped first and made again with their grants last, in that hold.
bool RemakeStorage(TovConnectionWindow& window, const TFound& f) {
  const TRebuildRecord& r = f.Record;
  TMakeAgainPort port(window, r.Schema, r.Table);
  const std::string table = QuoteIdent(r.Schema) + "." + QuoteIdent(r.Table);
  const std::string aside = KeptTableName(window, r);
  std::string reason, unwritten;
  // Written before the hold: the script writer reads in transactions of
  // its own. The hold judges them still the ones that stand, by their
  // names and codes.
  const std::vector<std::string> triggersRead = TriggerEntries(port.Inventory(r.Table));
  const std::optional<std::vector<std::string>> codesRead = TriggerCodes(window, r);
  const std::optional<std::vector<TStandingTrigger>> triggers = StandingTriggers(window, r, unwritten);
  const bool made = triggers && codesRead && port.RunHeld(
      {table},
      [&](std::string& why) {
        if (TriggerEntries(port.Inventory(r.Table)) != triggersRead || TriggerCodes(window, r) != codesRead) {
          why = kTriggersChanged;
          return false;
        }
        std::optional<TTableDefinition> definition = ReadTableDefinition(window, r.Schema, r.Table, false);
        std::vector<std::string> columns;
        for (const TStoredColumn& column : ReadStoredColumns(window, r.Schema, r.Table)) columns.push_back(column.Name);
        const std::optional<long long> rows = port.CountRows(table);
        // The storage the catalogue records as the table's own goes, by
        // identity, never a name another table's storage may bear.
        const std::optional<std::vector<std::string>> drops = port.OwnStorageDrops(r.Separator, why);
        if (!definition || columns.empty() || !rows || !drops) return false;
        definition->Name = aside;
        definition->Comment.clear();
        TTableDdlContext context;
        context.SchemaPrefix = QuoteIdent(r.Schema) + ".";
        context.Separator = r.Separator;
        std::vector<std::string> list;
        for (const TStandingTrigger& trigger : *triggers)
          list.insert(list.end(), {DropTriggerStatement(trigger.Schema, trigger.Name), r.Separator});
        BuildTableCreateDDL(*definition, context, list);
        for (const std::vector<std::string>& part :
             {RowsBackStatement(r.Schema, aside, QuoteIdent(r.Table), columns, r.Separator),
              std::vector<std::string>{"DELETE FROM " + table, r.Separator}, *drops,
              f.State.StorageMissing, RowsBackStatement(r.Schema, r.Table, QuoteIdent(aside), columns, r.Separator),
              std::vector<std::string>{"DROP TABLE " + QuoteIdent(r.Schema) + "." + QuoteIdent(aside), r.Separator}})
          list.insert(list.end(), part.begin(), part.end());
        for (const TStandingTrigger& trigger : *triggers) list.insert(list.end(), trigger.Make.begin(), trigger.Make.end());
        return port.RunQuietly(list, r.Separator, why) && port.CountRows(table) == rows &&
               TriggerEntries(port.Inventory(r.Table)) == triggersRead;
      },
      reason);
  if (!codesRead) reason = kTriggerUnwritten + r.Schema + "." + r.Table;
  if (!triggers) reason = kTriggerUnwritten + unwritten;
  if (!made) MsgBox(std::string(kNotMadeBack) + kRecoverLineBreak + f.State.StorageMissing.front() + kRecoverLineBreak + reason, MB_ICONWARNING);
  return made;
}

// The record's dependents made again on the table as it stands: its kept
// steps alone (indexes, views, triggers, grants, comments), each undone
// alone when it fails, in one hold of the table. True when every one was
// made; what was not is kept in the record, named at every later question.
bool MakeMissingAgain(TovConnectionWindow& window, TFound& f) {
  TRebuildRecord& r = f.Record;
  const std::vector<TWayBackStep> all = TrustedWayBack(r);
  std::vector<size_t> from;
  // The storage first: the rows go aside and come back before a trigger
  // is made again.
  if (!f.State.StorageMissing.empty() && !RemakeStorage(window, f)) {
    Rewrite(f);
    return false;
  }
  // What stands again (made by hand since) is the user's as it stands:
  // neither made twice nor granted.
  const std::vector<std::string>& missing = f.State.Missing;
  const auto stands = [&](const TWayBackStep& step) {
    const std::string made = MadeDependent(step, r.Separator);
    return !made.empty() && std::find(missing.begin(), missing.end(), made) == missing.end();
  };
  TWayBackPlan plan{r.Schema, r.Table, r.Separator, {}, r.Saved, KeptSteps(all, 0, &from, stands), f.Path, false};
  // The table's own comment came with its CREATE: put back where the
  // settle left the table without one.
  const std::string comment = RecordedTableComment(all);
  const std::optional<TTableDefinition> standing = ReadTableDefinition(window, r.Schema, r.Table, false);
  if (!comment.empty() && standing && standing->Comment.empty())
    plan.Steps.push_back({TWayBackStep::TKind::Kept,
                          {"ALTER TABLE " + QuoteIdent(r.Schema) + "." + QuoteIdent(r.Table) + " COMMENT " +
                               QuoteStr(comment),
                           r.Separator},
                          "",
                          std::nullopt});
  TMakeAgainPort port(window, r.Schema, r.Table);
  port.GuardRecordWayBack();
  const TWayBackJudgement judged = [&] {
    f.State = FindRebuildState(window, r);
    return f.State.TableExists && !f.State.CopyExists;
  };
  std::vector<size_t> unmade;
  const TTableCompileOutcome outcome = RunWayBack(plan, port, judged, [] {}, &unmade);
  if (const std::string refused = port.Refused(); !refused.empty()) {
    MsgBox(std::string(kSetAside) + kRecoverLineBreak + SetAside(f.Path, refused), MB_ICONWARNING);
    return false;
  }
  if (outcome == TTableCompileOutcome::Refused) return false;
  r.Unmade.clear();
  for (const size_t step : unmade)
    if (step < from.size()) r.Unmade.push_back(from[step]);
  if (!r.Unmade.empty() || outcome != TTableCompileOutcome::WentBack) {
    Rewrite(f);
    return false;
  }
  return Forget(window, f);
}

// A table back in a known shape whose record's dependents are missing:
// made again from the record on yes; no ends the record knowingly, naming
// what is lost; cancel leaves it for later.
void AskMissing(TovConnectionWindow& window, TFound& f) {
  std::string question = kDependentsMissing + std::string(kRecoverLineBreak) + Described(f) + kRecoverLineBreak +
                         kMakeAgainYes;
  // The storage is made under the rows: the triggers they would fire go
  // and come back around it.
  if (const std::vector<std::string> triggers = TriggerEntries(f.State.Table);
      !f.State.StorageMissing.empty() && !triggers.empty()) {
    std::vector<std::string> names;
    for (const std::string& entry : triggers) {
      const QStringList fields = QString::fromStdString(entry).split(QChar(kInventoryFieldSeparator));
      if (fields.size() >= 3) names.push_back((fields[1] + "." + fields[2]).toStdString());
    }
    question += kRecoverLineBreak + std::string(kTriggersAround) + Listed(names);
  }
  question += kRecoverLineBreak + std::string(kEndLosingNo) + kRecoverLineBreak + kLaterCancel + kRecoverLineBreak +
              kLaterChoice;
  const int answer = MsgBox(question, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
  if (answer == IDNO) {
    Forget(window, f);
  } else if (answer == IDYES) {
    if (MakeMissingAgain(window, f))
      MsgBox(kMadeAgain + std::string(kRecoverLineBreak) + Described(f), MB_ICONINFORMATION);
    else
      MsgBox(kNotMadeAgain + std::string(kRecoverLineBreak) + Described(f), MB_ICONWARNING);
  }
}

}  // namespace

void RecoverTableRebuilds(TovConnectionWindow& window, const std::string& schema, const std::string& table) {
  const std::string root = QDir::cleanPath(QString::fromStdString(WorkFolder())).toStdString();
  const std::string dataSource = UpperCase(window.Module().Connection.DataSource);
  const std::string user = UpperCase(window.Module().GetUserName());
  // Only this logon's records of the asked table are taken.
  const auto ours = [&](const TRebuildRecord& r) {
    return UpperCase(r.DataSource) == dataSource && UpperCase(r.User) == user &&
           (table.empty() || (r.Schema == schema && r.Table == table));
  };
  std::vector<TFound> unfinished, movedOn, finished, missing;
  // However this ends, the records left on disk name no holder any more:
  // this program goes on living, and no other is to wait for it.
  struct TLetGo {
    std::vector<TFound>* lists[4];
    ~TLetGo() {
      for (std::vector<TFound>* list : lists)
        for (TFound& f : *list) LetGo(f);
    }
  } letGo{{&unfinished, &movedOn, &finished, &missing}};
  std::vector<std::string> told, running, asking, refused;
  for (const std::string& path : FindRebuildRecords({root})) {
    std::string problem;
    std::optional<TRebuildRecord> record = ReadOwnRebuildRecord(root, path, problem);
    if (!record) {
      if (!problem.empty()) refused.push_back(SetAside(path, problem));
      continue;
    }
    if (!ours(*record)) continue;
    bool busy = false;
    TRebuildLock lock = LockRebuildRecord(path, busy, problem);
    if (!lock.Held() && !busy) {
      told.push_back(problem + kRecoverLineBreak + kTableLabel + Qualified(*record, record->Table));
      continue;
    }
    // Read again under the lock: a rebuild that held it may have gone on.
    if (lock.Held()) record = ReadOwnRebuildRecord(root, path, problem);
    if (!record) {
      if (!problem.empty()) refused.push_back(SetAside(path, problem));
      continue;
    }
    if (!ours(*record)) continue;
    // Another program that lives holds it, by its lock or in the record
    // (a lock file someone removed locks nothing): it is left to that one.
    if (const std::optional<THeldBy> held = HeldBy(busy, *record, kTableLabel + Qualified(*record, record->Table))) {
      if (ToldRunning().insert(path + held->Line).second) (held->Rebuilding ? running : asking).push_back(held->Line);
      continue;
    }
    // Taken up: other programs now see this one as its holder.
    record->Holder = ThisProgram(kHolderRecovery);
    if (const int error = WriteRebuildRecord(path, *record))
      told.push_back(std::string(kCannotKeepRecord) + path + kRecoverLineBreak + std::strerror(error));
    if (const std::string wrong = RecordProblem(*record); !wrong.empty()) {
      refused.push_back(SetAside(path, wrong));
      continue;
    }
    TFound f{path, std::move(*record), {}, std::move(lock)};
    // A table kept in a transaction that never committed was never made.
    if (std::erase_if(f.Record.Kept, [&](const std::string& kept) { return !TableStands(window, f.Record.Schema, kept); }) > 0)
      Rewrite(f);
    f.State = FindRebuildState(window, f.Record);
    // A copy that stands with its mark has its definitions beside it from
    // the first stage on, unless the user kept it as a table of its own.
    const std::string copy = CatalogueCopyName(f.Record.Copy);
    f.DefinitionsGone = f.Record.Stage != TRebuildStage::Begun && !f.Record.Remote && f.State.CopyExists &&
                        std::find(f.Record.Kept.begin(), f.Record.Kept.end(), copy) == f.Record.Kept.end() &&
                        !TableStands(window, f.Record.Schema, CatalogueCopyName(DefinitionsTableName(f.Record.Copy)));
    if (const std::string wrong = CopyProblem(f.Record, f.State); !wrong.empty()) {
      refused.push_back(SetAside(path, wrong));
      continue;
    }
    switch (JudgeRebuild(f.Record, f.State)) {
      case TRebuildVerdict::Gone:
        // A record that names what its way back could not make, or whose
        // dependents or storage are missing (another program settled the
        // rebuild without them), makes them again or ends on the user's
        // word.
        if (f.State.TableExists && f.Record.Stage != TRebuildStage::Begun &&
            (!UnmadeItems(f.Record).empty() || !f.State.Missing.empty() || !f.State.StorageMissing.empty())) {
          missing.push_back(std::move(f));
          break;
        }
        Forget(window, f);
        break;
      case TRebuildVerdict::Lost:
        told.push_back((f.State.TableExists ? kCopyGone : kRebuildLost) + std::string(kRecoverLineBreak) + Described(f));
        Forget(window, f);
        break;
      case TRebuildVerdict::Finished:
        finished.push_back(std::move(f));
        break;
      case TRebuildVerdict::MovedOn:
        movedOn.push_back(std::move(f));
        break;
      case TRebuildVerdict::Unfinished:
        unfinished.push_back(std::move(f));
        break;
    }
  }
  const auto say = [](const char* head, const std::vector<std::string>& texts, int flags) {
    if (texts.empty()) return;
    std::string message = head;
    for (const std::string& text : texts) message += (message.empty() ? "" : kRecoverLineBreak) + text;
    MsgBox(message, flags);
  };
  if (!running.empty()) running.push_back(kHeldAdvice);
  if (!asking.empty()) asking.push_back(kHeldAdvice);
  say(kRebuildRunning, running, MB_ICONINFORMATION);
  say(kRebuildAsked, asking, MB_ICONINFORMATION);
  say(kSetAside, refused, MB_ICONWARNING);
  say("", told, MB_ICONWARNING);
  for (TFound& f : missing) AskMissing(window, f);
  for (TFound& f : finished) FinishRebuild(window, f);
  for (TFound& f : movedOn) KeepMovedOn(window, f);
  if (unfinished.empty()) return;
  std::string question = kUnfinishedRebuild;
  std::vector<std::string> drops;
  for (const TFound& f : unfinished) {
    question += kRecoverLineBreak + Described(f);
    if (const std::vector<std::string> grants = GrantsTaken(f.Record); !grants.empty())
      question += kRecoverLineBreak + std::string(kGrantsLabel) + Listed(grants);
    if (f.State.TableExists && f.State.TableRows == 0) question += kRecoverLineBreak + std::string(kEmptyUntilAnswered);
    for (const std::string& drop : WayBackDrops(f)) drops.push_back(drop);
  }
  question += kRecoverLineBreak + std::string(kUndoYes) + kRecoverLineBreak + kLaterNo + kRecoverLineBreak + kDropsLabel;
  for (const std::string& drop : drops) question += kRecoverLineBreak + drop;
  // Every other statement the yes runs, cut as it runs and shown as the
  // server reads it.
  question += kRecoverLineBreak + std::string(kStatementsLabel);
  for (const TFound& f : unfinished)
    for (const TWayBackStep& step : PlanOf(f).Steps) {
      if (step.Kind == TWayBackStep::TKind::Storage)
        question += kRecoverLineBreak + OwnStorageDropText(f.Record.Schema, f.Record.Table);
      if (step.Kind != TWayBackStep::TKind::Drop)
        for (const std::string& text : WayBackTexts(step, f.Record.Separator)) question += kRecoverLineBreak + text;
    }
  question += kRecoverLineBreak + std::string(kUndoQuestion);
  if (MsgBox(question, kUndoFlags) != IDYES) return;
  // The table may have changed while the question stood: each way back
  // judges it again under its hold, and drops only what is still as the
  // rebuild left it.
  for (TFound& f : unfinished) Undo(window, f);
}
