// The port a table compile runs through and the steps every compile of a
// table shares.
#include "objedit/ftablecompile.h"

#include <sstream>

#include <QCoreApplication>

#include "app/core/dsymfoware.h"
#include "app/core/fobjddlcore.h"
#include "app/core/fobjectcore.h"
#include "app/core/fobjectreport.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovddlhooks.h"
#include "app/core/ovkinds.h"
#include "app/core/ovlinebreak.h"
#include "app/core/ovoptions.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "app/fobjddl.h"
#include "app/ovforms.h"
#include "objedit/core/fddlexeccore.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/objeditcore.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/core/rebuildrecord.h"
#include "objedit/objeditor.h"
#include "objedit/core/findexcore.h"
#include "objedit/core/fviewcatalog.h"
#include "objedit/rgrant.h"
#include "objedit/rstorage.h"
#include "platform/folders.h"
#include "platform/qstr.h"
#include "platform/savefile.h"
#include "ui/ovgrid.h"
#include "ui/ovstdctl.h"

namespace {

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

constexpr const char* kSavedDefinitionsSuffix = "_rebuild";
constexpr const char* kIndexUnwritten = "インデックスの定義を読み込めないため、処理を中止しました: ";

// Sets an option for the life of the scope.
template <class T>
class TOptionScope {
 public:
  TOptionScope(T& option, T value) : option_(option), saved_(option) { option_ = value; }
  ~TOptionScope() { option_ = saved_; }
  TOptionScope(const TOptionScope&) = delete;
  TOptionScope& operator=(const TOptionScope&) = delete;

 private:
  T& option_;
  T saved_;
};

std::string JoinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + kLineBreak;
  return text;
}

}  // namespace

namespace {

bool SharedHistory() {
  const TSourceHistory history = BeforeSourceHistory(AppOption);
  return history.Enabled && !history.Dir.empty();
}

std::string SavedDefinitionsFolder(const std::string& schema) {
  return HistoryFolder(SharedHistory() ? BeforeSourceHistory(AppOption).Dir : WorkFolder(), schema, kTableKind);
}

}  // namespace

std::string SavedDefinitionsPath(const std::string& schema, const std::string& table) {
  const std::string folder = SavedDefinitionsFolder(schema);
  // A history folder a team shares is the user's choice; the work folder is
  // the user's alone.
  if (!(SharedHistory() ? platform::CreateFolder(folder) : platform::CreatePrivateFolder(folder))) return {};
  return HistoryFilePath(folder, SanitizeFileName(table + kSavedDefinitionsSuffix), true);
}

std::string RebuildRecordFolder(const std::string& schema) { return HistoryFolder(WorkFolder(), schema, kTableKind); }

std::vector<std::string> ObjectDDLLines(TovConnectionWindow& window, int kind, const std::string& schema,
                                        const std::string& name) {
  const TOptionScope<int32_t> always(ScriptOption.Schema, kSchemaAlways);
  // Made again as it stands: the script option that leaves blank lines
  // out is for scripts, not for what a rebuild makes.
  const TOptionScope<bool> keepLines(ScriptOption.NullLine, false);
  std::ostringstream stream;
  GenerateDDL(window, kind, schema, name, stream, "", "");
  // Each statement written is kept whole, one entry: no line of its text
  // is cut from it later.
  return StatementEntries(SplitLines(stream.str()), AppOption.Separator);
}

TConnectionCompilePort::TConnectionCompilePort(TovConnectionWindow& window, std::string schema, std::string table,
                                               TDDLRun stages)
    : window_(window), schema_(std::move(schema)), stages_(stages), table_(std::move(table)) {}

TStageRun TConnectionCompilePort::RunStage(const std::vector<std::string>& statements, bool more,
                                           const std::function<void()>& beforeRun,
                                           const std::function<void()>& beforeCommit) {
  const TOptionScope<bool> close(AppOption.CloseDDL, more || AppOption.CloseDDL);
  std::vector<std::string> list = statements;
  TStageRun run;
  const auto stage = [&] {
    if (beforeRun) beforeRun();
    RunDDLExecAndWait(window_, list, stages_);
    // What it judges is read in the stage's own transaction.
    const TReadsInHold inside(window_.Module().Connection);
    beforeCommit();
  };
  try {
    if (beforeRun)
      RunHoldingTables(window_, {QuoteIdent(schema_) + "." + QuoteIdent(table_)}, stage);
    else
      RunInOneTransaction(window_, stage);
    run.Completed = true;
  } catch (const EAbort&) {
  } catch (const EStageRefused&) {
  } catch (const std::exception& e) {
    MsgBox(e.what(), MB_ICONERROR);
  }
  return run;
}

