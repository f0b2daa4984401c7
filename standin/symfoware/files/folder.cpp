#include "standin/symfoware/files/folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <sqlite3.h>

#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/access/sessions.h"
#include "standin/symfoware/files/signals.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

constexpr mode_t kPrivateFileMode = 0600;
constexpr mode_t kPrivateFolderMode = 0700;
constexpr long long kNoSpaceLimit = -1;
// The file layer's own file control: the identity of the file a database
// was opened as.
constexpr int kFileIdentityControl = 0x53544649;
// SQLite's number for the synchronous level FULL.
constexpr int kFullSync = 2;
// How many kilobytes of the catalogue's pages a connection's cache holds.
constexpr long long kCatalogueCacheKb = 64 * 1024;
const char kNoFolderMade[] = "フォルダを作成できません: ";
const char kForeignFolder[] = "JYP9096E フォルダは他のアカウントのものです: ";
const char kLinkedFolder[] = "JYP9097E フォルダにリンクは指定できません: ";
const char kForeignFolderHint[] =
    " (所有者がフォルダをグループで共有するには、フォルダのグループを利用者のグループにして 2770 にしてください)";
const char kFolderNotPrivate[] = "JYP9095E データソースのフォルダを利用者だけのものにできません: ";
const char kModesKept[] =
    "JYP9095W ファイルシステムが権限の変更を受け付けないため、データソースを利用者だけのものにできません: ";
const char kClosedFile[] = "JYP9098E データソースのファイルを読み書きできません: ";
const char kClosedFileHint[] = " (ファイルの所有者がグループに読み書きを許可してください: chmod 660)";
// What an account's own folder or file may not let others do.
constexpr mode_t kOthersBits = S_IRWXG | S_IRWXO;

// Sets the modes of the file open as `of`; one open only as a path
// (O_PATH), which fchmod refuses, through its name among the process's
// own open files: the very file, never a link's target.
bool SetModes(int of, mode_t modes) {
  if (::fchmod(of, modes) == 0) return true;
  return errno == EBADF && ::chmod((kOwnFiles + std::to_string(of)).c_str(), modes) == 0;
}
// A folder shared with its group on purpose: the group may read, write and
// enter it, and what is made in it takes its group (2770); its files are
// the group's to read and write (0660).
constexpr mode_t kGroupSharedBits = S_ISGID | S_IRWXG;
constexpr mode_t kGroupFileBits = S_IRGRP | S_IWGRP;
const char kNoCommitFile[] = "データベースのフォルダにファイルを作成できません: ";

bool GroupShared(const struct stat& folder) {
  return S_ISDIR(folder.st_mode) && (folder.st_mode & kGroupSharedBits) == kGroupSharedBits;
}

