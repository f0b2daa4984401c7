#include "objedit/ftablerecover.h"

#include <cstring>

#include "app/core/fobjddlcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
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
constexpr const char* kSavedLabel = "定義の保存先: ";
constexpr const char* kUndoQuestion = "再作成を元に戻しますか？（いいえ: 後で行います）";
constexpr const char* kRebuildFinished = "テーブルの再作成は完了していました。退避テーブルを削除しました。";
constexpr const char* kRebuildCountsDiffer =
    "テーブルの再作成は完了していますが、件数が退避テーブルと一致しないため、退避テーブルを残しました。";
constexpr const char* kRebuildLost = "テーブルも退避テーブルも見つかりません。";
constexpr int kUndoFlags = MB_YESNO | MB_ICONWARNING;
constexpr const char kListSeparator[] = ", ";

struct TFound {
  std::string Path;
  TRebuildRecord Record;
  TRebuildFinding State;
};

std::string Qualified(const TRebuildRecord& r, const std::string& name) { return r.Schema + "." + name; }

std::string Rows(const std::optional<long long>& rows) {
  return rows ? std::to_string(*rows) + kRowsSuffix : std::string("?");
}

// How one rebuild stands, as its lines of a message.
std::string Described(const TFound& f) {
  const TRebuildRecord& r = f.Record;
  std::string text = kTableLabel + Qualified(r, r.Table) + " " +
                     (f.State.TableExists ? Rows(f.State.TableRows) : std::string(kNoTable));
  text += kRecoverLineBreak + std::string(kCopyLabel) + Qualified(r, r.Copy) + " " + Rows(f.State.CopyRows);
  if (!f.State.Missing.empty()) {
    std::string missing;
    for (const std::string& name : f.State.Missing) missing += (missing.empty() ? "" : kListSeparator) + name;
    text += kRecoverLineBreak + std::string(kMissingLabel) + missing;
  }
  if (!r.Saved.empty()) text += kRecoverLineBreak + std::string(kSavedLabel) + r.Saved;
  return text;
}

void Forget(const std::string& path) {
  if (const int error = RemoveRebuildRecord(path))
    MsgBox(std::string(kCannotKeepRecord) + path + kRecoverLineBreak + std::strerror(error), MB_ICONERROR);
}

// The copy of a finished rebuild dropped once the counts are equal.
bool DropFinishedCopy(TovConnectionWindow& window, const TFound& f) {
  const TRebuildRecord& r = f.Record;
  if (!f.State.TableRows || !f.State.CopyRows || *f.State.TableRows != *f.State.CopyRows) return false;
  TConnectionCompilePort port(window, r.Schema, r.Table);
  return port.RunStatement("DROP TABLE " + QuoteIdent(r.Schema) + "." + r.Copy);
}

void Undo(TovConnectionWindow& window, TFound& f) {
  TRebuildRecord& r = f.Record;
  TWayBackPlan plan{r.Schema, r.Table, r.Separator, r.Copy, r.Saved, r.WayBack};
  if (f.State.TableExists) AddWayBackDrop(plan);
  r.Stage = TRebuildStage::GoingBack;
  if (const int error = WriteRebuildRecord(f.Path, r)) {
    MsgBox(std::string(kCannotKeepRecord) + f.Path + kRecoverLineBreak + std::strerror(error), MB_ICONERROR);
    return;
  }
  TConnectionCompilePort port(window, r.Schema, r.Table);
  if (RunWayBack(plan, port) == TTableCompileOutcome::WentBack) Forget(f.Path);
}

std::vector<std::string> RecordRoots() {
  const TSourceHistory history = BeforeSourceHistory(AppOption);
  std::vector<std::string> roots{WorkFolder()};
  if (history.Enabled && !history.Dir.empty()) roots.insert(roots.begin(), history.Dir);
  return roots;
}

}  // namespace

void RecoverTableRebuilds(TovConnectionWindow& window, const std::string& schema, const std::string& table) {
  const std::string dataSource = UpperCase(window.Module().Connection.DataSource);
  std::vector<TFound> unfinished;
  std::vector<std::string> told;
  for (const std::string& path : FindRebuildRecords(RecordRoots())) {
    std::optional<TRebuildRecord> record = ReadRebuildRecord(path);
    if (!record || UpperCase(record->DataSource) != dataSource) continue;
    if (!table.empty() && (record->Schema != schema || record->Table != table)) continue;
    TFound f{path, std::move(*record), {}};
    f.State = FindRebuildState(window, f.Record);
    switch (JudgeRebuild(f.Record, f.State)) {
      case TRebuildVerdict::Gone:
        Forget(path);
        break;
      case TRebuildVerdict::Lost:
        told.push_back(kRebuildLost + std::string(kRecoverLineBreak) + Described(f));
        Forget(path);
        break;
      case TRebuildVerdict::Finished:
        if (DropFinishedCopy(window, f)) {
          told.push_back(kRebuildFinished + std::string(kRecoverLineBreak) + Described(f));
          Forget(path);
        } else {
          told.push_back(kRebuildCountsDiffer + std::string(kRecoverLineBreak) + Described(f));
        }
        break;
      case TRebuildVerdict::Unfinished:
        unfinished.push_back(std::move(f));
        break;
    }
  }
  if (!told.empty()) {
    std::string message;
    for (const std::string& text : told) message += (message.empty() ? "" : kRecoverLineBreak) + text;
    MsgBox(message, MB_ICONINFORMATION);
  }
  if (unfinished.empty()) return;
  std::string question = kUnfinishedRebuild;
  for (const TFound& f : unfinished) question += kRecoverLineBreak + Described(f);
  question += kRecoverLineBreak + std::string(kUndoQuestion);
  if (MsgBox(question, kUndoFlags) != IDYES) return;
  for (TFound& f : unfinished) Undo(window, f);
}