bool TConnectionCompilePort::RunQuietly(const std::vector<std::string>& statements, const std::string& separator,
                                        std::string& reason) {
  try {
    RunInOneTransaction(window_, [&] {
      for (const std::string& batch : ScriptBatches(statements, separator)) {
        if (guard_) guard_->Before(batch);
        window_.ExecSQL(batch);
        if (guard_) guard_->After(window_, batch);
      }
    });
    if (guard_) guard_->Committed();
    return true;
  } catch (const std::exception& e) {
    if (guard_) guard_->RolledBack();
    // The caller names what failed, with this reason, in its one message.
    reason = e.what();
    return false;
  }
}

void TConnectionCompilePort::GuardRecordWayBack() { guard_.emplace(schema_, table_); }

std::string TConnectionCompilePort::Refused() const { return guard_ ? guard_->Refused() : std::string(); }

std::string TConnectionCompilePort::TableCode(const std::string& name) {
  std::string code;
  CatalogueRead(window_, [&] { code = window_.GetTableCode(window_.Module().Connection.DataSource, schema_, name); });
  return code;
}

namespace {
// A held run that returned false: rolled back without a message of its own.
struct TNotHeld {};
}  // namespace

bool TConnectionCompilePort::RunHeld(const std::vector<std::string>& tables,
                                     const std::function<bool(std::string& reason)>& run, std::string& reason) {
  if (guard_) guard_->HoldBegins();
  try {
    RunHoldingTables(window_, tables, [&] {
      if (!run(reason)) throw TNotHeld{};
    });
    return true;
  } catch (const TNotHeld&) {
  } catch (const std::exception& e) {
    reason = e.what();
  }
  // The steps the hold ran were rolled back with it.
  if (guard_) guard_->HoldRolledBack();
  return false;
}

namespace {
// One name serves every step: each is released or rolled back before the next.
constexpr const char* kStepSavepoint = "ORV_WAYBACK_STEP";
}  // namespace

bool TConnectionCompilePort::RunUndoable(const std::function<bool(std::string& reason)>& step, std::string& reason) {
  window_.ExecSQL(std::string("SAVEPOINT ") + kStepSavepoint);
  const bool ran = step(reason);
  if (!ran) {
    // A failure the server rolled the whole transaction back for (a full
    // disk) ends the hold, named by the step's own reason.
    try {
      window_.ExecSQL(std::string("ROLLBACK TO SAVEPOINT ") + kStepSavepoint);
    } catch (const std::exception&) {
      throw std::runtime_error(reason);
    }
  }
  window_.ExecSQL(std::string("RELEASE SAVEPOINT ") + kStepSavepoint);
  return ran;
}

bool TConnectionCompilePort::WaitForTurn(const std::string& table, const std::string& held,
                                         std::chrono::seconds waited) {
  if (!wait_) wait_ = std::make_unique<TWaitTurnDialog>();
  wait_->ShowWait(table, held, waited);
  // Between two tries of the hold: the wait is painted and an Esc seen.
  QCoreApplication::processEvents();
  return !wait_->Stopped();
}

void TConnectionCompilePort::TurnCame() { wait_.reset(); }

std::optional<std::string> TConnectionCompilePort::ReadBaseDso() {
  bool ok = false;
  const std::vector<std::string> report =
      TableReport(window_, table_, TableReportControl(schema_, table_), ok);
  std::optional<std::string> base = ok ? BaseDsoName(report) : std::nullopt;
  if (!base) MsgBox(kLoadFailed, MB_ICONERROR);
  return base;
}

std::optional<std::vector<std::string>> TConnectionCompilePort::OwnStorageDrops(const std::string& separator,
                                                                                 std::string& reason) {
  try {
    return ::OwnStorageDrops(window_, schema_, table_, separator, reason);
  } catch (const std::exception& e) {
    reason = e.what();
    return std::nullopt;
  }
}

bool TConnectionCompilePort::RunStatement(const std::string& statement) {
  try {
    RunInOneTransaction(window_, [&] { window_.ExecSQL(statement); });
    return true;
  } catch (const std::exception& e) {
    MsgBox(std::string(e.what()) + kLineBreak + statement, MB_ICONERROR);
    return false;
  }
}

void TConnectionCompilePort::ShowError(const std::string& message) { MsgBox(message, MB_ICONERROR); }

void TConnectionCompilePort::ShowInfo(const std::string& message) { MsgBox(message, MB_ICONINFORMATION); }

std::optional<long long> TConnectionCompilePort::CountRows(const std::string& qualified) {
  return CountTableRows(window_, qualified);
}

std::optional<TTableInventory> TConnectionCompilePort::Inventory(const std::string& name) {
  std::optional<TTableInventory> inventory;
  try {
    // Inside a stage the stage's own transaction is read, never ended.
    if (window_.Module().Connection.InTransaction())
      inventory = ReadTableInventory(window_, schema_, name);
    else
      CatalogueRead(window_, [&] { inventory = ReadTableInventory(window_, schema_, name); });
  } catch (const std::exception&) {
    // Unread: a rebuild keeps no inventory, a way back drops nothing.
    inventory.reset();
  }
  return inventory;
}

std::string TConnectionCompilePort::HeldElsewhere(const std::string& own, const std::vector<std::string>& ownCopies) {
  return RebuildHeldElsewhere(window_, schema_, table_, own, ownCopies);
}