bool InGroup(gid_t group) {
  if (::getegid() == group) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// The mode of a file made in the folder of `path`: the user's alone, or
// its group's too where the folder is shared with it.
mode_t FileModeIn(const std::string& path) {
  const std::string folder = QFileInfo(QString::fromStdString(path)).path().toStdString();
  struct stat info {};
  return ::stat(folder.c_str(), &info) == 0 && GroupShared(info) ? kPrivateFileMode | kGroupFileBits
                                                                   : kPrivateFileMode;
}

// Whether the names in the folder of `path` are on the disk.
bool SyncFolderOf(const std::string& path) {
  const std::string folder = QFileInfo(QString::fromStdString(path)).path().toStdString();
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool synced = ::fsync(fd) == 0;
  ::close(fd);
  return synced;
}

void CloseFolderConnection(QSqlDatabase& db) {
  const QString name = db.connectionName();
  db.close();
  db = QSqlDatabase();
  QSqlDatabase::removeDatabase(name);
}

// The stand-in's file layer: SQLite's own, with its syncs (a commit is on
// the disk when it returns), plus a disk-space limit for tests, the mode of
// the files it makes and the catalogue's signal to the sessions.
struct TCommitFiles {
  static inline sqlite3_vfs* base = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline std::atomic<long long> space{kNoSpaceLimit};  // bytes the files may still grow by

  // Takes the growth of a write from the space left; false when it does
  // not fit, as a full disk refuses it.
  static bool Fits(sqlite3_file* f, int n, sqlite3_int64 at) {
    long long left = space.load();
    if (left < 0) return true;
    sqlite3_int64 size = 0;
    if (Real(f)->pMethods->xFileSize(Real(f), &size) != SQLITE_OK) return false;
    const long long growth = std::max<long long>(0, at + n - size);
    if (growth == 0) return true;
    // Another connection may take space, or the limit be lifted, meanwhile.
    while (left >= 0) {
      if (left < growth) return false;
      if (space.compare_exchange_weak(left, left - growth)) return true;
    }
    return true;
  }

  struct File {
    sqlite3_file head;
    sqlite3_file* real;
    // The catalogue's folder's signals, moved once a commit that wrote the
    // catalogue has ended: the sessions read its version again.
    TFolderSignals* board;
    bool wrote;
    // The file a database was opened as, whatever becomes of its name.
    dev_t device;
    ino_t inode;
  };
  static File* Own(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Close(sqlite3_file* f) {
    delete Own(f)->board;
    Own(f)->board = nullptr;
    return Real(f)->pMethods->xClose(Real(f));
  }
  static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
    return Real(f)->pMethods->xRead(Real(f), b, n, at);
  }
  static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    if (!Fits(f, n, at)) return SQLITE_FULL;
    Own(f)->wrote = true;
    return Real(f)->pMethods->xWrite(Real(f), b, n, at);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) { return Real(f)->pMethods->xTruncate(Real(f), size); }
  static int Sync(sqlite3_file* f, int flags) { return Real(f)->pMethods->xSync(Real(f), flags); }
  static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
  static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
  static int Unlock(sqlite3_file* f, int level) {
    const int rc = Real(f)->pMethods->xUnlock(Real(f), level);
    File* file = Own(f);
    if (rc == SQLITE_OK && level <= SQLITE_LOCK_SHARED && file->wrote) {
      file->wrote = false;
      if (file->board) file->board->Raise();
    }
    return rc;
  }
  static int Reserved(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
  static int Control(sqlite3_file* f, int op, void* arg) {
    if (op != kFileIdentityControl) return Real(f)->pMethods->xFileControl(Real(f), op, arg);
    *static_cast<std::pair<dev_t, ino_t>*>(arg) = {Own(f)->device, Own(f)->inode};
    return SQLITE_OK;
  }
  static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
  static int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

  // Rollback journals only: no shared memory, no memory mapping.
  static inline const sqlite3_io_methods kMethods = {1,        Close,   Read,       Write,  Truncate, Sync,
                                                     FileSize, Lock,    Unlock,     Reserved, Control, SectorSize,
                                                     Device,   nullptr, nullptr,    nullptr, nullptr, nullptr,
                                                     nullptr};

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->head.pMethods = nullptr;
    file->board = nullptr;
    file->wrote = false;
    file->device = 0;
    file->inode = 0;
    // A schema's file is made the owner's alone; SQLite gives its journals
    // the same mode.
    if (name && (flags & SQLITE_OPEN_MAIN_DB) && (flags & SQLITE_OPEN_CREATE) && !CreatePrivateFile(name))
      return SQLITE_CANTOPEN;
    // A journal kept from an earlier commit is opened as it is: SQLite
    // syncs the folder after the first sync of a file it may have made,
    // and this one's name is on the disk already.
    int rc = SQLITE_CANTOPEN;
    if (name && (flags & SQLITE_OPEN_MAIN_JOURNAL) && (flags & SQLITE_OPEN_CREATE) && IsOwnPlainFile(name))
      rc = base->xOpen(base, name, file->real, flags & ~SQLITE_OPEN_CREATE, outFlags);
    if (rc != SQLITE_OK) rc = base->xOpen(base, name, file->real, flags, outFlags);
    if (rc != SQLITE_OK) return rc;
    file->head.pMethods = &kMethods;
    struct stat opened {};
    if ((flags & SQLITE_OPEN_MAIN_DB) && name && ::stat(name, &opened) == 0) {
      file->device = opened.st_dev;
      file->inode = opened.st_ino;
    }
    if ((flags & SQLITE_OPEN_MAIN_DB) && name && IsCatalogueFile(name)) {
      const std::string folder = QFileInfo(QString::fromUtf8(name)).path().toStdString();
      const int dir = OpenSessionFolder(folder, true);
      file->board = new TFolderSignals(dir);
      if (dir >= 0) ::close(dir);
    }
    // SQLite makes it readable by all; it is the account's alone (its
    // group's too where the folder is shared, whose sessions read it after
    // a crash).
    if ((flags & SQLITE_OPEN_SUPER_JOURNAL) && name) ::chmod(name, FileModeIn(name));
    return rc;
  }

  static bool IsOwnPlainFile(const char* name) {
    struct stat info {};
    return ::lstat(name, &info) == 0 && S_ISREG(info.st_mode) && info.st_nlink == 1 && info.st_uid == ::geteuid();
  }

  static bool IsCatalogueFile(const char* name) {
    static const std::string file = std::string("/") + kCatalogueSchema + kSchemaFileSuffix;
    return std::string_view(name).ends_with(file);
  }

  static void Register() {
    static std::once_flag once;
    std::call_once(once, [] {
      base = sqlite3_vfs_find(nullptr);
      vfs = *base;
      vfs.iVersion = 1;
      vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
      vfs.zName = kCommitFilesVfs;
      vfs.xOpen = Open;
      sqlite3_vfs_register(&vfs, 0);
      if (const char* limit = std::getenv(kDiskSpaceEnvironment)) space = std::atoll(limit);
    });
  }
};

}  // namespace

