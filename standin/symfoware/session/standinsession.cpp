#include "standin/symfoware/session/standinsession.h"

#include "standin/symfoware/values/typedfunctions.h"

#include <sqlite3.h>

#include <QAbstractEventDispatcher>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QTimer>
#include <algorithm>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <thread>
#include <utility>

namespace symfoware {

namespace {

using platform::SqlError;
using platform::TFieldType;

const char kNoDatabase[] = "データベースが見つかりません: ";
const char kConnectedUser[] = "JYP3516E 接続中の利用者は削除できません: ";
// How often an idle program's session looks for an administrator's request
// to end it, and a statement running meanwhile: every so many of SQLite's
// steps, once the time has passed since the last look.
constexpr int kEndRequestLookMillis = 200;
constexpr int kEndLookSteps = 1000;
const char kCaseSensitiveLike[] = "PRAGMA case_sensitive_like = ON";

QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

StandinSession::StandinSession(const std::string& folder, const std::string& user, const std::string& password,
                               const std::string& traceFolder, TStatementLocks statementLocks)
    : StandinSession(
          folder, [&](QSqlDatabase& db) { return LoggedOnUser(db, user, password); }, traceFolder, statementLocks,
          TCatalogueMade::Before) {}

StandinSession::StandinSession(const TMadeFolder& made, const std::string& traceFolder,
                               TStatementLocks statementLocks)
    : StandinSession(made.Folder(), [&](QSqlDatabase&) { return made.Admin(); }, traceFolder, statementLocks,
                     TCatalogueMade::JustNow) {}

StandinSession::StandinSession(const std::string& folder, const TLogon& logon, const std::string& traceFolder,
                               TStatementLocks statementLocks, TCatalogueMade made)
    : SqlSession(AddSqliteConnection()), folder_(folder), trace_(traceFolder) {
  for (std::string& warning : CheckDataSourceFolder(folder)) AddLogonWarning(std::move(warning));
  std::string catalogue = SchemaFilePath(folder, kCatalogueSchema);
  if (!QFileInfo::exists(Q(catalogue))) throw SqlError(StandinMessage(kNoDatabase + folder));
  OpenCommitFile(Database(), folder);
  handle_ = SqliteHandle(Database());
  Attach(kCatalogueSchema);
  user_ = logon(Database());
  if (made == TCatalogueMade::Before) KeepCatalogueKeys(Database());
  for (const std::string& schema : UserSchemas()) Attach(schema);
  // A user's query of the catalogue alone may run on the connection
  // beside the session's (OpenRows): it reads there as here.
  const auto readAsTheSession = [](QSqlDatabase& db) {
    symfoware::Run(db, kCaseSensitiveLike);
    MakeBareCatalogueViews(db);
  };
  readAsTheSession(Database());
  reads_ = std::make_unique<TCatalogueReads>(Database(), folder_, [this, readAsTheSession](QSqlDatabase& beside) {
    sqlite3_busy_handler(SqliteHandle(beside), &StandinSession::WaitBeside, this);
    RegisterSequenceReads(SqliteHandle(beside), *sequenceValues_);
    readAsTheSession(beside);
  });
  sequenceValues_ = std::make_unique<TSequenceValues>(folder_);
  RegisterFunctions(handle_, *sequenceValues_);
  RegisterUserFunctions(handle_, user_);
  RegisterConstraintActions(handle_);
  RegisterRoutineFunction(handle_);
  lengths_ = std::make_unique<TLengthChecks>(Database(), *reads_);
  shapes_ = std::make_unique<TShapedStatements>(Database());
  queries_ = std::make_unique<TKeptQueries>(handle_);
  upkeep_ = std::make_unique<CatalogueUpkeep>(Database(), user_);
  names_ = std::make_unique<TStatementNames>(handle_, user_, BareCatalogueViewNames(), *reads_);
  assignedChecks_ = std::make_unique<TAssignedChecks>();
  record_ = std::make_unique<TSessionRecord>(folder_, user_);
  tableLocks_ = std::make_unique<TTableLocks>(folder_, *record_, handle_, statementLocks);
  version_ = std::make_unique<TCatalogueVersion>(*reads_, record_->Signals());
  privileges_ = std::make_unique<TPrivileges>(Database(), user_, *reads_);
  sqlite3_busy_handler(handle_, &StandinSession::WaitForLock, this);
  // A statement or commit running when the request comes is interrupted,
  // and its transaction rolled back, as a server ends it.
  sqlite3_progress_handler(handle_, kEndLookSteps, &StandinSession::LookForEnd, this);
  // A program idle in its event loop frees its locks as soon as an
  // administrator asks, as a server's session would.
  if (QAbstractEventDispatcher::instance()) {
    endLook_ = std::make_unique<QTimer>();
    QObject::connect(endLook_.get(), &QTimer::timeout, [this] {
      const TTableLocks::TOwnWork work(*tableLocks_);
      sqlite3* db = handle_;
      if (IdleStatements(db)) EndIfRequested();
      // Another program waits to commit what an open result reads.
      if (!openResults_->empty() && CommitWaitsForReads(db)) ReleaseReads({});
      if (!besideResults_->empty() && CommitWaitsForReads(reads_->BesideHandle())) SpoolBesideResults();
    });
    endLook_->start(kEndRequestLookMillis);
  }
  TOpenSessions& open = OpenSessions();
  const std::lock_guard<std::mutex> hold(open.lock);
  open.sessions[this] = {folder_,
                         user_,
                         handle_,
                         {},
                         [this](const std::set<std::string>& schemas) { ReleaseReads(schemas); },
                         std::this_thread::get_id()};
  privileges_->Install();
  SweepSchemaFiles();
}

StandinSession::~StandinSession() {
  // What the program did not commit goes, as at any close, and with it
  // the files of the schemas it made.
  if (!unsettledSchemaFiles_.empty() && sqlite3_get_autocommit(handle_) == 0)
    sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
  SettleSchemaFiles();
  version_.reset();
  TOpenSessions& open = OpenSessions();
  const std::lock_guard<std::mutex> hold(open.lock);
  open.sessions.erase(this);
}

std::string StandinSession::Rewrite(const std::string& sql) const {
  std::string rewritten, failure;
  // Raised with nothing of the rewrite left to undo: a script of refused
  // rows pays for one frame's unwinding, not for each of the rewrite's.
  if (!TryRewrite(sql, rewritten, failure)) throw SqlError(failure);
  return rewritten;
}

bool StandinSession::TryRewrite(const std::string& sql, std::string& rewritten, std::string& failure) const {
  bool ran = false;
  try {
    ran = Rewritten(sql, failure);
  } catch (const SqlError& e) {
    // The catalogue followed before the statement may meet the disk's failure.
    const std::string coded = DiskCoded(e.what());
    if (coded != e.what()) throw SqlError(coded);
    throw;
  }
  if (!ran) return false;
  rewritten = run_.text;
  return true;
}

bool StandinSession::Rewritten(const std::string& sql, std::string& failure) const {
  const TTableLocks::TOwnWork work(*tableLocks_);
  StatementStarts(sql);
  const TOwnStatements own(*privileges_);
  {
    TOpenSessions& open = OpenSessions();
    const std::lock_guard<std::mutex> hold(open.lock);
    open.sessions[this].statement = sql;
  }
  EndStatementLocks();
  tableLocks_->StatementStarts();
  // A statement that fails waiting for the catalogue is journalled as the
  // others, and gives back what it took.
  const auto refused = [&](const SqlError& e) {
    statementFailed_ = true;
    tableLocks_->StatementFailed();
    Journalize(sql, {}, -1, e.what());
  };
  try {
    HoldCatalogueBeforeReading(sql);
  } catch (const SqlError& e) {
    refused(e);
    throw;
  }
  // Decided from the catalogue as it stands once the statement holds its
  // tables: a definition or grant another session committed while it
  // waited for them is decided from again. Its holds keep further changes
  // of the tables it writes out until it is done.
  for (;;) {
    const_cast<StandinSession*>(this)->FollowSchemas();
    const long long decidedAt = crossSeenAt_;
    if (!Decide(sql, failure)) return false;
    TakeStatementLocks(sql);
    // A NEXTVAL writes the catalogue: its write lock is waited for before
    // SQLite runs the statement, which could only fail at once with the
    // catalogue read.
    if (TakesSequenceValue(run_.tokens)) {
      try {
        const_cast<StandinSession*>(this)->HoldCatalogue(sql);
      } catch (const SqlError& e) {
        refused(e);
        throw;
      }
    }
    if (version_->Read(decidedAt) == decidedAt) break;
  }
  try {
    HoldExclusiveFiles(sql);
  } catch (const SqlError& e) {
    refused(e);
    throw;
  }
  const std::string& text = run_.text;
  if (trace_.Active()) {
    trace_.Start();
    rewritten_ = text;
  }
  // The length checks' probe of the statement set an authorizer of its own.
  privileges_->Starts(run_);
  privileges_->Install();
  if (!rowRefusedUntaken_) return true;
  ReportRowRefusedUntaken(sql);
  failure = wordedFailure_->text;
  return false;
}

bool StandinSession::Decide(const std::string& sql, std::string& failure) const {
  sqlite3* db = handle_;
  // Refused while read, before anything ran: journalled as the others.
  const auto refused = [&](const std::string& refusal) {
    statementFailed_ = true;
    Journalize(sql, {}, -1, refusal);
  };
  try {
    // Decided once per shape of statement until the catalogue may have changed.
    runs_.Run(
        sql,
        [&](const std::string& text, const std::vector<TTokenPlace>* places) {
          return StatementRun(text, {db, *names_, crossViews_, refusedViews_}, places);
        },
        run_);
    // The shape's decision holds this statement's literals: they are read
    // as the server reads them, before any row.
    RefuseLiteralValues(run_.text);
    if (run_.assigned)
      if (std::optional<std::string> refusal = assignedChecks_->Refusal(run_.tokens, *run_.assigned)) {
        refused(*refusal);
        failure = *std::move(refusal);
        return false;
      }
  } catch (const SqlError& e) {
    refused(e.what());
    throw;
  }
  runSource_ = sql;
  followedForSource_ = true;
  rollbacksAtStart_ = upkeep_->Rollbacks();
  const std::string& text = run_.text;
  const bool writesRows = WritesRowsKind(run_.kind);
  // The length checks follow the catalogue as read for this statement.
  if (writesRows && !version_->LastRead()) throw SqlError(StandinMessage(version_->Failure()));
  // A kept shape's statement is looked up by its shape, made once; another
  // by the table it writes first, which costs no shape. A row whose
  // literals were all checked above may need no triggers.
  const bool decided = writesRows && DecidedRow(run_, decidedLists_, decidedRow_);
  decidedRow_.read = names_.get();
  lengths_->BeforePrepare(
      std::string_view(text).substr(run_.start),
      writesRows && !runs_.LastKept() ? WriteTarget(run_.tokens) : std::string(),
      [this]() -> const std::string& { return runs_.RowShape([this] { return StatementShape(run_.tokens); }); },
      writesRows, upkeep_->Rollbacks(), version_->LastRead().value_or(0), decided ? &decidedRow_ : nullptr);
  // What was read of the catalogue for a statement that writes rows
  // leaves no read lock in a transaction that has written nothing: the
  // statement waits for its write lock holding nothing another's commit
  // waits for, and never upgrades a read lock (which SQLite refuses at
  // once, without a wait).
  if (writesRows) LetGoOfReads(db);
  return true;
}

bool StandinSession::ExecUnbound(QSqlQuery& query, const std::string& rewritten) {
  if (!SqlSession::ExecUnbound(query, rewritten)) {
    KeepRefusal(query.lastError(), rewritten);
    return false;
  }
  if (!query.isSelect()) return true;
  while (query.next()) {
  }
  return !query.lastError().isValid();
}

void StandinSession::KeepRefusal(const QSqlError& failure, const std::string& rewritten) {
  // SQLite's own refusal to compile the statement (not a lock, not the
  // user's privileges, not the session's end), of a kept shape.
  if (failure.type() != QSqlError::StatementError || failure.nativeErrorCode() != QString::number(SQLITE_ERROR) ||
      privileges_->Refusal())
    return;
  const std::string* standIns = runs_.LastStandIns(rewritten);
  if (!standIns) return;
  // Kept when the stand-ins' run is refused in the same words: neither
  // the values nor the place SQLite stopped at are in them.
  const TOwnStatements own(*privileges_);
  sqlite3_stmt* probe = nullptr;
  const int compiled = sqlite3_prepare_v2(handle_, standIns->c_str(), static_cast<int>(standIns->size()), &probe, nullptr);
  const bool same = compiled == SQLITE_ERROR && QString::fromUtf8(sqlite3_errmsg(handle_)) == failure.databaseText();
  sqlite3_finalize(probe);
  if (same) runs_.KeepRefusal(failure);
}

std::optional<bool> StandinSession::ExecKept(QSqlQuery*& query, const std::string& rewritten) {
  // Refused as the statement of its shape before it was, until the
  // catalogue, a rollback or the session's DDL may have changed that.
  if (const QSqlError* refused = runs_.LastRefusal(rewritten)) return shapes_->Refuse(query, rewritten, *refused);
  std::optional<bool> ran;
  // An INSERT's row is checked before SQLite takes a lock for it, by the
  // checks of the one table the statement just decided writes.
  const TMakeRowCheck rowCheck = [this](const std::string& shape) { return RowCheckOf(shape); };
  const TMakeRowCheck* check = rewritten == run_.text && lengths_->LastWritten().size() == 1 ? &rowCheck : nullptr;
  if (const std::string* shape = runs_.LastWriteShape(rewritten, keptValues_)) {
    ran = shapes_->Exec(query, *shape, keptValues_, check, lengths_->Syncs(), runs_.LastInsertShape(*shape));
  } else if (const std::optional<TInsertShape> insert = rewritten == run_.text && run_.tokensOfText
                                                            ? InsertShape(rewritten, run_.tokens)
                                                            : InsertShape(rewritten)) {
    ran = shapes_->Exec(query, insert->Text, insert->Values, check, lengths_->Syncs(), &*insert);
  }
  if (ran) CountPreparedRun();
  return ran;
}

bool StandinSession::Intercept(const std::string& text) {
  const TTableLocks::TOwnWork work(*tableLocks_);
  // A statement left to SQLite keeps its locks while SQLite runs it: its
  // end (Ran, StatementDone) lets go of them.
  auto locks = qScopeGuard([this] { EndStatementLocks(); });
  // What the statement is is read past the comments before it; the
  // journal keeps it as sent, not as the stand-in runs it (a column's
  // type with its collation). The text is the one just rewritten, but for
  // a statement prepared before.
  const std::string shown = WrittenSource(text);
  const TStatementRun& run = text == run_.text ? run_ : (run_ = ReadRun(text));
  const std::string sql = text.substr(run.start);
  const bool alone = sqlite3_get_autocommit(handle_) != 0;
  tableHanded_.reset();
  try {
    if (const std::optional<std::string> message = InjectedFailure(shown)) throw SqlError(*message);
    // Rows are SQLite's alone; none of the catalogue's statements below
    // need to read them.
    if (IsRowKind(run.kind)) {
      locks.dismiss();
      return false;
    }
    // The words every upkeep pass below reads, cut once from the reading.
    const std::vector<QString> words = UpkeepWords(text, run.tokens);
    // A table whose definition changes is held against its writers, who
    // decided from the definition it changes, waited for before the
    // catalogue is.
    const std::optional<TTableName> defined = DefinedTable(run, text, run.tokens, words);
    if (defined) {
      tableLocks_->Take(*defined, TTableLockMode::Define, shown, LookWhileWaiting());
      // What the decision read of the table's file is let go of, in a
      // transaction that has written nothing: SQLite refuses a reader's
      // write at once, and lets only one that reads nothing wait.
      if (sqlite3_txn_state(handle_, defined->first.c_str()) == SQLITE_TXN_READ) LetGoOfReads(handle_);
    }
    HoldCatalogue(run.tokens, shown);
    if (defined) HoldTableFile(*defined, shown);
    privileges_->CheckStatement(sql, words, run);
    RefuseDropOfConnectedUser(run.tokens);
    // The query of a table made from one is compiled as the user's: it
    // reads only what the user may.
    std::optional<TTableFromQuery> fromQuery;
    try {
      fromQuery = TableFromQuery(handle_, text, run.tokens);
    } catch (const SqlError&) {
      if (const std::optional<std::string> refusal = privileges_->Refusal()) throw SqlError(*refusal);
      throw;
    }
    const TOwnStatements own(*privileges_);
    // The catalogue as followed for the checks before a lock is waited for.
    const long long checkedAt = crossSeenAt_;
    const auto moved = [this, checkedAt] {
      if (version_->Read(checkedAt) == checkedAt) return false;
      FollowSchemas();
      return true;
    };
    if (InterceptTransactionEnd(run.tokens) ||
        (IsLockTable(run.tokens) &&
         LockTable(Database(), *privileges_, words, *tableLocks_, shown, LookWhileWaiting(), moved))) {
      Journalize(shown, {}, -1, {});
      return true;
    }
    // What a failure undoes, the constraints' triggers follow before the
    // next statement. A table made takes part only in its own keys' rules
    // and in those of the keys naming it: once made, only those follow.
    const bool makesTable = CreatesTable(run.tokens);
    const bool rulesWereStale = rulesStale_;
    rulesStale_ = rulesStale_ || MayChangeConstraintRules(run.tokens);
    crossStale_ = true;
    const TUpkeepPasses may = UpkeepPassesOf(run.tokens);
    DropSchemasOfDroppedUser(run.tokens);
    if (!InterceptCreateSchema(run.tokens, shown) && !InterceptDropSchema(run.tokens, shown) &&
        !upkeep_->Allocate(words) &&
        !upkeep_->Storage(text, run.tokens) && !upkeep_->Drop(words) &&
        !(fromQuery && upkeep_->CreateTableFrom(*fromQuery)) && !upkeep_->CreateTableOn(text, run.tokens, shown) &&
        !upkeep_->CreateView(text, run.tokens, shown) && !upkeep_->AlterTable(text, run.tokens, shown) &&
        !(may.privilege && upkeep_->Privilege(words)) && !(may.sequence && upkeep_->CreateSequence(sql, words)) &&
        !(may.role && upkeep_->Role(words)) && !upkeep_->User(words)) {
      BeginOwnDdlTransaction(run.tokens, shown, defined);
      // SQLite runs it as the user's, under the user's privileges.
      privileges_->Install();
      locks.dismiss();
      // Made by SQLite, the table is followed as one made here once it ran.
      if (makesTable) {
        std::optional<TMadeObject> made = MadeObject(text, run.tokens);
        std::optional<TTableName> table = MadeTable(run.tokens, made);
        tableHanded_ = TTableHanded{shown, std::move(made), std::move(table), rulesWereStale};
      }
      return false;
    }
    privileges_->Changed(words);
    if (const std::optional<TTableName> madeTable = makesTable ? MadeTable(text, run.tokens) : std::nullopt) {
      rulesStale_ = rulesWereStale;
      rulesTables_.push_back(*madeTable);
    }
    FollowOwnDdl();
  } catch (const SqlError& e) {
    const std::string what = e.what();
    const std::string message = UpkeepFailure(what, shown);
    // A commit refused (another's read outlasted the wait) leaves open the
    // transaction the statement began for itself: it goes whole.
    if (alone && sqlite3_get_autocommit(handle_) == 0) sqlite3_exec(handle_, "ROLLBACK", nullptr, nullptr, nullptr);
    statementFailed_ = true;
    Journalize(shown, {}, -1, message);
    trace_.Write(text, trace_.Elapsed(), {});
    if (message != what) throw SqlError(message);
    throw;
  }
  Journalize(shown, {}, -1, {});
  trace_.Write(text, trace_.Elapsed(), {});
  return true;
}

std::string StandinSession::WrittenSource(const std::string& text) {
  if (text == run_.text) return runSource_;
  const std::string written = std::exchange(preparedSource_, {});
  if (written.empty()) return text;
  // Prepared before, the statement reads as when it was prepared unless a
  // definition it reads changed since; one that no longer reads so is
  // described as it runs. Read as the rewrite reads it, as the stand-in's.
  const TOwnStatements own(*privileges_);
  try {
    return StatementRun(written, {handle_, *names_, crossViews_, refusedViews_}).text == text ? written : text;
  } catch (const SqlError&) {
    return text;
  }
}

void StandinSession::DropSchemasOfDroppedUser(const std::vector<Token>& tokens) {
  constexpr size_t kUserNameToken = 2;
  constexpr size_t kCascadeToken = 3;
  if (tokens.size() <= kCascadeToken || !IsWordToken(tokens[0], {"DROP"}) || !IsWordToken(tokens[1], {"USER"}) ||
      !IsWordToken(tokens[kCascadeToken], {"CASCADE"}))
    return;
  const Token& named = tokens[kUserNameToken];
  const QString user = Q(named.kind == Token::Quoted ? named.text : FoldName(named.text));
  std::vector<std::string> schemas;
  QSqlQuery owned = Run("SELECT SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_OWNER = ? OR SCHEMA_NAME = ?",
                        {user, user});
  while (owned.next()) schemas.push_back(owned.value(0).toString().toStdString());
  owned.finish();
  for (const std::string& schema : schemas) {
    const std::string drop = "DROP SCHEMA " + QuotedName(schema) + " CASCADE";
    InterceptDropSchema(Tokens(drop), drop);
  }
}

void StandinSession::RefuseDropOfConnectedUser(const std::vector<Token>& tokens) const {
  constexpr size_t kUserNameToken = 2;
  if (tokens.size() <= kUserNameToken || !IsWordToken(tokens[0], {"DROP"}) || !IsWordToken(tokens[1], {"USER"})) return;
  const Token& named = tokens[kUserNameToken];
  const std::string user = named.kind == Token::Quoted ? named.text : FoldName(named.text);
  for (const TLiveSession& session : LiveSessions(folder_))
    if (session.User == user) throw SqlError(StandinMessage(kConnectedUser + user));
}

bool StandinSession::InterceptWritten(const std::string& text, std::vector<QVariant>& values) {
  const TTableLocks::TOwnWork work(*tableLocks_);
  StatementStarts(text, values);
  // The catalogue was followed for the statement just rewritten.
  if (!std::exchange(followedForSource_, false) || text != runSource_) {
    const TOwnStatements own(*privileges_);
    FollowSchemas();
  }
  // Its first word read in place: most statements are none of these.
  const std::string_view body = std::string_view(text).substr(StatementStart(text));
  // A definition prepared before comes to Intercept next, rewritten: the
  // catalogue describes it as written.
  if (text != runSource_ && StartsWithAnyWord(body, {"CREATE", "ALTER"})) preparedSource_ = text;
  const bool mayBeWritten = StartsWithAnyWord(body, {"CREATE", "CALL"});
  if (!mayBeWritten) {
    // The catalogue read above leaves no read lock for a write to wait
    // holding, as after the rewrite.
    if (StartsWithAnyWord(body, {"INSERT", "UPDATE", "DELETE"})) LetGoOfReads(handle_);
    return false;
  }
  const std::string sql(body);
  // The text just rewritten, read once there; a statement prepared before
  // is read now.
  if (text != runSource_) run_ = ReadRun(sql);
  if (!IsWrittenStatement(run_.tokens)) return false;
  const std::vector<QVariant> bound = values;
  trace_.Start();
  try {
    if (const std::optional<std::string> message = InjectedFailure(text)) throw SqlError(*message);
    HoldCatalogue(run_.tokens, sql);
    privileges_->CheckStatement(sql, UpkeepWords(run_.text, run_.tokens), run_);
    const TOwnStatements own(*privileges_);
    if (!upkeep_->CreateRoutine(sql) && !upkeep_->CreateTrigger(sql) && !AnswerCall(Database(), user_, sql, values))
      return false;
  } catch (const SqlError& e) {
    statementFailed_ = true;
    const std::string message = UpkeepFailure(e.what(), sql);
    Journalize(text, bound, -1, message);
    trace_.Write(text, trace_.Elapsed(), {});
    if (message != e.what()) throw SqlError(message);
    throw;
  }
  Journalize(text, bound, -1, {});
  trace_.Write(text, trace_.Elapsed(), {});
  return true;
}

void StandinSession::Executed(const std::string& sql, const std::vector<QVariant>& values, const QSqlQuery& query) {
  besideUser_.reset();
  const QVariant handle = query.result()->handle();
  auto* stmt = handle.isValid() ? *static_cast<sqlite3_stmt* const*>(handle.constData()) : nullptr;
  Ran(sql, values, stmt, query.lastError(), query.lastQuery());
}

std::optional<StandinSession::OpenedRows> StandinSession::OpenRows(const std::string& sql,
                                                                   const std::string& rewritten) {
  if (rewritten != run_.text || run_.kind != TStatementKind::Select || !IsValidUtf8(rewritten)) return std::nullopt;
  if (std::optional<OpenedRows> beside = OpenRowsBeside(sql, rewritten)) return beside;
  // A query of a shape seen before runs on the statement kept for it.
  std::optional<TKeptQueries::TTaken> taken;
  if (const std::string* shape = runs_.LastQueryShape(rewritten, keptValues_)) {
    taken = queries_->Take(*shape, keptValues_);
    if (taken) CountPreparedRun();
  }
  if (!taken) taken.emplace(TKeptQueries::TTaken{PrepareQuery(handle_, rewritten, 0), {}});
  TOwnedStatement& stmt = taken->stmt;
  if (!stmt) return std::nullopt;
  sqlite3_stmt* prepared = stmt.get();
  const int step = sqlite3_step(prepared);
  return OpenedStatement(sql, rewritten, std::move(stmt), step, openResults_, std::move(taken->giveBack));
}

StandinSession::OpenedRows StandinSession::OpenedStatement(const std::string& sql, const std::string& rewritten,
                                                           TOwnedStatement stmt, int step, const TSharedOpenResults& open,
                                                           std::function<void(TOwnedStatement)> giveBack) {
  sqlite3_stmt* prepared = stmt.get();
  if (step != SQLITE_ROW && step != SQLITE_DONE) {
    const QSqlError failure =
        DriverFailure(sqlite3_db_handle(prepared), kDriverFetchFailure, QSqlError::ConnectionError, step);
    // Qt lets go of a statement that failed, and of one at its end.
    sqlite3_reset(prepared);
    Ran(sql, {}, prepared, failure, Q(rewritten));
    throw SqlError(ErrorTextOf(rewritten, failure));
  }
  if (step == SQLITE_DONE) sqlite3_reset(prepared);
  // Made once: a failure's value costs an allocation.
  static const QSqlError kNoFailure;
  Ran(sql, {}, prepared, kNoFailure, QString());
  OpenedRows rows;
  rows.fields = StatementFields(prepared, step == SQLITE_ROW, rewritten, declaredTypes_);
  rows.cursor = OpenSqliteCursor(std::move(stmt), step, open, std::move(giveBack));
  return rows;
}

void StandinSession::SpoolBesideResults() noexcept {
  for (TSpoolable* result : TOpenResults(*besideResults_)) result->Spool();
}

TOwnedStatement StandinSession::PrepareBeside(const std::string& rewritten, size_t markers) {
  if (run_.kind != TStatementKind::Select || rewritten != run_.text || !reads_->Aside()) return nullptr;
  sqlite3* beside = reads_->Handle();
  besideUser_.emplace(*privileges_, beside);
  // Beside the session's are the catalogue and its views alone: a query of
  // anything else (a schema's table, the session's TEMP objects, a
  // sequence or a routine) reads the transaction's own, and one refused is
  // refused there in the same words.
  TOwnedStatement stmt = PrepareQuery(beside, rewritten, markers);
  if (!stmt) {
    besideUser_.reset();
    privileges_->Starts(run_);
  }
  return stmt;
}

std::optional<StandinSession::OpenedRows> StandinSession::OpenRowsBeside(const std::string& sql,
                                                                         const std::string& rewritten) {
  TOwnedStatement stmt = PrepareBeside(rewritten, 0);
  if (!stmt) return std::nullopt;
  const int step = sqlite3_step(stmt.get());
  besideUser_.reset();
  // Not kept: a statement kept for its shape is the session's connection's.
  return OpenedStatement(sql, rewritten, std::move(stmt), step, besideResults_);
}

QSqlDatabase& StandinSession::QueryDatabase(const std::string& rewritten) {
  if (!PrepareBeside(rewritten, kAnyMarkers)) return Database();
  return reads_->Database();
}

void StandinSession::Ran(const std::string& sql, const std::vector<QVariant>& values, sqlite3_stmt* stmt,
                         const QSqlError& error, const QString& sent) {
  followedForSource_ = false;
  const std::optional<TTableHanded> handed = std::exchange(tableHanded_, std::nullopt);
  const TTableLocks::TOwnWork work(*tableLocks_);
  const auto locks = qScopeGuard([this] { EndStatementLocks(); });
  // Undone whole unless it ran and the catalogue describes it.
  auto undo = qScopeGuard([this] { EndOwnDdlTransaction(false, {}); });
  // Read first: the plan read for the trace below ends with a count of
  // its own.
  const int rows = WritesRows(stmt) ? sqlite3_changes(sqlite3_db_handle(stmt)) : -1;
  if (trace_.Active()) {
    const int64_t millis = trace_.Elapsed();
    trace_.Write(sql, millis, error.isValid() ? std::vector<std::string>() : runs_.Indexes([&] {
      return plans_.Indexes(handle_, rewritten_);
    }));
  }
  if (error.isValid()) {
    statementFailed_ = true;
    failedRows_ = StartsWithAnyWord(std::string_view(sql).substr(StatementStart(sql)), {"INSERT", "UPDATE", "DELETE", "SELECT"});
    // Without a transaction SQLite undid the statement alone: what the
    // session made before it was committed, and stays.
    if (failedRows_ && sql == runSource_ && sqlite3_get_autocommit(handle_) != 0)
      upkeep_->RollbacksTookNothingSince(rollbacksAtStart_);
    std::string sentText = sent.toStdString();
    std::string worded = ErrorTextOf(sentText, error);
    Journalize(sql, values, -1, worded);
    wordedFailure_ = TWordedFailure{std::move(sentText), error, std::move(worded)};
    return;
  }
  Journalize(sql, values, rows, {});
  if (StartsWithAnyWord(std::string_view(sql).substr(StatementStart(sql)), {"INSERT", "UPDATE", "DELETE", "SELECT"}))
    return;
  const std::string body = StatementBody(sql);
  // A table SQLite made may be a parent or child the triggers wait for:
  // they follow before the next statement.
  const bool rulesStale = rulesStale_;
  rulesStale_ = true;
  crossStale_ = true;
  const TOwnStatements own(*privileges_);
  // The CREATE TABLE SQLite ran as handed to it was read there, its names
  // qualified: it changes no grant and may change the rules (left to
  // follow above). Any other statement is read here, its names qualified
  // (the body starts at its first word, and qualifying puts nothing before
  // it), once for the catalogue and the constraints' rules.
  const bool asHanded = handed && handed->source == sql;
  std::optional<TSplicedText> qualified;
  if (!asHanded) {
    qualified = names_->Qualified(body);
    rulesStale_ = rulesStale || MayChangeConstraintRules(qualified->tokens);
    privileges_->Changed(qualified->text, qualified->tokens);
  }
  const std::optional<TMadeObject> made = asHanded ? handed->made : MadeObject(qualified->text, qualified->tokens);
  try {
    // The catalogue follows the table made in the schema the statement ran
    // in; its columns' defaults as written, which name no table.
    upkeep_->Executed(asHanded ? body : qualified->text, made);
  } catch (const SqlError& e) {
    if (EndedNow()) throw SqlError(StandinMessage(kEndedByAdministrator));
    const std::string coded = DiskCoded(e.what());
    if (coded != e.what()) throw SqlError(coded);
    throw;
  }
  // A table made whose statement did not leave every rule to follow.
  if (handed) {
    if (const std::optional<TTableName> madeTable = asHanded ? handed->table : MadeTable(qualified->tokens, made)) {
      rulesStale_ = handed->rulesWereStale;
      rulesTables_.push_back(*madeTable);
    }
  }
  undo.dismiss();
  EndOwnDdlTransaction(true, sql);
}

void StandinSession::BeginOwnDdlTransaction(const std::vector<Token>& tokens, const std::string& sql,
                                            const std::optional<TTableName>& defined) {
  sqlite3* db = handle_;
  if (sqlite3_get_autocommit(db) == 0 || !IsCatalogueDdl(tokens)) return;
  Run("BEGIN");
  ownDdlTransaction_ = true;
  try {
    HoldCatalogue(sql);
    if (defined) HoldTableFile(*defined, sql);
  } catch (const SqlError&) {
    EndOwnDdlTransaction(false, {});
    throw;
  }
}

void StandinSession::EndOwnDdlTransaction(bool keep, const std::string& sql) {
  if (!std::exchange(ownDdlTransaction_, false)) return;
  sqlite3* db = handle_;
  // SQLite may have ended it itself after a failure (a full disk among them).
  if (sqlite3_get_autocommit(db) != 0) return;
  const TOwnStatements own(*privileges_);
  if (keep && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK) return;
  // Worded while the transaction still holds what it took: the holder is
  // told apart by the lock it keeps this one from.
  const std::string refusal = keep ? Worded(sqlite3_errmsg(db), sql) : std::string();
  sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  if (keep) throw SqlError(refusal);
}

void StandinSession::Committing() {
  // The driver's COMMIT is refused with the session's end.
  if (ended_) return;
  const TTableLocks::TOwnWork work(*tableLocks_);
  const TOwnStatements own(*privileges_);
  try {
    // The tables are read again once the catalogue may have changed.
    const long long version = version_->Read(schemasSeenAt_);
    if (crossStale_ || !version_->LastRead() || version != temporarySeenAt_ ||
        upkeep_->Rollbacks() != temporaryRollbacks_) {
      QSqlQuery tables = Run("SELECT SCHEMA_NAME, TABLE_NAME FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_TYPE = 'TD'");
      temporaryTables_.clear();
      const auto quoted = [](const QString& n) { return '"' + QString(n).replace('"', QLatin1String("\"\"")) + '"'; };
      while (tables.next())
        temporaryTables_.push_back(
            (quoted(tables.value(0).toString()) + '.' + quoted(tables.value(1).toString())).toStdString());
      tables.finish();
      temporarySeenAt_ = version;
      temporaryRollbacks_ = upkeep_->Rollbacks();
    }
    for (const std::string& table : temporaryTables_) Run("DELETE FROM " + table);
  } catch (const SqlError& e) {
    if (!EndedNow()) {
      const std::string coded = DiskCoded(e.what());
      if (coded != e.what()) throw SqlError(coded);
      throw;
    }
  }
  EndIfRequested();
}

std::vector<platform::SqlFieldDef> StandinSession::DescribeFields(const QSqlQuery& query) const {
  std::vector<platform::SqlFieldDef> fields = SqlSession::DescribeFields(query);
  QVariant handle = query.result()->handle();
  auto* stmt = *static_cast<sqlite3_stmt* const*>(handle.constData());
  if (!stmt) return fields;
  const char* text = sqlite3_sql(stmt);
  DescribeResultFields(stmt, text ? text : "", declaredTypes_, fields);
  return fields;
}

std::unique_ptr<platform::SqlRowCursor> StandinSession::OpenCursor(QSqlQuery query) const {
  const bool beside = query.driver() != Database().driver();
  return OpenSqliteCursor(std::move(query), beside ? besideResults_ : openResults_);
}

void StandinSession::StatementDone() noexcept {
  besideUser_.reset();
  endLookedFor_.reset();
  followedForSource_ = false;
  if (ended_) return;
  const TTableLocks::TOwnWork work(*tableLocks_);
  sqlite3* db = handle_;
  // A statement whose run was not reported leaves nothing half made.
  EndOwnDdlTransaction(false, {});
  EndIdleTransaction(db);
  if (statementFailed_) tableLocks_->StatementFailed();
  tableLocks_->StatementDone();
  EndStatementLocks();
  // The monitors list the tables the open transaction has written.
  try {
    if (!WritesFiles(db))
      record_->ClearWritten();
    else if (!statementFailed_)
      record_->AddWritten(WrittenNames());
    record_->SetWaiting({});
  } catch (const std::exception&) {
    // A record not brought up to date lists less; the statement stands.
  }
  wordedFailure_.reset();
  statementFailed_ = false;
  failedRows_ = false;
}

const std::vector<TTableName>& StandinSession::WrittenNames() const {
  const std::vector<std::pair<QString, QString>>& written = lengths_->LastWritten();
  if (written != writtenSource_) {
    writtenSource_ = written;
    writtenNames_.clear();
    for (const auto& [schema, table] : written) writtenNames_.emplace_back(schema.toStdString(), table.toStdString());
  }
  return writtenNames_;
}

void StandinSession::FollowSchemas() {
  sqlite3* db = handle_;
  const long long version = version_->Read(schemasSeenAt_);
  // A rollback may have taken TEMP views and triggers along with what it
  // undid.
  const unsigned long long rollbacks = upkeep_->Rollbacks();
  privileges_->Follow(version, rollbacks);
  FollowSchemaFiles(db, version, rollbacks);
  FollowConstraintRules(db, version, rollbacks);
  // The views of other schemas' tables and the names the catalogue lists,
  // looked up once for the statements that follow until the catalogue, a
  // rollback or this session's DDL may have changed them.
  if (crossStale_ || version != crossSeenAt_ || rollbacks != crossRollbacks_) {
    // The TEMP views are read again whatever the TEMP schema's version says
    // after a rollback of any kind, and while a savepoint stands (a ROLLBACK
    // TO takes back what was made since, unseen by the rollbacks).
    const bool anew = version != crossSeenAt_ || rollbacks != crossRollbacks_ ||
                      upkeep_->EveryRollback() != tempViewRollbacks_ || HoldsSavepoint(db);
    crossViews_ = upkeep_->TempViewList().Read(anew);
    tempViewRollbacks_ = upkeep_->EveryRollback();
    names_->Forget();
    runs_.Forget();
    queries_->Forget();
    shapes_->Forget();
    temporarySeenAt_ = -1;  // this session's DDL moves no version of its own
    crossSeenAt_ = version;
    crossRollbacks_ = rollbacks;
    crossStale_ = false;
  }
}

void StandinSession::FollowConstraintRules(sqlite3* db, long long version, unsigned long long rollbacks, bool before) {
  const bool whole = rulesStale_ || version != rulesSeenAt_ || rollbacks != rulesRollbacks_;
  if ((!whole && rulesTables_.empty()) || !IdleStatements(db)) return;
  const bool outside = sqlite3_get_autocommit(db) == 0 && !WritesFiles(db) && !HoldsSavepoint(db);
  std::vector<std::string> changes;
  try {
    if (reads_->Aside() && !rulesBeside_) rulesBeside_ = std::make_unique<TDescribeStatements>(reads_->Database());
    TDescribeStatements* beside = reads_->Aside() ? rulesBeside_.get() : nullptr;
    changes = whole ? upkeep_->RuleChanges(beside) : upkeep_->TableRuleChanges(rulesTables_, beside);
  } catch (const SqlError& e) {
    throw SqlError(StandinMessage(ServerErrorText(e.what())));
  }
  const bool moveOut = outside && (before || !changes.empty());
  if (moveOut) Run("COMMIT");
  for (const std::string& change : changes) Run(change);
  if (moveOut) Run("BEGIN");
  rulesSeenAt_ = version;
  rulesRollbacks_ = upkeep_->Rollbacks();
  rulesStale_ = false;
  rulesTables_.clear();
}

void StandinSession::FollowOwnDdl() {
  sqlite3* db = handle_;
  FollowConstraintRules(db, version_->Read(schemasSeenAt_), upkeep_->Rollbacks(), false);
}

void StandinSession::FollowSchemaFiles(sqlite3* db, long long version, unsigned long long rollbacks) {
  if (!IdleStatements(db)) return;
  // What this session made or dropped, its transaction ended.
  SettleSchemaFiles();
  if (version == schemasSeenAt_ && rollbacks == rollbacksSeen_ && !schemasUnfollowed_) return;
  // Read beside a transaction that has written rows: it holds nothing of
  // the catalogue that another program's DDL waits for.
  QSqlDatabase& catalogue = reads_->Database();
  std::vector<std::string> listed = UserSchemas(catalogue);
  std::vector<std::string> attached, gone;
  bool held = false;
  for (int i = 0; const char* schema = sqlite3_db_name(db, i); ++i) {
    const std::string name = schema;
    if (name == "main" || name == "temp" || name == kCatalogueSchema) continue;
    const bool kept = std::find(listed.begin(), listed.end(), name) != listed.end();
    // A file another program dropped, and made again under its name, is
    // attached again as the new one.
    const bool same = kept && AttachedFileNamed(db, folder_, name);
    // A file the open transaction has read or written stays attached to
    // its end, as does one this session's own DDL made or dropped in it
    // (settled once it ends); a statement naming it meanwhile is refused
    // as the catalogue no longer lists it.
    const bool own = unsettledSchemaFiles_.contains(name);
    const bool touched = sqlite3_txn_state(db, schema) != SQLITE_TXN_NONE;
    if (same || own || touched) attached.push_back(name);
    if (!same && !own && !touched) gone.push_back(name);
    held = held || (!same && !own && touched);
  }
  std::erase_if(listed, [&](const std::string& name) {
    return std::find(attached.begin(), attached.end(), name) != attached.end();
  });
  schemasSeenAt_ = version;
  rollbacksSeen_ = rollbacks;
  std::vector<std::string> views;
  try {
    TCrossViewChanges changes = CrossViewChanges(catalogue, Database());
    views = std::move(changes.statements);
    refusedViews_ = std::move(changes.refused);
  } catch (const SqlError& e) {
    throw SqlError(StandinMessage(ServerErrorText(e.what())));
  }
  // Followed again at the next statement: a file held until the
  // transaction ends, and, while a savepoint stands, the views made since:
  // a ROLLBACK TO takes them back unseen by the count of rollbacks.
  viewsUnderSavepoint_ = (viewsUnderSavepoint_ || !views.empty()) && HoldsSavepoint(db);
  schemasUnfollowed_ = held || viewsUnderSavepoint_;
  if (listed.empty() && gone.empty() && views.empty()) return;
  crossStale_ = crossStale_ || !views.empty();
  // A schema come or gone brings tables, or takes them away.
  rulesStale_ = rulesStale_ || !listed.empty() || !gone.empty();
  // Inside the program's transaction, which stays its own to commit or
  // roll back: SQLite attaches a file, and detaches one the transaction
  // has not touched, in it. The views go with its rollback, which the
  // next statement follows.
  for (const std::string& schema : gone) Detach(schema);
  for (const std::string& schema : listed) Attach(schema);
  for (const std::string& view : views) Run(view);
}

void StandinSession::StatementStarts(const std::string& text, const std::vector<QVariant>& values) const {
  const bool looked = endLookedFor_ && *endLookedFor_ == text;
  endLookedFor_ = text;
  lastEndLook_ = std::chrono::steady_clock::now();
  preparedSource_.clear();
  if (looked ? ended_ : EndedNow()) {
    Journalize(text, values, -1, StandinMessage(kEndedByAdministrator));
    throw SqlError(StandinMessage(kEndedByAdministrator));
  }
  wroteBeforeStatement_ = WritesFiles(handle_);
  wordedFailure_.reset();
  statementFailed_ = false;
  failedRows_ = false;
}

std::string StandinSession::ErrorText(const QSqlQuery& query) const {
  const std::string sent = query.lastQuery().toStdString();
  const QSqlError error = query.lastError();
  // Qt's comparison of errors reads only their type and code.
  if (wordedFailure_ && wordedFailure_->sent == sent && wordedFailure_->error.type() == error.type() &&
      wordedFailure_->error.nativeErrorCode() == error.nativeErrorCode() &&
      wordedFailure_->error.databaseText() == error.databaseText() &&
      wordedFailure_->error.driverText() == error.driverText())
    return wordedFailure_->text;
  return ErrorTextOf(sent, error);
}

std::string StandinSession::ErrorTextOf(const std::string& sent, const QSqlError& error) const {
  if (EndedNow()) return StandinMessage(kEndedByAdministrator);
  if (const std::optional<std::string> refusal = privileges_->Refusal()) return *refusal;
  QSqlDatabase db = Database();
  if (std::optional<std::string> several = SeveralStatementsError(handle_, sent)) return StandinMessage(*several);
  if (sent == run_.text && WritesRowsKind(run_.kind) && !lengths_->LastWritten().empty()) {
    const TOwnStatements own(*privileges_);
    if (const std::optional<std::string> keyRefusal =
            RowKeyRefusal(db, run_.text.substr(run_.start), lengths_->LastWritten().front(), FailureText(error)))
      return StandinMessage(*keyRefusal);
  }
  // The statement as the user wrote it, not as rewritten for SQLite.
  return Worded(FailureText(error), sent == run_.text ? runSource_ : sent);
}

std::string StandinSession::TransactionErrorText(const QSqlError& error, const char* statement) const {
  if (EndedNow()) return StandinMessage(kEndedByAdministrator);
  return Worded(FailureText(error), statement);
}

void StandinSession::EndIfRequested() noexcept {
  if (ended_ || !record_->EndRequested()) return;
  sqlite3* db = handle_;
  // Nothing interrupts the rollback.
  sqlite3_progress_handler(db, 0, nullptr, nullptr);
  if (sqlite3_get_autocommit(db) == 0) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
  // A result read beside it lets go of the catalogue too; the program may
  // still read its rows.
  SpoolBesideResults();
  tableLocks_->ReleaseAll();
  sqlite3_set_authorizer(
      db, [](void*, int, const char*, const char*, const char*, const char*) { return SQLITE_DENY; }, nullptr);
  ended_ = true;
  if (endLook_) endLook_->stop();
  record_->End();
}

bool StandinSession::InterceptTransactionEnd(const std::vector<Token>& tokens) {
  const std::optional<bool> end = TransactionEnd(tokens);
  if (!end) return false;
  if (sqlite3_get_autocommit(handle_) != 0) return true;
  const bool commit = *end;
  if (commit) Committing();
  for (const char* step : {commit ? "COMMIT" : "ROLLBACK", "BEGIN"}) {
    QSqlQuery query(Database());
    if (!query.exec(QString::fromLatin1(step))) throw SqlError(Worded(FailureText(query.lastError()), step));
    tableLocks_->ReleaseAll();
  }
  return true;
}

std::string StandinSession::Worded(const std::string& failure, const std::string& statement) const {
  if (EndedNow()) return StandinMessage(kEndedByAdministrator);
  if (IsLockFailure(failure)) {
    return StandinMessage(LockRefusal(statement, LockHolder(this, handle_, folder_)));
  }
  return DiskCoded(StandinMessage(ServerErrorText(failure)));
}

std::string StandinSession::DiskCoded(const std::string& failure) const {
  return DiskFailure(failure, folder_).value_or(failure);
}

std::string StandinSession::UpkeepFailure(const std::string& failure, const std::string& statement) const {
  if (EndedNow()) return StandinMessage(kEndedByAdministrator);
  const bool bareLock =
      failure == kSqliteLockText || failure == StandinMessage(ServerErrorText(kSqliteLockText));
  return bareLock ? Worded(kSqliteLockText, statement) : DiskCoded(failure);
}

QSqlQuery StandinSession::Run(const std::string& sql, const std::vector<QVariant>& values) {
  QSqlQuery query(Database());
  query.setForwardOnly(true);
  bool ok = query.prepare(Q(sql));
  if (ok) {
    for (const QVariant& v : values) query.addBindValue(v);
    ok = query.exec();
  }
  if (!ok) throw SqlError(StandinMessage(platform::SqlErrorText(query.lastError())));
  return query;
}

bool StandinSession::WritesRows(sqlite3_stmt* stmt) {
  if (!stmt || sqlite3_stmt_readonly(stmt)) return false;
  return StartsWithAnyWord(sqlite3_sql(stmt), {"INSERT", "UPDATE", "DELETE", "REPLACE"});
}

void StandinSession::Attach(const std::string& schema) {
  try {
    AttachSchemaFile(Database(), folder_, schema);
  } catch (const SqlError& e) {
    throw SqlError(StandinMessage(e.what()));
  }
  if (upkeep_) upkeep_->SchemasChanged();
}

void StandinSession::Detach(const std::string& schema) {
  Run("DETACH DATABASE " + QuotedName(schema));
  upkeep_->SchemasChanged();
}

std::vector<std::string> StandinSession::UserSchemas() { return UserSchemas(Database()); }

std::vector<std::string> StandinSession::UserSchemas(QSqlDatabase& catalogue) {
  try {
    return ListedSchemas(catalogue);
  } catch (const SqlError& e) {
    throw SqlError(StandinMessage(e.what()));
  }
}

}  // namespace symfoware