std::optional<TTableBasis> TConnectionCompilePort::Basis(const std::string& name) {
  return ReadTableBasis(window_, schema_, name);
}

bool TableAsRead(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                 const TTableBasis& basis) {
  const std::vector<std::string> lines = BasisChange(basis, ReadTableBasis(window, schema, table));
  if (lines.empty()) return true;
  std::string text = Format(kDefinitionChanged, {QuoteIdent(schema) + "." + QuoteIdent(table)});
  for (const std::string& line : lines) text += kLineBreak + line;
  MsgBox(text, MB_ICONWARNING);
  return false;
}

std::optional<TTableCompileOutcome> RunTableRebuild(TovConnectionWindow& window, TTableCompile& c,
                                                    bool askDataLoss, bool existing) {
  // Never a second rebuild, nor an ALTER, of a table another program
  // rebuilds or asks about.
  if (const std::string held = RebuildHeldElsewhere(window, c.Schema, c.Name); !held.empty()) {
    MsgBox(held, MB_ICONWARNING);
    return std::nullopt;
  }
  if (c.Rebuild) {
    // Nothing is dropped unless the report the stages need can be read.
    if (!c.Remote) {
      bool ok = false;
      TableReport(window, c.Name, TableReportControl(c.Schema, c.Name), ok);
      if (!ok) {
        MsgBox(kLoadFailed, MB_ICONERROR);
        return std::nullopt;
      }
    }
    c.Owner = ReadTableOwner(window, c.Schema, c.Name);
    c.IndexComments = ReadIndexComments(window, c.Schema, c.Name);
    c.Dependents = ReadTableDependents(window, c.Schema, c.Name,
                                       [&](int kind, const std::string& schema, const std::string& name) {
                                         // A view comes back with its column list and comments;
                                         // a view or trigger is one statement, its text as stored.
                                         return OneStatement(kind == okView ? ViewDefinitionLines(window, schema, name)
                                                                            : ObjectDDLLines(window, kind, schema, name),
                                                             c.Separator);
                                       });
  }
  // An index whose definition could not be read whole would be lost by the
  // drop: nothing runs (the report's own message has been shown).
  for (size_t i = 0; i < c.Indexes.size(); ++i)
    if (StatementsEmpty(c.Indexes[i])) {
      const std::string name = i < c.IndexNames.size() ? c.Schema + "." + c.IndexNames[i] : c.Schema + "." + c.Name;
      MsgBox(kIndexUnwritten + name, MB_ICONERROR);
      return std::nullopt;
    }
  if (askDataLoss && MsgBox(kDataLostQuestion, kWarningFlags) != IDYES) return std::nullopt;
  const std::vector<std::string> unwritten = UnwrittenDependents(c);
  if (!unwritten.empty()) {
    std::string question = kDependentsLostQuestion;
    for (const std::string& name : unwritten) question += kLineBreak + name;
    question += std::string(kLineBreak) + kContinueQuestion;
    if (MsgBox(question, kWarningFlags) != IDYES) return std::nullopt;
  }
  // The rows go into the copy by the names of the columns as stored.
  if (c.Rebuild && c.KeepData && c.OldColumns.empty()) {
    for (const TStoredColumn& column : ReadStoredColumns(window, c.Schema, c.Name)) c.OldColumns.push_back(column.Name);
    if (c.OldColumns.empty()) {
      MsgBox(kLoadFailed, MB_ICONERROR);
      return std::nullopt;
    }
  }
  std::vector<std::string> list = TableCompileStatements(c);
  if (!ShowDDLPreview(list, c.Schema, c.Name)) return std::nullopt;
  if (existing) SaveSourceBefore(window, c.Schema, c.Name, kTableKind);
  if (c.Rebuild) {
    const std::string path = SavedDefinitionsPath(c.Schema, c.Name);
    c.SavedAt = path;
    // Never written through a link put in its place.
    if (const int error = path.empty() ? EACCES : platform::SaveWorkFile(path, JoinedLines(SavedDefinitions(c)))) {
      MsgBox(platform::CannotWriteText(path.empty() ? SavedDefinitionsFolder(c.Schema) : path, error), MB_ICONERROR);
      return std::nullopt;
    }
    // With the rows set aside the rebuild is recorded: a kill between its
    // stages leaves them in the copy, and the next logon finds them.
    if (c.KeepData) {
      c.RecordAt = RebuildRecordPath(RebuildRecordFolder(c.Schema), path);
      c.DataSource = window.Module().Connection.DataSource;
      c.User = window.Module().GetUserName();
    }
  }
  TConnectionCompilePort port(window, c.Schema, c.Name, c.Rebuild ? TDDLRun::RebuildStage : TDDLRun::StopAtError);
  const TTableCompileOutcome outcome = RunTableCompile(c, list, port);
  if (outcome == TTableCompileOutcome::Compiled) SaveSourceAfter(window, c.Schema, c.Name, kTableKind);
  return outcome;
}