bool CreatePrivateFile(const std::string& path) { return CreatePrivateFiles({path}); }

bool CreatePrivateFiles(const std::vector<std::string>& paths) {
  bool made = false;
  for (const std::string& path : paths) {
    const mode_t mode = FileModeIn(path);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd < 0) {
      if (errno != EEXIST) return false;
      continue;
    }
    // Whatever the umask; SQLite gives the file's journal its mode.
    ::fchmod(fd, mode);
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    if (!synced) return false;
    made = true;
  }
  // SQLite records a journal's name on the disk but not a database's: a
  // schema made by a commit must not be lost to a power loss after it.
  return !made || SyncFolderOf(paths.front());
}

void MakePrivateFolder(const std::string& folder) {
  if (!QDir().mkpath(QString::fromStdString(folder))) throw platform::SqlError(StandinMessage(kNoFolderMade + folder));
  // The folder itself, never a link's target, and this account's.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 && ::lstat(folder.c_str(), &info) == 0 && S_ISLNK(info.st_mode))
    throw platform::SqlError(StandinMessage(kLinkedFolder + folder));
  const bool own = fd >= 0 && ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid();
  const bool made = own && ::fchmod(fd, kPrivateFolderMode) == 0;
  if (fd >= 0) ::close(fd);
  if (fd >= 0 && !own) throw platform::SqlError(StandinMessage(kForeignFolder + folder));
  if (!made) throw platform::SqlError(StandinMessage(kNoFolderMade + folder));
}

std::vector<std::string> CheckDataSourceFolder(const std::string& folder) {
  // The folder itself, not a link's target, also when named with a "/" at its end.
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat named {};
  if (::lstat(path.c_str(), &named) != 0) return {};  // the logon says what is missing
  if (S_ISLNK(named.st_mode)) throw platform::SqlError(StandinMessage(kLinkedFolder + folder));
  if (!S_ISDIR(named.st_mode)) return {};
  const bool own = named.st_uid == ::geteuid();
  if (!own && !(GroupShared(named) && InGroup(named.st_gid)))
    throw platform::SqlError(StandinMessage(kForeignFolder + folder + kForeignFolderHint));
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {};
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(fd), &::closedir);
  if (!entries) {
    ::close(fd);
    throw platform::SqlError(StandinMessage(kFolderNotPrivate + folder));
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || info.st_ino != named.st_ino || info.st_dev != named.st_dev)
    throw platform::SqlError(StandinMessage(kFolderNotPrivate + folder));
  // Others may do nothing; the group only in a folder shared with it, where
  // the files are its to read and write too.
  const bool shared = GroupShared(info);
  const mode_t closed = shared ? S_IRWXO : kOthersBits;
  bool kept = false;  // the file system keeps something open
  const auto narrow = [&](int of, const struct stat& was) {
    if (was.st_uid != ::geteuid()) return;
    mode_t wanted = was.st_mode & ~S_IFMT & ~closed;
    if (shared && S_ISREG(was.st_mode)) wanted |= kGroupFileBits;
    if (wanted != (was.st_mode & ~S_IFMT) && !SetModes(of, wanted)) kept = true;
  };
  narrow(fd, info);
  // Its files and folders, one level down: only plain files and folders
  // are opened, never through a link.
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat found {};
    if (::fstatat(fd, name.c_str(), &found, AT_SYMLINK_NOFOLLOW) != 0 ||
        (!S_ISREG(found.st_mode) && !S_ISDIR(found.st_mode)))
      continue;
    const std::string shown = folder + "/" + name;
    // A file of the data source this account cannot open locks it out:
    // its owner can open it to the group.
    if (S_ISREG(found.st_mode) && found.st_uid != ::geteuid() &&
        ::faccessat(fd, name.c_str(), R_OK | W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0)
      throw platform::SqlError(StandinMessage(kClosedFile + shown + kClosedFileHint));
    // Open only as a path: closing a descriptor that opened the file
    // would let go of every lock SQLite holds on it for this process's
    // sessions, a transaction's write lock included.
    const int one = ::openat(fd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (one < 0) continue;
    struct stat opened {};
    if (::fstat(one, &opened) == 0 && (S_ISREG(opened.st_mode) || S_ISDIR(opened.st_mode))) narrow(one, opened);
    ::close(one);
  }
  // A file system that keeps its own modes (one mounted without them)
  // takes no logon away: the user is told once which data source stays
  // open, not of each of its files.
  if (!kept) return {};
  return {StandinMessage(kModesKept + folder)};
}

