#include "objedit/rebuildended.h"

#include <QDir>
#include <QString>
#include <QSysInfo>

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/core/fobjectcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/ftableddl.h"
#include "objedit/core/rebuildcheck.h"
#include "app/core/ovlinebreak.h"
#include "objedit/core/rebuildguard.h"
#include "objedit/core/rebuildrecord.h"
#include "objedit/ftablecompile.h"
#include "objedit/objeditor.h"

namespace {

constexpr const char* kEndedRebuild =
    "次のテーブルを再作成していたプログラムは、再作成を終えずに終了しています。データは退避テーブルにあります。";
constexpr const char* kEndedTableLabel = "テーブル: ";
constexpr const char* kEndedRows = " 件";
// The saved definitions begin with the table's drop and take the rows
// from the copy: once the copy is gone they would lose the rows.
constexpr const char* kLostWithRecord =
    "制約、インデックス、ビュー、トリガ、権限と格納構造は、そのプログラムの再作成の記録にしかないため、ここでは作り直しません。"
    "そのプログラムが次に起動した時に、記録から作り直すかどうかを確認します。そのプログラムの定義の保存先の文はテーブルを削除"
    "してから退避テーブルのデータを戻すため、退避テーブルがなくなった後は実行しないで下さい。";
constexpr const char* kDefinitionsRefused = "データソースに残された再作成の定義は、次の理由で実行しません。";
constexpr const char* kMadeFromData =
    "制約、インデックス、ビュー、トリガ、権限、注釈と格納構造は、そのプログラムがデータソースに残した再作成の定義から作り直します。";
constexpr const char* kNotSettled = "データと退避テーブルは、そのまま残しました。テーブルを開く時にもう一度確認します。";
constexpr const char* kObjectsMadeSince =
    "テーブルには再作成の後に作られたインデックス、ビューまたはトリガがあるため、何も変更していません。";
constexpr const char* kEndedYes =
    "はい: テーブルにあるデータを両方にある列で退避テーブルに入れ、テーブルを削除して退避テーブルの列で作り直し、退避テーブルの"
    "データを戻してから退避テーブルを削除します。";
constexpr const char* kEndedFinish =
    "いいえ: 今のテーブルの定義のまま、両方にある列の退避テーブルのデータを入れてから退避テーブルを削除します（再作成を終えます）。";
constexpr const char* kEndedNo = "いいえ: 何もしません。テーブルを開く時にもう一度確認します。";
constexpr const char* kEndedCancel = "キャンセル: 何もしません。テーブルを開く時にもう一度確認します。";
constexpr const char* kEndedYesStatements = "はいで実行する文:";
constexpr const char* kEndedFinishStatements = "いいえで実行する文:";
constexpr const char* kEndedQuestion = "退避テーブルからデータを戻しますか？（いいえ: 後で行います）";
constexpr const char* kEndedFinished = "退避テーブルのデータを今のテーブルに入れ、再作成を終えました。データ: ";
constexpr const char* kRowsDiffer =
    "データの件数がテーブルと退避テーブルの件数の合計と一致しないため、何も変更していません。";
constexpr const char* kMarkGone = "再作成の印がなくなっていたため、何も変更していません。";
constexpr const char* kEndedBack = "テーブルを作り直し、退避テーブルのデータを戻しました。データ: ";
constexpr const char* kEndedComplete =
    "次のテーブルを再作成していたプログラムは、退避テーブルを削除する前に終了しています。再作成は完了しています。";
constexpr const char* kCompleteYes = "はい: 退避テーブルのデータがすべてテーブルにあることを確かめてから、退避テーブルを削除します。";
constexpr const char* kCompleteNo = "いいえ: 何も削除しません。退避テーブルをそのまま残し、再作成の印を外します。";
constexpr const char* kCopyRowsMissing = "退避テーブルにだけあるデータがあるため、何も削除していません。";
constexpr const char* kEndedCopyDropped = "退避テーブルを削除しました。";
constexpr const char* kMarkTakenOff = "退避テーブルを残し、再作成の印を外しました。";
constexpr const char* kOtherMachine =
    "次のテーブルを再作成しているプログラムは、別のマシンで動いていたものです。終了したかどうかは、このマシンからは分かりません。";
constexpr const char* kMachineLabel = "マシン: ";
constexpr const char* kOtherMachineQuestion =
    "そのマシンでプログラムが終了していることを確かめましたか？（はい: 終了したものとして、退避テーブルのデータをどうするかを確"
    "認します。いいえ: 何もしません）";

// The copies this user's records of the table name: their own recovery
// settles them.
std::vector<std::string> RecordedCopies(TovConnectionWindow& window, const std::string& schema,
                                        const std::string& table) {
  const std::string root = QDir::cleanPath(QString::fromStdString(WorkFolder())).toStdString();
  const std::string dataSource = UpperCase(window.Module().Connection.DataSource);
  const std::string user = UpperCase(window.Module().GetUserName());
  std::vector<std::string> copies;
  for (const std::string& path : FindRebuildRecords({root})) {
    std::string problem;
    const std::optional<TRebuildRecord> r = ReadOwnRebuildRecord(root, path, problem);
    if (r && UpperCase(r->DataSource) == dataSource && UpperCase(r->User) == user && r->Schema == schema &&
        r->Table == table)
      copies.push_back(CatalogueCopyName(r->Copy));
  }
  return copies;
}

std::string Counted(const std::optional<long long>& rows) {
  return rows ? std::to_string(*rows) + kEndedRows : std::string("?");
}

// Statements as batches, blank ones left out.
std::vector<std::string> Batches(const std::vector<std::string>& list) {
  std::vector<std::string> batches;
  for (const std::string& batch : ScriptBatches(list, AppOption.Separator))
    if (!Trim(batch).empty()) batches.push_back(batch);
  return batches;
}

// The table's columns that the copy holds too.
std::vector<std::string> CommonColumns(TovConnectionWindow& window, const std::string& schema,
                                       const std::string& table, const std::string& copy) {
  std::vector<std::string> copied;
  for (const TStoredColumn& column : ReadStoredColumns(window, schema, copy)) copied.push_back(column.Name);
  std::vector<std::string> columns;
  for (const TStoredColumn& column : ReadStoredColumns(window, schema, table))
    if (std::find(copied.begin(), copied.end(), column.Name) != copied.end()) columns.push_back(column.Name);
  return columns;
}

// The table made again as the copy holds it and its rows back: the
// statements, each a batch; none when the copy cannot be read. Rows that
// another program wrote in the table meanwhile go into the copy first, on
// the columns both hold, and come back with the copy's.
std::vector<std::string> PutBackStatements(TovConnectionWindow& window, const std::string& schema,
                                           const std::string& table, const std::string& copy) {
  std::optional<TTableDefinition> definition = ReadTableDefinition(window, schema, copy, false);
  std::vector<std::string> columns;
  for (const TStoredColumn& column : ReadStoredColumns(window, schema, copy)) columns.push_back(column.Name);
  const std::vector<std::string> common = CommonColumns(window, schema, table, copy);
  if (!definition || columns.empty() || common.empty()) return {};
  definition->Name = table;
  // The mark is the copy's alone.
  definition->Comment.clear();
  TTableDdlContext context;
  context.SchemaPrefix = QuoteIdent(schema) + ".";
  context.Separator = AppOption.Separator;
  std::vector<std::string> list = RowsBackStatement(schema, copy, QuoteIdent(table), common, AppOption.Separator);
  // Without CASCADE: what another program made on the table since stays,
  // or nothing is dropped.
  BuildTableDropDDL(schema, table, false, AppOption.Separator, list);
  BuildTableCreateDDL(*definition, context, list);
  const std::vector<std::string> rows = RowsBackStatement(schema, table, QuoteIdent(copy), columns, AppOption.Separator);
  list.insert(list.end(), rows.begin(), rows.end());
  return Batches(list);
}

// The rebuild finished: the copy's rows put in the table as it stands,
// on the columns both hold; none when they hold none in common.
std::vector<std::string> FinishStatements(TovConnectionWindow& window, const std::string& schema,
                                          const std::string& table, const std::string& copy) {
  const std::vector<std::string> columns = CommonColumns(window, schema, table, copy);
  if (columns.empty()) return {};
  return Batches(RowsBackStatement(schema, table, QuoteIdent(copy), columns, AppOption.Separator));
}

std::string Listed(const char* label, const std::vector<std::string>& batches, const std::string& drop) {
  std::string text = label;
  for (const std::string& batch : batches) text += kLineBreak + Trim(batch);
  return text + kLineBreak + drop;
}

// The definitions kept beside the copy dropped with it, in the open
// transaction, when they stand.
void DropDefinitions(TovConnectionWindow& window, const std::string& schema, const TRebuildMark& mark) {
  const std::string copy = QuoteIdent(mark.Copy);
  if (!window.GetTableCode(window.Module().Connection.DataSource, schema, CatalogueCopyName(DefinitionsTableName(copy)))
           .empty())
    window.ExecSQL(DefinitionsDropStatement(schema, copy));
}

// Runs `step` in one transaction holding the table and the copy, the mark
// judged still there first; false when it raised, said.
bool RunMarkedHold(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                   const TRebuildMark& mark, const std::function<void()>& step) {
  const std::string qualifiedCopy = QuoteIdent(schema) + "." + QuoteIdent(mark.Copy);
  try {
    RunHoldingTables(window, {QuoteIdent(schema) + "." + QuoteIdent(table), qualifiedCopy}, [&] {
      const std::vector<TRebuildMark> marks = ReadRebuildMarks(window, schema, table);
      if (std::none_of(marks.begin(), marks.end(), [&](const TRebuildMark& m) { return m.Copy == mark.Copy; }))
        throw std::runtime_error(kMarkGone);
      step();
    });
  } catch (const std::exception& e) {
    MsgBox(e.what(), MB_ICONERROR);
    return false;
  }
  return true;
}

// Runs `batches` and the copy's drop in one transaction holding the table
// and the copy, judged again there: the mark still stands, and the table
// holds its own rows and the copy's before the copy goes. The rows the
// table holds then; none when it raised, said.
std::optional<long long> RunUnderHold(TovConnectionWindow& window, const std::string& schema,
                                      const std::string& table, const TRebuildMark& mark,
                                      const std::vector<std::string>& batches, const std::string& drop) {
  const std::string qualifiedTable = QuoteIdent(schema) + "." + QuoteIdent(table);
  const std::string qualifiedCopy = QuoteIdent(schema) + "." + QuoteIdent(mark.Copy);
  std::optional<long long> back;
  const bool ran = RunMarkedHold(window, schema, table, mark, [&] {
    const std::optional<long long> rows = CountTableRows(window, qualifiedTable);
    const std::optional<long long> kept = CountTableRows(window, qualifiedCopy);
    if (!rows || !kept) throw std::runtime_error(kRowsDiffer);
    for (const std::string& batch : batches) window.ExecSQL(batch);
    back = CountTableRows(window, qualifiedTable);
    if (!back || *back != *rows + *kept) throw std::runtime_error(kRowsDiffer);
    window.ExecSQL(drop);
    DropDefinitions(window, schema, mark);
  });
  return ran ? back : std::nullopt;
}

// A rebuild whose second stage committed (its mark says so) and whose
// program ended before the copy's drop: the table holds the rows, so none
// is put anywhere. Yes drops the copy once every row of it is shown to be
// in the table; no keeps the copy and takes its mark off; either leaves
// the table free.
void SettleCompletedRebuild(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                            const TRebuildMark& mark) {
  const std::string qualifiedTable = QuoteIdent(schema) + "." + QuoteIdent(table);
  const std::string qualifiedCopy = QuoteIdent(schema) + "." + QuoteIdent(mark.Copy);
  const std::string drop = "DROP TABLE " + qualifiedCopy;
  const std::string question = kEndedComplete + std::string(kLineBreak) + kEndedTableLabel + schema + "." + table +
                               " " + Counted(CountTableRows(window, qualifiedTable)) + kLineBreak + kMarkedCopyLabel +
                               schema + "." + mark.Copy + " " + Counted(CountTableRows(window, qualifiedCopy)) +
                               kLineBreak + kMarkLabel + mark.Text + kLineBreak + kCompleteYes + kLineBreak +
                               kCompleteNo + kLineBreak + kEndedCancel + kLineBreak + kEndedYesStatements +
                               kLineBreak + drop + kLineBreak + kLaterChoice;
  const int answer = MsgBox(question, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
  if (answer == IDYES) {
    const bool dropped = RunMarkedHold(window, schema, table, mark, [&] {
      const std::optional<TRowDifference> difference = CompareTableRows(
          window, qualifiedTable, qualifiedCopy, CommonColumns(window, schema, table, mark.Copy));
      if (!difference || difference->OnlyInCopy != 0) throw std::runtime_error(kCopyRowsMissing);
      window.ExecSQL(drop);
      DropDefinitions(window, schema, mark);
    });
    if (dropped) MsgBox(kEndedCopyDropped, MB_ICONINFORMATION);
  } else if (answer == IDNO) {
    if (RunMarkedHold(window, schema, table, mark,
                      [&] {
                        window.ExecSQL(RebuildMarkOffStatement(schema, QuoteIdent(mark.Copy)));
                        DropDefinitions(window, schema, mark);
                      }))
      MsgBox(kMarkTakenOff, MB_ICONINFORMATION);
  }
}

// The first lines of the question about a rebuild ended between its stages.
std::string EndedHead(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                      const TRebuildMark& mark) {
  return kEndedRebuild + std::string(kLineBreak) + kEndedTableLabel + schema + "." + table + " " +
         Counted(CountTableRows(window, QuoteIdent(schema) + "." + QuoteIdent(table))) + kLineBreak +
         kMarkedCopyLabel + schema + "." + mark.Copy + " " +
         Counted(CountTableRows(window, QuoteIdent(schema) + "." + QuoteIdent(mark.Copy))) + kLineBreak + kMarkLabel +
         mark.Text;
}

// A port whose way back settles another program's rebuild: the settle
// says what it did.
class TSettlePort : public TConnectionCompilePort {
 public:
  using TConnectionCompilePort::TConnectionCompilePort;
  void ShowInfo(const std::string&) override {}
};

TWayBackStep NamedStep(TWayBackStep::TKind kind, std::vector<std::string> statements, const std::string& separator) {
  TWayBackStep step{kind, std::move(statements), {}, std::nullopt};
  const std::vector<std::string> texts = WayBackTexts(step, separator);
  step.Item = texts.empty() ? std::string() : texts.front();
  return step;
}

// How a settle from the kept definitions runs. Put back: the way back the
// record holds (the table as it was, its storage, the rows, what hung on
// it). Finished: the table as it stands given the edit's storage, the
// copy's rows on the columns both hold and what hung on it.
TWayBackPlan SettlePlan(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                        const TRebuildRecord& r, bool finish) {
  TWayBackPlan plan{schema, table, r.Separator, r.Copy, {}, {}, {}, true};
  const std::vector<TWayBackStep> steps = TrustedWayBack(r);
  if (!finish) {
    plan.Steps = steps;
    AddWayBackDrop(plan);
    return plan;
  }
  using TKind = TWayBackStep::TKind;
  if (!r.NewStorage.empty()) plan.Steps.push_back(NamedStep(TKind::Storage, r.NewStorage, r.Separator));
  plan.Steps.push_back(NamedStep(
      TKind::Rows,
      RowsBackStatement(schema, table, r.Copy, CommonColumns(window, schema, table, CatalogueCopyName(r.Copy)),
                        r.Separator),
      r.Separator));
  for (TWayBackStep& step : KeptSteps(steps, plan.Steps.size())) plan.Steps.push_back(std::move(step));
  return plan;
}

// Whether another program made an index, view or trigger on the table
// since the rebuild left it: a put back would drop it.
bool ObjectsMadeSince(TovConnectionWindow& window, const std::string& schema, const std::string& table) {
  const std::optional<TTableInventory> inventory = ReadTableInventory(window, schema, table);
  return inventory && std::any_of(inventory->Dependents.begin(), inventory->Dependents.end(), [](const std::string& e) {
           for (const char* kind : {kRebuildIndex, kRebuildView, kRebuildTrigger})
             if (e.starts_with(std::string(kind) + kInventoryFieldSeparator)) return true;
           return false;
         });
}

// Runs a settle from the kept definitions: the table and the copy held from
// the judgement (the mark still there; the rows another program wrote in
// the table meanwhile put in the copy, so that they come back with its
// rows) to the copy's drop with its definitions. The rows the table holds
// then; none when something was not made (the way back named it) or
// nothing ran (said).
std::optional<long long> RunSettlePlan(TovConnectionWindow& window, const std::string& schema,
                                       const std::string& table, const TRebuildMark& mark, const TWayBackPlan& plan,
                                       bool finish) {
  const std::string qualifiedTable = QuoteIdent(schema) + "." + QuoteIdent(table);
  const std::string qualifiedCopy = QuoteIdent(schema) + "." + QuoteIdent(mark.Copy);
  TSettlePort port(window, schema, table);
  port.GuardRecordWayBack();
  std::string reason;
  const TWayBackJudgement judged = [&] {
    const std::vector<TRebuildMark> marks = ReadRebuildMarks(window, schema, table);
    if (std::none_of(marks.begin(), marks.end(), [&](const TRebuildMark& m) { return m.Copy == mark.Copy; })) {
      reason = kMarkGone;
      return false;
    }
    if (!finish && ObjectsMadeSince(window, schema, table)) {
      reason = kObjectsMadeSince;
      return false;
    }
    const std::optional<long long> rows = port.CountRows(qualifiedTable);
    const std::optional<long long> kept = port.CountRows(qualifiedCopy);
    if (!rows || !kept) {
      reason = kRowsDiffer;
      return false;
    }
    if (*rows == 0) return true;
    const std::vector<std::string> columns = CommonColumns(window, schema, table, mark.Copy);
    // Finished, rows with a column the copy lacks stay where they are:
    // the storage is then named as not made.
    if (finish && columns.size() != ReadStoredColumns(window, schema, table).size()) return true;
    std::vector<std::string> statements = RowsBackStatement(schema, mark.Copy, QuoteIdent(table), columns, plan.Separator);
    if (finish) statements.insert(statements.end(), {"DELETE FROM " + qualifiedTable, plan.Separator});
    if (!port.RunQuietly(statements, plan.Separator, reason)) return false;
    if (port.CountRows(qualifiedCopy) == *rows + *kept) return true;
    reason = kRowsDiffer;
    return false;
  };
  const TTableCompileOutcome outcome = RunWayBack(plan, port, judged);
  if (const std::string refused = port.Refused(); !refused.empty()) {
    MsgBox(refused + kLineBreak + kNotSettled, MB_ICONERROR);
    return std::nullopt;
  }
  if (outcome == TTableCompileOutcome::Refused) {
    if (!reason.empty()) MsgBox(reason + kLineBreak + kNotSettled, MB_ICONERROR);
    return std::nullopt;
  }
  if (outcome != TTableCompileOutcome::WentBack || !port.TableCode(mark.Copy).empty()) return std::nullopt;
  return CountTableRows(window, qualifiedTable);
}

// A rebuild ended between its stages whose definitions are in the data
// source: either way every definition it took down is made again.
void SettleFromDefinitions(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                           const TRebuildMark& mark, const TRebuildRecord& r) {
  const TWayBackPlan back = SettlePlan(window, schema, table, r, false);
  const TWayBackPlan finish = SettlePlan(window, schema, table, r, true);
  const auto listed = [&](const char* label, const TWayBackPlan& plan) {
    std::string text = label;
    for (const TWayBackStep& step : plan.Steps) {
      if (step.Kind == TWayBackStep::TKind::Storage) text += kLineBreak + OwnStorageDropText(schema, table);
      for (const std::string& line : WayBackTexts(step, plan.Separator)) text += kLineBreak + line;
    }
    return text + kLineBreak + "DROP TABLE " + QuoteIdent(schema) + "." + QuoteIdent(mark.Copy);
  };
  const std::string question = EndedHead(window, schema, table, mark) + kLineBreak + kMadeFromData + kLineBreak +
                               kEndedYes + kLineBreak + kEndedFinish + kLineBreak + kEndedCancel + kLineBreak +
                               listed(kEndedYesStatements, back) + kLineBreak +
                               listed(kEndedFinishStatements, finish) + kLineBreak + kLaterChoice;
  const int answer = MsgBox(question, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
  if (answer != IDYES && answer != IDNO) return;
  const bool finished = answer == IDNO;
  if (const std::optional<long long> rows =
          RunSettlePlan(window, schema, table, mark, finished ? finish : back, finished))
    MsgBox((finished ? kEndedFinished : kEndedBack) + Counted(rows), MB_ICONINFORMATION);
}

void SettleEndedRebuild(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                        const TRebuildMark& mark) {
  if (MarkOfSecondStage(mark)) {
    SettleCompletedRebuild(window, schema, table, mark);
    return;
  }
  std::string refused;
  if (const std::optional<TRebuildRecord> kept = ReadRebuildDefinitions(window, schema, table, mark, &refused)) {
    SettleFromDefinitions(window, schema, table, mark, *kept);
    return;
  }
  const std::string qualifiedCopy = QuoteIdent(schema) + "." + QuoteIdent(mark.Copy);
  const std::vector<std::string> putBack = PutBackStatements(window, schema, table, mark.Copy);
  if (putBack.empty()) return;
  const std::vector<std::string> finish = FinishStatements(window, schema, table, mark.Copy);
  const std::string drop = "DROP TABLE " + qualifiedCopy;
  std::string question = EndedHead(window, schema, table, mark) + kLineBreak;
  // Definitions that are there but not taken are named with why.
  if (!refused.empty()) question += kDefinitionsRefused + std::string(kLineBreak) + refused + kLineBreak;
  question += kLostWithRecord + std::string(kLineBreak) + kEndedYes;
  if (!finish.empty()) question += kLineBreak + std::string(kEndedFinish);
  question += kLineBreak + std::string(finish.empty() ? kEndedNo : kEndedCancel) + kLineBreak +
              Listed(kEndedYesStatements, putBack, drop);
  if (!finish.empty()) question += kLineBreak + Listed(kEndedFinishStatements, finish, drop);
  question += kLineBreak + std::string(finish.empty() ? kEndedQuestion : kLaterChoice);
  const int answer = MsgBox(question, finish.empty() ? MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2
                                                     : MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3);
  if (answer == IDYES) {
    if (const std::optional<long long> back = RunUnderHold(window, schema, table, mark, putBack, drop))
      MsgBox(kEndedBack + Counted(back) + kLineBreak + kLostWithRecord, MB_ICONINFORMATION);
  } else if (answer == IDNO && !finish.empty()) {
    if (const std::optional<long long> back = RunUnderHold(window, schema, table, mark, finish, drop))
      MsgBox(kEndedFinished + Counted(back) + kLineBreak + kLostWithRecord, MB_ICONINFORMATION);
  }
}

// A mark of a program on another machine: whether it has ended is the
// user's to say, asked naming that machine; No (the default) leaves it.
bool EndedElsewhereSaid(const std::string& schema, const std::string& table, const TRebuildMark& mark) {
  const std::optional<TMarkProgram> program = MarkProgram(mark);
  if (!program || program->Host == QSysInfo::machineHostName().toStdString()) return false;
  const std::string question = kOtherMachine + std::string(kLineBreak) + kEndedTableLabel + schema + "." + table +
                               kLineBreak + kMarkedCopyLabel + schema + "." + mark.Copy + kLineBreak + kMachineLabel +
                               program->Host + kLineBreak + kMarkLabel + mark.Text + kLineBreak +
                               kOtherMachineQuestion;
  return MsgBox(question, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
}

}  // namespace

void RecoverEndedRebuilds(TovConnectionWindow& window, const std::string& schema, const std::string& table) {
  if (table.empty()) return;
  const std::vector<TRebuildMark> marks = ReadRebuildMarks(window, schema, table);
  if (marks.empty() || !MayAlterTable(window, schema, table, window.Module().GetUserName())) return;
  const std::vector<std::string> own = RecordedCopies(window, schema, table);
  for (const TRebuildMark& mark : marks)
    if (std::find(own.begin(), own.end(), mark.Copy) == own.end() &&
        (MarkProgramEnded(mark) || EndedElsewhereSaid(schema, table, mark)))
      SettleEndedRebuild(window, schema, table, mark);
}
