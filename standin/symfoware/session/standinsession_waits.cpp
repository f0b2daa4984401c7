// The session's waits and holds: what it takes of SQLite's locks and the
// table locks before a statement runs, how it waits for another's, and
// when it lets go of what it read.
#include <sqlite3.h>

#include <QSqlQuery>
#include <chrono>
#include <optional>
#include <utility>

#include "standin/symfoware/session/standinsession.h"

namespace symfoware {

namespace {

using platform::SqlError;

// How often a statement running looks for an administrator's request to
// end it, at most.
constexpr std::chrono::milliseconds kEndLookWhileBusy{50};
// How often and how far apart a statement that SQLite made wait looks to
// take its tables back before it gives up.
constexpr int kTakeBackLooks = 5;
constexpr int kTakeBackLookMillis = 1;
// How many of SQLite's tries apart the files others write are looked for.
constexpr int kWaitingLookTries = 10;

// Whether the statement is a CREATE INDEX or DROP INDEX.
bool ChangesIndex(const TStatementRun& run) {
  return run.kind == TStatementKind::CreateIndex ||
         (run.kind == TStatementKind::Drop && run.tokens.size() > 1 && IsWordToken(run.tokens[1], {"INDEX"}));
}

// Whether the statement changes the definition of a table it names: ALTER
// TABLE, DROP TABLE, CREATE INDEX or DROP INDEX.
bool ChangesTableDefinition(const TStatementRun& run) {
  return run.kind == TStatementKind::AlterTable || ChangesIndex(run) ||
         (run.kind == TStatementKind::Drop && run.tokens.size() > 1 && IsWordToken(run.tokens[1], {"TABLE"}));
}

}  // namespace

void StandinSession::LetGoOfReads(sqlite3* db) const noexcept {
  // A transaction that has read nothing holds nothing to let go of.
  if (sqlite3_get_autocommit(db) != 0 || sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE || WritesFiles(db) ||
      HoldsSavepoint(db) || !IdleStatements(db))
    return;
  restart_.Restart(db, true);
}

void StandinSession::EndIdleTransaction(sqlite3* db) noexcept {
  // A transaction that has read and written nothing (a statement refused
  // before SQLite read a file) has nothing to undo or let go of.
  if (sqlite3_get_autocommit(db) != 0 || sqlite3_txn_state(db, nullptr) == SQLITE_TXN_NONE) return;
  // A failed statement of a transaction that had written nothing goes with it.
  const bool undo = statementFailed_ && !wroteBeforeStatement_;
  // Ending a transaction that wrote nothing cannot lose anything; should
  // it fail, the transaction holds its locks until the next statement's
  // end tries again. A BEGIN takes no lock and fails only for want of
  // memory. The connection's statements are looked through last: a
  // transaction that wrote needs none of this.
  if (!undo && sqlite3_txn_state(db, nullptr) != SQLITE_TXN_READ) return;
  if (HoldsSavepoint(db)) return;
  if (!IdleStatements(db)) return;  // a cursor still reads
  // Undoing a refused row statement, or one refused before it ran, takes
  // nothing the session follows (no temporary object, no catalogue row):
  // the kept decisions, triggers and schemas stay as they are, and the
  // refusal costs about what a statement that runs does.
  const bool takesNothing = undo && sqlite3_txn_state(db, "temp") != SQLITE_TXN_WRITE &&
                            (failedRows_ || !WritesFiles(db));
  const unsigned long long counted = upkeep_->Rollbacks();
  restart_.Restart(db, !undo);
  if (takesNothing) upkeep_->RollbacksTookNothingSince(counted);
}

int StandinSession::WaitForLock(void* self, int tries) noexcept {
  auto* session = static_cast<StandinSession*>(self);
  if (tries == 0) ReleaseReadsOfOthers(session, session->folder_, session->handle_);
  // Its own results read beside it hold the catalogue its commit writes.
  if (tries == 0) session->SpoolBesideResults();
  // Listed for the monitors at once, and looked at again now and then: the
  // system's lock table read while a holder's lock moved misses it.
  if (tries % kWaitingLookTries == 0) {
    try {
      session->record_->SetWaiting(SchemasWrittenElsewhere(session->handle_));
    } catch (const std::exception&) {
      // A wait the monitor does not list is waited all the same.
    }
  }
  // As long as a table lock is waited for, and stopped as that wait is.
  if (tries >= LockWaitMillis() / kLockWaitStepMillis || session->record_->EndRequested()) return 0;
  // While SQLite's lock is waited for, the statement's tables are another's
  // to take: DDL in the transaction SQLite waits for may need them.
  const bool setAside = session->tableLocks_->SetAsideStatementLocks();
  sqlite3_sleep(kLockWaitStepMillis);
  if (!setAside) return 1;
  // SQLite tries its lock again only while the statement holds its tables
  // again. A DDL that took them meanwhile changes what it was decided
  // from, and may wait for what SQLite already holds for the statement:
  // it gives up at once.
  // Another's take of a lock sets its bytes for a moment: looked at again
  // a few times before giving up.
  try {
    for (int look = 0; !session->tableLocks_->TakeBackStatementLocks(); ++look) {
      if (look >= kTakeBackLooks) return 0;
      sqlite3_sleep(kTakeBackLookMillis);
    }
  } catch (const std::exception&) {
    return 0;
  }
  return 1;
}

int StandinSession::WaitBeside(void* self, int tries) noexcept {
  const auto* session = static_cast<const StandinSession*>(self);
  if (tries >= LockWaitMillis() / kLockWaitStepMillis || session->record_->EndRequested()) return 0;
  sqlite3_sleep(kLockWaitStepMillis);
  return 1;
}

void StandinSession::ReleaseReads(const std::set<std::string>& schemas) noexcept {
  const TTableLocks::TOwnWork work(*tableLocks_);
  sqlite3* db = handle_;
  if (schemas.empty() || schemas.count(kCatalogueSchema)) SpoolBesideResults();
  if (ended_ || openResults_->empty() || WritesFiles(db)) return;
  if (!schemas.empty() && std::none_of(schemas.begin(), schemas.end(), [db](const std::string& schema) {
        return sqlite3_txn_state(db, schema.c_str()) == SQLITE_TXN_READ;
      }))
    return;
  for (TSpoolable* result : TOpenResults(*openResults_)) result->Spool();
  EndIdleTransaction(db);
}

int StandinSession::LookForEnd(void* self) noexcept {
  auto* session = static_cast<StandinSession*>(self);
  const auto now = std::chrono::steady_clock::now();
  if (session->ended_ || now - session->lastEndLook_ < kEndLookWhileBusy) return 0;
  session->lastEndLook_ = now;
  return session->record_->EndRequested() ? 1 : 0;
}

void StandinSession::HoldCatalogue(const std::vector<Token>& tokens, const std::string& sql) {
  if (IsCatalogueDdl(tokens)) HoldCatalogue(sql);
}

void StandinSession::HoldCatalogue(const std::string& sql) {
  sqlite3* db = handle_;
  if (sqlite3_get_autocommit(db) != 0 || HoldsCatalogue(db)) return;
  std::optional<std::string> failure = TakeCatalogue(db);
  if (failure && IsLockFailure(*failure)) {
    LetGoOfReads(db);
    failure = TakeCatalogue(db);
  }
  if (failure) throw SqlError(Worded(*failure, sql));
}

void StandinSession::HoldCatalogueBeforeReading(const std::string& sql) const {
  sqlite3* db = handle_;
  if (sqlite3_get_autocommit(db) != 0 || sqlite3_txn_state(db, kCatalogueSchema) != SQLITE_TXN_NONE ||
      !MayWriteCatalogue(sql) || !WritesFiles(db))
    return;
  // Its names put in their schemas as its run will have them, nothing of
  // the catalogue read; a name without one where the user has no schema is
  // refused as the statement is read further.
  const std::string body = StatementBody(sql);
  const bool home = sqlite3_db_filename(db, user_.c_str()) != nullptr && user_ != kCatalogueSchema;
  const TStatementRun read = ReadRun(body);
  const TSplicedText qualified = home ? names_->Qualified(body) : TSplicedText{body, read.tokens};
  if (!WritesCatalogue(qualified.tokens)) return;
  // A table the statement defines is waited for before the catalogue, as
  // its upkeep waits for them. One named without a schema there is read
  // first: its reading (the catalogue read beside the transaction, holding
  // nothing) refuses it, or finds the table, held before the catalogue as
  // the statement goes on.
  const std::optional<TTableName> defined =
      DefinedTable(read, qualified.text, qualified.tokens, UpkeepWords(qualified.text, qualified.tokens));
  if (!defined && !home && ChangesTableDefinition(read)) return;
  // An index refused for any other reason is refused so too: the
  // catalogue's write lock would stay to the transaction's end. One that
  // passes is decided again once it holds the catalogue.
  if (read.kind == TStatementKind::CreateIndex) RefuseIndexBeside(sql);
  if (defined) tableLocks_->Take(*defined, TTableLockMode::Define, sql, LookWhileWaiting());
  const_cast<StandinSession*>(this)->HoldCatalogue(sql);
  // So is its schema's file, before the statement's reading reads it: the
  // transaction cannot let go of a read, which SQLite will not raise to a
  // write while another program writes the file, and that program's
  // commit would wait for the read meanwhile.
  if (defined) const_cast<StandinSession*>(this)->HoldTableFile(*defined, sql);
}

std::optional<TTableName> StandinSession::DefinedTable(const TStatementRun& run, const std::string& text,
                                                       const std::vector<Token>& tokens,
                                                       const std::vector<QString>& words) const {
  if (!ChangesIndex(run)) return TableDefinedOn(tokens);
  // An index's table is looked up as its upkeep will. Beside a
  // transaction that has written rows (holding nothing) one refused for a
  // table or an index that is not there is refused so before it holds
  // anything: the catalogue's write lock would stay to the transaction's
  // end. Elsewhere it is refused in its turn, after its rights.
  const bool aside = reads_->Aside();
  std::optional<CatalogueUpkeep> beside;
  CatalogueUpkeep& upkeep = aside ? beside.emplace(reads_->Database(), user_) : *upkeep_;
  std::optional<std::pair<QString, QString>> table;
  try {
    table = upkeep.IndexStatementTable(text, tokens, words);
  } catch (const SqlError&) {
    if (aside) throw;
  }
  if (!table) return TableDefinedOn(tokens);
  return TTableName{table->first.toStdString(), table->second.toStdString()};
}

void StandinSession::RefuseIndexBeside(const std::string& sql) const {
  const TStatementRun run = StatementRun(sql, {handle_, *names_, crossViews_, refusedViews_});
  {
    const TUserStatements asUser(handle_);
    privileges_->CheckStatement(run.text.substr(run.start), UpkeepWords(run.text, run.tokens), run);
  }
  CatalogueUpkeep beside(reads_->Database(), user_);
  if (beside.RefuseIndex(run.text, run.tokens, handle_)) return;
  // SQLite's own form is SQLite's to refuse as the user's, compiled as it
  // will run; compiling takes no lock.
  const TUserStatements asUser(handle_);
  privileges_->Starts(run);
  const SqliteStatement compiled(handle_, run.text);
  if (compiled.Ok()) return;
  if (const std::optional<std::string> refusal = asUser.Refusal()) throw SqlError(*refusal);
  throw SqlError(Worded(compiled.Error(), sql));
}

void StandinSession::HoldTableFile(const TTableName& table, const std::string& sql) {
  sqlite3* db = handle_;
  if (sqlite3_get_autocommit(db) != 0) return;
  if (const std::optional<std::string> failure = TakeTableFile(db, table.first, table.second))
    throw SqlError(Worded(*failure, sql));
}

void StandinSession::HoldExclusiveFiles(const std::string& sql) const {
  sqlite3* db = handle_;
  if (sqlite3_get_autocommit(db) != 0 || IsLockTable(run_.tokens) || EndsTransaction(run_.text.c_str())) return;
  for (const TTableName& table : tableLocks_->ExclusiveHolds()) {
    const int state = sqlite3_txn_state(db, table.first.c_str());
    if ((state != SQLITE_TXN_NONE && state != SQLITE_TXN_READ) || !UsesSchemaFile(db, run_.text, table.first))
      continue;
    // A read of the file let go of first, in a transaction that has
    // written nothing: only a connection that reads nothing of it waits.
    if (state == SQLITE_TXN_READ) LetGoOfReads(db);
    const_cast<StandinSession*>(this)->HoldTableFile(table, sql);
  }
}

bool StandinSession::EndedNow() const {
  const_cast<StandinSession*>(this)->EndIfRequested();
  return ended_;
}

void StandinSession::TakeStatementLocks(const std::string& sql) const {
  rowRefusedUntaken_.reset();
  try {
    // The tables it writes are held for writing before SQLite runs it: a
    // wait for another's lock holds nothing of SQLite's.
    const std::vector<TTableName>& written = WrittenNames();
    for (const TTableName& table : written)
      if (written.size() != 1 || !RowRefusedUntaken(table))
        tableLocks_->Take(table, TTableLockMode::Write, sql, LookWhileWaiting());
    // What it reads waits while another holds it EXCLUSIVE.
    if (IsRowKind(run_.kind) && tableLocks_->ExclusiveElsewhere())
      for (const TTableName& read : TablesRead(handle_, run_.text))
        tableLocks_->Take(read, TTableLockMode::Read, sql, LookWhileWaiting());
  } catch (const SqlError&) {
    tableLocks_->StatementFailed();
    throw;
  }
}

std::optional<TRowCheck> StandinSession::RowCheckOf(const std::string& shape) const {
  const std::pair<QString, QString>& table = lengths_->LastWritten().front();
  const TOwnStatements own(*privileges_);
  return MakeRowCheck(handle_, *lengths_, table.first, table.second, shape);
}

bool StandinSession::RowRefusedUntaken(const TTableName& table) const {
  // Only an INSERT's row is checked. A table its transaction holds already
  // costs nothing to write again; a text with a marker runs with values
  // bound, which the check never sees.
  if (run_.kind != TStatementKind::Insert || tableLocks_->Holds(table, TTableLockMode::Write) ||
      run_.text.find('?') != std::string::npos)
    return false;
  const std::vector<std::pair<QString, QString>>& checked = lengths_->LastWritten();
  if (checked.size() != 1 || checked.front().first.toStdString() != table.first ||
      checked.front().second.toStdString() != table.second)
    return false;
  const std::string* shape = runs_.LastWriteShape(run_.text, keptValues_);
  if (!shape) return false;
  const TMakeRowCheck check = [this](const std::string& text) { return RowCheckOf(text); };
  std::optional<QSqlError> refusal = shapes_->RowRefusal(*shape, keptValues_, check, lengths_->Syncs());
  // Decided from the definitions while nothing keeps writers out: as if
  // the table were taken and let go at once.
  if (!refusal || !tableLocks_->WritableNow(table)) return false;
  rowRefusedUntaken_.emplace(*shape, *std::move(refusal));
  return true;
}

void StandinSession::ReportRowRefusedUntaken(const std::string& sql) const {
  const auto [shape, failure] = *std::exchange(rowRefusedUntaken_, std::nullopt);
  // Reported as its kept statement's run reports its check's refusal.
  CountRowRefusedBeforeWrite();
  CountPreparedRun();
  auto* self = const_cast<StandinSession*>(this);
  self->besideUser_.reset();
  self->Ran(sql, {}, nullptr, failure, QString::fromStdString(shape));
}

void StandinSession::EndStatementLocks() const noexcept {
  sqlite3* db = handle_;
  if (sqlite3_get_autocommit(db) != 0 && IdleStatements(db)) tableLocks_->ReleaseAll();
}

std::function<void()> StandinSession::LookWhileWaiting() const {
  return [this] {
    if (EndedNow()) throw SqlError(StandinMessage(kEndedByAdministrator));
    // What the statement read to decide is read again once it holds the
    // lock: meanwhile the holder's commit may need the files it read, and
    // those an open result reads once it waits for them.
    if (sqlite3_txn_state(handle_, nullptr) != SQLITE_TXN_READ) return;
    if (openResults_->empty())
      LetGoOfReads(handle_);
    else if (CommitWaitsForReads(handle_))
      const_cast<StandinSession*>(this)->ReleaseReads({});
  };
}

}  // namespace symfoware