std::optional<gid_t> SharedGroup(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !GroupShared(info) ||
      (info.st_uid != ::geteuid() && !InGroup(info.st_gid)))
    return std::nullopt;
  return info.st_gid;
}

bool SessionsFile(int dir, const struct stat& file) {
  if (!S_ISREG(file.st_mode)) return false;
  if (file.st_uid == ::geteuid()) return true;
  struct stat folder {};
  return ::fstat(dir, &folder) == 0 && GroupShared(folder) && file.st_gid == folder.st_gid && InGroup(folder.st_gid);
}

mode_t SessionsFileMode(int dir) {
  struct stat folder {};
  return ::fstat(dir, &folder) == 0 && GroupShared(folder) ? kPrivateFileMode | kGroupFileBits : kPrivateFileMode;
}

void SetDiskSpaceForTests(long long bytes) { TCommitFiles::space = bytes < 0 ? kNoSpaceLimit : bytes; }

std::string CommitFilePath(const std::string& folder) {
  return QDir(QString::fromStdString(folder)).filePath(QLatin1String(kCommitFileName)).toStdString();
}

void OpenCommitFile(QSqlDatabase& db, const std::string& folder) {
  const std::string path = CommitFilePath(folder);
  // Never through a link: O_NOFOLLOW; an existing file is kept as it is.
  const int fd = CreatePrivateFile(path) ? ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (fd < 0) throw platform::SqlError(StandinMessage(kNoCommitFile + path + ": " + std::strerror(errno)));
  ::close(fd);
  TCommitFiles::Register();
  // The attached files take the main database's file layer.
  db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
  db.setDatabaseName(QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded) +
                     QStringLiteral("?vfs=") + QLatin1String(kCommitFilesVfs));
  if (!db.open()) throw platform::SqlError(StandinMessage(platform::SqlErrorText(db.lastError())));
  // A double-quoted word in a statement or a definition is always a name,
  // as on a server: SQLite would take one no column has for a string.
  sqlite3* handle = SqliteHandle(db);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
  sqlite3_db_config(handle, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
  RegisterExactDecimals(handle);
  RegisterIntervalValues(handle);
}

