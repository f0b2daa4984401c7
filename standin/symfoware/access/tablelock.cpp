#include "standin/symfoware/access/tablelock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/catalogue/heldobjects.h"
#include "standin/symfoware/access/lockfile.h"
#include "standin/symfoware/access/privileges.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/upkeep.h"
#include "standin/symfoware/catalogue/upkeepparts.h"

namespace symfoware {

namespace {

using platform::SqlError;

// Schema and table.
constexpr size_t kQualifiedParts = 2;

// Each table has three bytes of the lock file (lockfile.h): a SHARE
// holder reads its share byte, a writer its write byte, and an EXCLUSIVE
// holder writes all three. Taking SHARE writes the write byte for a moment
// (no writer may hold it); a writer reads its byte, then finds the share
// byte held by nobody else, so SHARE holders share, writers share, and
// each keeps the other out.
using lockfile::kExclusiveAnywhere;
using lockfile::TSlotByte;
const char kNameTooLong[] = "JYP9094E 表の名前が長すぎるため表をロックできません: ";

// The purposes the lock monitor shows.
constexpr char kSharePurpose[] = "SH";
constexpr char kExclusivePurpose[] = "EX";

const char kNoLockFile[] = "JYP9094E 表のロックを記録するファイルを作成できません: ";
const char kUnknownHolder[] = "不明";

std::atomic<int> waitForTests{-1};
// One byte's lock of the open file, without waiting: F_RDLCK, F_WRLCK or
// F_UNLCK. Locks of one open file never keep each other out.
bool SetByte(int fd, off_t at, short type) { return lockfile::LockByte(fd, at, type, false); }

const char* Purpose(TTableLockMode mode) {
  return mode == TTableLockMode::Share || mode == TTableLockMode::Read ? kSharePurpose : kExclusivePurpose;
}

// Whether one of the connection's statements running now ends its
// transaction: SQLite reads as without a transaction while a COMMIT
// waits for its files.
bool EndingTransaction(sqlite3* db) {
  for (sqlite3_stmt* stmt = sqlite3_next_stmt(db, nullptr); stmt; stmt = sqlite3_next_stmt(db, stmt))
    if (sqlite3_stmt_busy(stmt) && EndsTransaction(sqlite3_sql(stmt))) return true;
  return false;
}

// The refusal of a statement that is no LOCK TABLE of the server's form,
// naming where reading stopped.
[[noreturn]] void RefuseLockSyntax(upkeep::TokenReader& r) {
  const std::optional<QString> at = r.Next();
  throw SqlError(StandinMessage(kSyntaxErrorText + (at ? at->toStdString() : std::string(kSyntaxErrorAtEnd))));
}

[[noreturn]] void RefuseMissingTable(const std::string& shown) {
  throw SqlError(StandinMessage(ServerErrorText(kSqliteNoTable + shown)));
}

// The records folder, open and held for one session at a time while it
// meets the others: what it reads of their lock files and anchors stands
// until it has recorded and anchored its own. Closing it lets go.
class TMeetingPlace {
 public:
  explicit TMeetingPlace(const std::string& folder) : dir_(OpenSessionFolder(folder, false)) {
    while (dir_ >= 0 && ::flock(dir_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~TMeetingPlace() {
    if (dir_ >= 0) ::close(dir_);
  }
  TMeetingPlace(const TMeetingPlace&) = delete;
  TMeetingPlace& operator=(const TMeetingPlace&) = delete;
  int Dir() const { return dir_; }

 private:
  int dir_;
};

}  // namespace

void SetTableLockWaitForTests(int millis) { waitForTests = millis; }

int LockWaitMillis() { return waitForTests >= 0 ? waitForTests.load() : kLockWaitMillis; }

std::uint64_t TTableLocks::EntryOf(const TTableName& table) const {
  if (const auto found = entries_.find(table); found != entries_.end()) return found->second;
  const std::string name = table.first + '\0' + table.second;
  if (name.size() > lockfile::LongestName())
    throw SqlError(StandinMessage(kNameTooLong + table.first + '.' + table.second));
  const std::optional<std::uint64_t> entry = lockfile::EntryOf(fd_, name, ownEntries_);
  if (!entry) throw SqlError(StandinMessage(kNoLockFile + folder_));
  entries_.emplace(table, *entry);
  if (ownEntries_.size() <= *entry) ownEntries_.resize(static_cast<size_t>(*entry) + 1);
  ownEntries_[static_cast<size_t>(*entry)] = true;
  return *entry;
}

off_t TTableLocks::ByteOf(const TTableName& table, TSlotByte kind) const {
  return lockfile::SlotByte(EntryOf(table), kind);
}

size_t TTableLocks::DefineCounterOf(const TTableName& table) const { return lockfile::DefineCounterOf(EntryOf(table)); }

TTableLocks::TTableLocks(const std::string& folder, TSessionRecord& record, sqlite3* db,
                         TStatementLocks statementLocks)
    : folder_(folder), record_(record), db_(db), statementLocks_(statementLocks) {
  sqlite3_trace_v2(db_, SQLITE_TRACE_PROFILE, &TTableLocks::SeeTransactionEnd, this);
  const int dir = OpenSessionFolder(folder, true);
  if (dir < 0) return;
  fd_ = lockfile::Open(dir);
  ::close(dir);
  if (fd_ < 0) return;
  MapDefines();
  Meet();
}

// Every session meets the others on one lock file: the file its name gives
// while they all use it. A session that finds others on a file the name
// gives no more (removed, or the name given to another file meanwhile)
// joins the oldest of them there, as may hold what it is about to take,
// through that file's anchor; it anchors the file it is on, for those who
// come later.
bool TTableLocks::Meet() {
  const TMeetingPlace place(folder_);
  const int dir = place.Dir();
  if (dir < 0) return false;
  const std::optional<TLockFileId> own = FileId(fd_);
  if (!own) return false;
  record_.SetLockFile(*own);
  const std::vector<TLiveSession> living = LiveSessions(folder_);
  const TLiveSession* oldest = nullptr;
  for (const TLiveSession& session : living)
    if (session.LockFile && !session.LockFile->SameFile(*own) &&
        (!oldest || std::tuple(session.LoggedOn, session.Pid, session.Sid) <
                        std::tuple(oldest->LoggedOn, oldest->Pid, oldest->Sid)))
      oldest = &session;
  struct stat named {};
  const bool ownNamed = ::fstatat(dir, lockfile::kLockFileName, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                        lockfile::IsFile(named, *own);
  apart_.reset();
  // Otherwise the others come to this file, which its name gives.
  if (oldest && ownNamed) {
    const int theirs = lockfile::OpenAnchored(dir, *oldest->LockFile);
    if (theirs < 0) {
      apart_ = *oldest;
      return false;
    }
    ::close(fd_);
    fd_ = theirs;
    set_.clear();
    entries_.clear();
    ownEntries_.clear();
    MapDefines();
  }
  const TLockFileId on = *FileId(fd_);
  record_.SetLockFile(on);
  lockfile::RemoveStaleAnchors(dir, living, on);
  lockfile::Anchor(dir, fd_, on);
  return true;
}

void TTableLocks::MapDefines() {
  lockfile::UnmapDefineCounters(defines_);
  defines_ = lockfile::MapDefineCounters(fd_);
}

std::optional<TLockFileId> TTableLocks::FileId(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return TLockFileId{static_cast<unsigned long long>(info.st_dev), static_cast<unsigned long long>(info.st_ino)};
}

TTableLocks::~TTableLocks() {
  sqlite3_trace_v2(db_, 0, nullptr, nullptr);
  ForgetSavepoints(db_);
  lockfile::UnmapDefineCounters(defines_);
  if (fd_ < 0) return;
  // The entries of its tables go unless another session uses them.
  lockfile::LetGo(fd_);
  ::close(fd_);
}

// The program's own end of its transaction frees its locks once it has
// ended: a writer let in before the commit is done would decide from the
// catalogue as it was, and a COMMIT refused leaves the transaction open.
int TTableLocks::SeeTransactionEnd(unsigned, void* self, void* stmt, void*) noexcept {
  auto* locks = static_cast<TTableLocks*>(self);
  FollowSavepoints(locks->db_, sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
  if (locks->ownWork_ == 0 && sqlite3_get_autocommit(locks->db_) != 0 &&
      EndsTransaction(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt))))
    locks->ReleaseAll();
  return 0;
}

bool TTableLocks::OthersHold(off_t at) const {
  struct flock probe {};
  probe.l_type = F_WRLCK;
  probe.l_whence = SEEK_SET;
  probe.l_start = at;
  probe.l_len = 1;
  return ::fcntl(fd_, F_OFD_GETLK, &probe) != 0 || probe.l_type != F_UNLCK;
}

bool TTableLocks::Set(off_t at, short type) {
  const auto found = set_.find(at);
  if ((found == set_.end() ? F_UNLCK : found->second) == type) return true;
  if (!SetByte(fd_, at, type)) return false;
  if (type == F_UNLCK) {
    set_.erase(at);
  } else {
    set_[at] = type;
  }
  return true;
}

void TTableLocks::Restore(const TTableName& table) {
  const off_t share = ByteOf(table, TSlotByte::Share), write = ByteOf(table, TSlotByte::Write);
  const auto found = held_.find(table);
  const std::set<TTableLockMode> none;
  const std::set<TTableLockMode>& has = found == held_.end() ? none : found->second;
  const bool exclusive = has.contains(TTableLockMode::Exclusive);
  const bool defines = exclusive || has.contains(TTableLockMode::Define);
  if (exclusive)
    exclusive_.insert(table);
  else
    exclusive_.erase(table);
  relist_.insert(table);
  // Lowering or dropping a lock of one's own never waits.
  Set(share, defines ? F_WRLCK : has.contains(TTableLockMode::Share) ? F_RDLCK : F_UNLCK);
  Set(write, defines ? F_WRLCK : has.contains(TTableLockMode::Write) ? F_RDLCK : F_UNLCK);
  Set(ByteOf(table, TSlotByte::Exclusive), exclusive ? F_WRLCK : F_UNLCK);
}

bool TTableLocks::TryTake(const TTableName& table, TTableLockMode mode) {
  // Apart from the others' file, nothing is taken until they are met.
  if (apart_ && !Meet()) return false;
  std::set<TTableLockMode>& has = held_[table];
  if (has.contains(mode) || has.contains(TTableLockMode::Exclusive)) return true;
  const off_t share = ByteOf(table, TSlotByte::Share), write = ByteOf(table, TSlotByte::Write),
              exclusive = ByteOf(table, TSlotByte::Exclusive);
  bool taken = false;
  switch (mode) {
    case TTableLockMode::Exclusive:
      taken = Set(exclusive, F_WRLCK) && Set(share, F_WRLCK) && Set(write, F_WRLCK);
      break;
    case TTableLockMode::Share:
      taken = Set(write, F_WRLCK) && Set(share, F_RDLCK);
      break;
    case TTableLockMode::Write:
      // The table's DDL in the transaction keeps every other writer and
      // SHARE taker out already, its bytes written. Else the write byte
      // first keeps SHARE takers out (they write it for a moment); then no
      // other session may hold the share byte. A look costs what writing
      // the byte would, and leaves nothing to undo.
      taken = has.contains(TTableLockMode::Define) || (Set(write, F_RDLCK) && !OthersHold(share));
      break;
    case TTableLockMode::Define:
      taken = Set(share, F_WRLCK) && Set(write, F_WRLCK);
      break;
    case TTableLockMode::Read:
      // Nobody holds it EXCLUSIVE now; nothing is kept.
      taken = Set(exclusive, F_RDLCK);
      if (has.empty()) held_.erase(table);
      Restore(table);
      return taken;
  }
  if (taken && mode == TTableLockMode::Exclusive) {
    Set(kExclusiveAnywhere, F_RDLCK);
    record_.Signals().Raise();
  }
  if (taken) has.insert(mode);
  if (taken && (mode == TTableLockMode::Write || mode == TTableLockMode::Define)) takenNow_.insert({table, mode});
  if (taken && mode == TTableLockMode::Define && defines_ && !takingBack_)
    __atomic_add_fetch(&defines_[DefineCounterOf(table)], 1, __ATOMIC_SEQ_CST);
  if (has.empty()) held_.erase(table);
  Restore(table);
  return taken;
}

void TTableLocks::Take(const TTableName& table, TTableLockMode mode, const std::string& statement,
                       const std::function<void()>& look) {
  const bool lockTable = mode == TTableLockMode::Share || mode == TTableLockMode::Exclusive;
  if (!lockTable && statementLocks_ == TStatementLocks::None) return;
  if (fd_ < 0) {
    // Without the file no lock is shared: a read or write goes on as
    // SQLite allows it, a LOCK TABLE is refused.
    if (!lockTable) return;
    throw SqlError(StandinMessage(kNoLockFile + folder_));
  }
  // The monitor lists LOCK TABLE's holds and DDL's, and their waits.
  const bool listed = lockTable || mode == TTableLockMode::Define;
  if (TryTake(table, mode)) {
    if (listed) List({});
    return;
  }
  // Every wait is listed for the monitors, whatever its lock; the holds
  // listed are LOCK TABLE's alone.
  List({{table, Purpose(mode)}});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(LockWaitMillis());
  try {
    for (;;) {
      look();
      std::this_thread::sleep_for(std::chrono::milliseconds(kLockWaitStepMillis));
      if (TryTake(table, mode)) break;
      if (std::chrono::steady_clock::now() >= deadline)
        throw SqlError(StandinMessage(LockRefusal(statement, Holders(table, mode))));
    }
  } catch (...) {
    List({});
    throw;
  }
  List({});
}

void TTableLocks::ReleaseAll() noexcept {
  if (held_.empty()) return;
  // Every table's bytes at once; the entries' use bytes stay for the session.
  struct flock all {};
  all.l_type = F_UNLCK;
  all.l_whence = SEEK_SET;
  all.l_start = 0;
  all.l_len = lockfile::kFirstUseByte;
  ::fcntl(fd_, F_OFD_SETLK, &all);
  set_.clear();
  for (const auto& [table, modes] : held_) relist_.insert(table);
  held_.clear();
  exclusive_.clear();
  List({});
}

void TTableLocks::Drop(const TTableName& table, TTableLockMode mode) noexcept {
  const auto found = held_.find(table);
  if (found == held_.end()) return;
  found->second.erase(mode);
  if (found->second.empty()) held_.erase(found);
  Restore(table);
}

void TTableLocks::Release(const TTableName& table, TTableLockMode mode) noexcept {
  Drop(table, mode);
  List({});
}

bool TTableLocks::WritableNow(const TTableName& table) const {
  // Without the file (or with statements' locks left out) a write takes nothing.
  if (statementLocks_ == TStatementLocks::None || fd_ < 0) return true;
  if (apart_) return false;
  // A look at both bytes a write minds: any hold of either by another, a
  // writer's too, leaves the write to its lock.
  return !OthersHold(ByteOf(table, TSlotByte::Share)) && !OthersHold(ByteOf(table, TSlotByte::Write));
}

bool TTableLocks::Holds(const TTableName& table, TTableLockMode mode) const {
  const auto found = held_.find(table);
  return found != held_.end() && (found->second.contains(mode) || found->second.contains(TTableLockMode::Exclusive));
}

std::vector<TTableName> TTableLocks::ExclusiveHolds() const { return {exclusive_.begin(), exclusive_.end()}; }

void TTableLocks::StatementFailed() noexcept {
  for (const auto& [table, mode] : takenNow_) Drop(table, mode);
  if (!takenNow_.empty()) List({});
  takenNow_.clear();
  setAside_.clear();
  definedSeen_.clear();
}

bool TTableLocks::SetAsideStatementLocks() noexcept {
  if (ownWork_ > 0) return false;
  const bool autocommit = sqlite3_get_autocommit(db_) != 0;
  // A COMMIT waiting for its files holds what its transaction took: a DDL
  // let in meanwhile would refuse the commit.
  if (autocommit && EndingTransaction(db_)) return false;
  // Without a transaction every write lock is the statement's, also one a
  // statement before it left behind.
  if (autocommit)
    for (const auto& [table, modes] : held_)
      for (const TTableLockMode mode : {TTableLockMode::Write, TTableLockMode::Define})
        if (modes.contains(mode)) takenNow_.insert({table, mode});
  if (takenNow_.empty()) return false;
  for (const auto& [table, mode] : takenNow_) {
    Drop(table, mode);
    setAside_.insert({table, mode});
    definedSeen_[table] = DefineCount(table);
  }
  takenNow_.clear();
  List({});
  return true;
}

bool TTableLocks::TakeBackStatementLocks() {
  // Its own DDL taken back is no other's change.
  takingBack_ = true;
  for (auto it = setAside_.begin(); it != setAside_.end();) {
    if (!TryTake(it->first, it->second)) break;
    it = setAside_.erase(it);
  }
  takingBack_ = false;
  if (!setAside_.empty()) return false;
  // A DDL that took a table meanwhile and is done already changed it all
  // the same.
  for (const auto& [table, count] : definedSeen_)
    if (DefineCount(table) != count) return false;
  return true;
}

std::uint64_t TTableLocks::DefineCount(const TTableName& table) const {
  return defines_ ? __atomic_load_n(&defines_[DefineCounterOf(table)], __ATOMIC_SEQ_CST) : 0;
}

bool TTableLocks::ExclusiveElsewhere() const {
  if (fd_ < 0) return false;
  return exclusiveLook_(record_.Signals(), [this] { return OthersHold(kExclusiveAnywhere); });
}

void TTableLocks::List(const std::map<TTableName, std::string>& waiting) noexcept {
  try {
    // Only the tables whose hold changed are looked at again: a
    // transaction of many tables' DDL lists each once.
    std::map<TTableName, std::string> changed;
    for (const TTableName& table : relist_) {
      const auto found = held_.find(table);
      std::string purpose;
      if (found != held_.end()) {
        const std::set<TTableLockMode>& modes = found->second;
        // DDL holds its table as EXCLUSIVE does, for its transaction.
        if (modes.contains(TTableLockMode::Exclusive) || modes.contains(TTableLockMode::Define))
          purpose = kExclusivePurpose;
        else if (modes.contains(TTableLockMode::Share))
          purpose = kSharePurpose;
      }
      const auto listed = listed_.find(table);
      if (listed == listed_.end() ? purpose.empty() : listed->second == purpose) continue;
      changed[table] = purpose;
      if (purpose.empty())
        listed_.erase(listed);
      else
        listed_[table] = purpose;
    }
    relist_.clear();
    record_.ChangeTableLocks(changed, waiting);
  } catch (const std::exception&) {
    // A record not brought up to date lists less; the lock stands.
  }
}

// The other sessions whose locks or written rows of the table keep `mode`
// out, as their records list them.
std::string TTableLocks::Holders(const TTableName& table, TTableLockMode mode) const {
  // Sessions on a lock file this one cannot meet keep it out of all.
  std::string named = apart_ ? NamedSession(*apart_) : std::string();
  for (const TLiveSession& session : LiveSessions(folder_)) {
    const auto same = [&session](long long pid, long long sid) { return session.Pid == pid && session.Sid == sid; };
    // Itself, and the session it cannot meet, named once already.
    if (same(record_.Pid(), record_.Sid()) || (apart_ && same(apart_->Pid, apart_->Sid))) continue;
    const auto lock = session.Locks.find(table);
    const bool locks = lock != session.Locks.end() && (lock->second == kExclusivePurpose ||
                                                       (mode != TTableLockMode::Share && mode != TTableLockMode::Read));
    const bool writes =
        session.Written.contains(table) && mode != TTableLockMode::Write && mode != TTableLockMode::Read;
    if (!locks && !writes) continue;
    if (!named.empty()) named += kNamedSessionSeparator;
    named += NamedSession(session);
  }
  return named.empty() ? kUnknownHolder : named;
}

std::optional<TTableName> TableDefinedOn(const std::vector<Token>& tokens) {
  size_t at = 0;
  // The tokens up to a closing ";" are the statement's.
  const size_t end = !tokens.empty() && IsMarkToken(tokens.back(), ';') ? tokens.size() - 1 : tokens.size();
  const auto take = [&](std::initializer_list<const char*> words) {
    size_t ahead = at;
    for (const char* word : words)
      if (ahead >= end || !IsWordToken(tokens[ahead++], {word})) return false;
    at = ahead;
    return true;
  };
  const auto takeMark = [&](char mark) {
    if (at >= end || !IsMarkToken(tokens[at], mark)) return false;
    ++at;
    return true;
  };
  const auto dotted = [&] {
    std::vector<std::string> parts;
    do {
      if (at >= end || IsMarkToken(tokens[at], '.')) break;
      const Token& part = tokens[at++];
      parts.push_back(part.kind == Token::Quoted ? part.text : FoldName(part.text));
    } while (takeMark('.'));
    return parts;
  };
  // <schema>.<table>, the first two of `parts` when they are `size` long.
  const auto of = [](const std::vector<std::string>& parts, size_t size) -> std::optional<TTableName> {
    if (parts.size() != size) return std::nullopt;
    return TTableName{parts[0], parts[1]};
  };
  if (take({"ALTER", "TABLE"}) || take({"DROP", "TABLE"}) || take({"DROP", "VIEW"}))
    return of(dotted(), kQualifiedParts);
  // <schema>.<table>.<index>
  constexpr size_t kIndexParts = 3;
  if (take({"DROP", "INDEX"})) return of(dotted(), kIndexParts);
  if (!take({"CREATE"})) return std::nullopt;
  // A table or view made is nobody else's yet: held all the same, so that
  // the monitors list its maker, a second maker of its name waits for it,
  // and its schema's file is taken before anything reads it.
  if (take({"TABLE"}) || take({"VIEW"}) || take({"GLOBAL", "TEMPORARY", "TABLE"})) return of(dotted(), kQualifiedParts);
  take({"UNIQUE"});
  if (!take({"INDEX"})) return std::nullopt;
  const std::vector<std::string> index = dotted();
  if (!take({"ON"})) return of(index, kIndexParts);
  // <schema>.<index> ON [<schema>.]<table>: a bare table is the index's
  // schema's.
  const std::vector<std::string> on = dotted();
  if (on.size() == 1 && index.size() == kQualifiedParts) return TTableName{index[0], on[0]};
  return of(on, kQualifiedParts);
}

bool UsesSchemaFile(sqlite3* db, const std::string& sql, const std::string& schema) {
  SqliteStatement plan(db, "EXPLAIN " + sql);
  if (!plan.Ok()) return true;
  // "Transaction <schema number> ...": each file the program opens, through
  // views and triggers too, is begun at its start.
  constexpr int kOpcode = 1, kSchemaNumber = 2;
  while (plan.Next()) {
    if (plan.Text(kOpcode) != "Transaction") continue;
    const char* name = sqlite3_db_name(db, static_cast<int>(plan.Int(kSchemaNumber)));
    if (name && schema == name) return true;
  }
  return false;
}

std::set<TTableName> TablesRead(sqlite3* db, const std::string& sql) {
  std::set<TTableName> tables;
  SqliteStatement plan(db, "EXPLAIN " + sql);
  if (!plan.Ok()) return tables;  // SQLite refuses it itself
  // "OpenRead <cursor> <root page> <schema number>": a table's or an
  // index's b-tree, told apart by the schema's list.
  constexpr int kOpcode = 1, kRootPage = 3, kSchemaNumber = 4;
  std::map<int, std::set<long long>> opened;
  while (plan.Next())
    if (plan.Text(kOpcode) == "OpenRead") opened[static_cast<int>(plan.Int(kSchemaNumber))].insert(plan.Int(kRootPage));
  for (const auto& [number, roots] : opened) {
    const char* schema = sqlite3_db_name(db, number);
    const char* file = schema ? sqlite3_db_filename(db, schema) : nullptr;
    if (!file || !*file || std::string_view(schema) == "temp" || std::string_view(schema) == "main") continue;
    // The list is read on a connection of its own, the file attached
    // under its schema's name as its views name it: a read in the
    // session's transaction would hold the file until the transaction
    // ends, and keep another's commit waiting.
    sqlite3* own = nullptr;
    const std::unique_ptr<sqlite3, int (*)(sqlite3*)> list(
        sqlite3_open_v2(":memory:", &own, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK ? own : nullptr, &sqlite3_close);
    if (!list) {
      sqlite3_close(own);
      continue;
    }
    sqlite3_busy_timeout(list.get(), kLockWaitStepMillis);
    SqliteStatement attach(list.get(), "ATTACH DATABASE ?1 AS " + QuotedName(schema));
    if (!attach.Ok()) continue;
    attach.Bind(1, std::string(file));
    if (attach.Step() != SQLITE_DONE) continue;
    for (const long long root : roots) {
      SqliteStatement owner(list.get(),
                            "SELECT tbl_name FROM " + QuotedName(schema) + ".sqlite_schema WHERE rootpage = ?1");
      if (!owner.Ok()) break;
      owner.Bind(1, root);
      if (owner.Step() == SQLITE_ROW) tables.insert({schema, owner.Text(0)});
    }
  }
  return tables;
}

bool EndsTransaction(const char* sql) {
  if (!sql) return false;
  // Run before every statement: its words are read where they stand, and
  // most statements are told apart by their first letter.
  const auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  const char* at = sql;
  const auto next = [&at, &blank] {
    while (blank(*at)) ++at;
    const char* word = at;
    while (*at != '\0' && !blank(*at)) ++at;
    return std::string_view(word, static_cast<size_t>(at - word));
  };
  const auto is = [](std::string_view word, std::string_view upper) {
    return std::equal(word.begin(), word.end(), upper.begin(), upper.end(),
                      [](char c, char u) { return std::toupper(static_cast<unsigned char>(c)) == u; });
  };
  const std::string_view first = next();
  if (first.empty() || std::string_view("CcEeRr").find(first.front()) == std::string_view::npos) return false;
  if (is(first, "COMMIT") || is(first, "END")) return true;
  if (!is(first, "ROLLBACK")) return false;
  // ROLLBACK [TRANSACTION] TO <savepoint> goes back within the transaction.
  const std::string_view second = next();
  return !is(second, "TO") && !(is(second, "TRANSACTION") && is(next(), "TO"));
}

bool IsLockTable(const std::vector<Token>& tokens) {
  return tokens.size() > 1 && IsWordToken(tokens[0], {"LOCK"}) && IsWordToken(tokens[1], {"TABLE"});
}

bool LockTable(QSqlDatabase& db, TPrivileges& privileges, const std::vector<QString>& words, TTableLocks& locks,
               const std::string& statement, const std::function<void()>& look, const std::function<bool()>& moved) {
  upkeep::TokenReader r(words);
  if (!r.Take({"LOCK", "TABLE"})) return false;
  std::vector<std::string> name;
  do {
    if (r.AtEnd() || r.Is(".")) RefuseLockSyntax(r);
    name.push_back(NameText(*r.Next()));
  } while (name.size() < kQualifiedParts && r.Take("."));
  if (!r.Take("IN")) RefuseLockSyntax(r);
  const bool share = r.Take("SHARE");
  if ((!share && !r.Take("EXCLUSIVE")) || !r.Take("MODE") || !r.AtEnd()) RefuseLockSyntax(r);
  const std::string schema = name.size() == kQualifiedParts ? name.front() : std::string();
  const std::string& table = name.back();
  const std::string shown = schema.empty() ? table : schema + '.' + table;
  // The statement's rewriting put the user's schema before a bare name;
  // one still bare names no table of a schema.
  if (schema.empty()) RefuseMissingTable(shown);
  const auto check = [&] {
    if (share)
      privileges.CheckAnyPrivilege(schema, table);
    else
      privileges.CheckWritePrivilege(schema, table);
    // A view holds no rows of its own.
    if (!HoldsTable(SqliteHandle(db), schema, table)) RefuseMissingTable(shown);
  };
  check();
  const TTableLockMode mode = share ? TTableLockMode::Share : TTableLockMode::Exclusive;
  const bool heldBefore = locks.Holds({schema, table}, mode);
  const bool readBefore = !share && sqlite3_txn_state(SqliteHandle(db), schema.c_str()) == SQLITE_TXN_READ;
  locks.Take({schema, table}, mode, statement, look);
  // The holder it waited for may have dropped the table or revoked the
  // privilege meanwhile.
  if (!heldBefore && moved()) {
    try {
      // SQLite reads the schema's list again only once a statement meets
      // its changed cookie.
      SqliteStatement(SqliteHandle(db), "SELECT 1 FROM " + QuotedName(schema) + ".sqlite_schema WHERE 0").Step();
      check();
    } catch (const SqlError&) {
      locks.Release({schema, table}, mode);
      throw;
    }
  }
  // An EXCLUSIVE holder writes the table next. Its schema's file is taken
  // at its first statement that uses the file, waiting its turn there, so
  // that other programs write the schema's other tables until then; but
  // SQLite cannot raise a read of the file, which the transaction made
  // before the hold, to a write while another writes it: then the file is
  // held for writing now, the hold's own wait.
  if (readBefore) {
    try {
      Run(db, "DELETE FROM " + QuotedName(schema) + '.' + QuotedName(table) + " WHERE 0");
    } catch (const SqlError& e) {
      locks.Release({schema, table}, mode);
      if (IsLockFailure(e.what())) throw;
      throw SqlError(StandinMessage(ServerErrorText(e.what())));
    }
  }
  // Without a transaction the hold ends with the statement.
  if (sqlite3_get_autocommit(SqliteHandle(db)) != 0) locks.ReleaseAll();
  return true;
}

}  // namespace symfoware