void AttachSchemaFile(QSqlDatabase& db, const std::string& folder, const std::string& schema) {
  Run(db, "ATTACH DATABASE ? AS \"" + schema + "\"", {QString::fromStdString(SchemaFilePath(folder, schema))});
  // A server keeps its dictionary in memory: the catalogue's pages stay
  // cached, also those a large transaction (a set-up, a big compile)
  // changes, instead of being spilled to the file before its commit.
  if (schema == kCatalogueSchema)
    Run(db, "PRAGMA \"" + schema + "\".cache_size = " + std::to_string(-kCatalogueCacheKb));
  // SQLite's full durability: a commit, of one file or several (the
  // super-journal makes those all or nothing), returns once its journals
  // and files are on the disk, and the journal it empties stays empty
  // after a power loss instead of rolling the commit back. It is SQLite's
  // default, which a transaction attaching a schema made in it cannot set.
  QSqlQuery level = Run(db, "PRAGMA \"" + schema + "\".synchronous");
  const bool full = level.next() && level.value(0).toInt() == kFullSync;
  level.finish();
  if (!full) Run(db, "PRAGMA \"" + schema + "\".synchronous = FULL");
  // A commit empties its journals and leaves them: the next one neither
  // makes them nor waits for the folder to record them.
  Run(db, "PRAGMA \"" + schema + "\".journal_mode = TRUNCATE");
}

bool RemoveSchemaFile(const std::string& folder, const std::string& schema) {
  const std::string file = SchemaFilePath(folder, schema);
  bool unlinked = false;
  const auto gone = [&unlinked](const std::string& path) {
    if (::unlink(path.c_str()) == 0) return unlinked = true;
    return errno == ENOENT;
  };
  // The journal first: one left beside a file made again under the name
  // would be played back into it.
  const bool removed = gone(file + kJournalSuffix) && gone(file);
  // A file a power loss brought back is removed again at the next look.
  // Where none was there, the folder has nothing new to record.
  return (!unlinked || SyncFolderOf(file)) && removed;
}

std::vector<std::string> ListedSchemas(QSqlDatabase& db) {
  QSqlQuery q = Run(db,
                    "SELECT SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE SCHEMA_NAME <> ? "
                    "ORDER BY SCHEMA_CODE",
                    {QString::fromLatin1(kCatalogueSchema)});
  std::vector<std::string> names;
  while (q.next()) names.push_back(q.value(0).toString().toStdString());
  return names;
}

bool AttachedFileNamed(sqlite3* db, const std::string& folder, const std::string& schema) {
  std::pair<dev_t, ino_t> opened{};
  struct stat named {};
  return sqlite3_file_control(db, schema.c_str(), kFileIdentityControl, &opened) == SQLITE_OK &&
         ::stat(SchemaFilePath(folder, schema).c_str(), &named) == 0 && named.st_dev == opened.first &&
         named.st_ino == opened.second;
}

std::vector<std::string> SchemaFilesIn(const std::string& folder) {
  // Names are told by their ending: a wildcard listing would compile a
  // pattern for this one look.
  std::vector<std::string> schemas;
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::opendir(folder.c_str()), &::closedir);
  if (!entries) return schemas;
  const std::string_view suffix = kSchemaFileSuffix;
  while (const dirent* entry = ::readdir(entries.get())) {
    const std::string_view name = entry->d_name;
    if (name.size() <= suffix.size() || !name.ends_with(suffix)) continue;
    // A file, or a link to one.
    struct stat found {};
    if (::fstatat(::dirfd(entries.get()), entry->d_name, &found, 0) != 0 || !S_ISREG(found.st_mode)) continue;
    std::string schema(name.substr(0, name.size() - suffix.size()));
    if (schema != kCatalogueSchema) schemas.push_back(std::move(schema));
  }
  return schemas;
}

SqliteFolder::SqliteFolder(const std::string& folder) : db_(AddSqliteConnection()) {
  try {
    OpenCommitFile(db_, folder);
    AttachSchemaFile(db_, folder, kCatalogueSchema);
    for (const std::string& schema : ListedSchemas(db_)) AttachSchemaFile(db_, folder, schema);
  } catch (...) {
    CloseFolderConnection(db_);
    throw;
  }
}

SqliteFolder::~SqliteFolder() { CloseFolderConnection(db_); }

SqliteCatalogue::SqliteCatalogue(const std::string& folder) : db_(AddSqliteConnection()) {
  try {
    OpenCommitFile(db_, folder);
    try {
      AttachSchemaFile(db_, folder, kCatalogueSchema);
      Run(db_, "PRAGMA query_only = ON");
    } catch (const platform::SqlError& e) {
      throw platform::SqlError(StandinMessage(e.what()));
    }
  } catch (...) {
    CloseFolderConnection(db_);
    throw;
  }
}

SqliteCatalogue::~SqliteCatalogue() { CloseFolderConnection(db_); }

}  // namespace symfoware
