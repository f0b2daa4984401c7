// The tests' disk: a file layer that kills the process, cuts the power or
// turns read-only at a chosen step of SQLite's file operations, and the
// process's syncs given to the image of what a power cut leaves; the child
// processes that meet it, and the folder put back as a cut left it.
#pragma once

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sqlite3.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <climits>
#include <cstdio>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/sqlite.h"
#include "tests/common/disk_image.h"
#include "standin/symfoware/files/names.h"

namespace testing_disk {

inline constexpr int kKilledExit = 77;
inline constexpr int kChildFailedExit = 78;

// A file system over the stand-in's that ends the process right before its
// Nth journal step (a file created, truncated, synced or deleted, and with
// `writesCount` a write too) once armed: what a kill at that moment leaves
// on disk, or, with `cut` set, what a power cut leaves. With
// `turnsReadOnly`, the process goes on and from that step the file system
// refuses every change as one remounted read-only does (a database file is
// opened for reading alone).
struct TKillingVfs {
  static inline sqlite3_vfs* base = nullptr;
  static inline sqlite3_vfs vfs{};
  static inline int countdown = 0;  // 0: not armed
  static inline bool writesCount = false;
  static inline std::function<void()> cut;
  static inline bool turnsReadOnly = false;
  static inline bool readOnly = false;

  struct File {
    sqlite3_file head;
    sqlite3_file* real;
  };

  // Whether the step is refused, the file system read-only.
  static bool Step() {
    if (readOnly) return true;
    if (countdown <= 0 || --countdown != 0) return false;
    if (turnsReadOnly) {
      readOnly = true;
      return true;
    }
    if (cut) cut();
    _exit(kKilledExit);
  }
  static sqlite3_file* Real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int Close(sqlite3_file* f) {
    sqlite3_file* real = Real(f);
    return real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
  }
  static int Read(sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
    return Real(f)->pMethods->xRead(Real(f), b, n, at);
  }
  static int Write(sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
    if ((writesCount || readOnly) && Step()) return SQLITE_IOERR_WRITE;
    return Real(f)->pMethods->xWrite(Real(f), b, n, at);
  }
  static int Truncate(sqlite3_file* f, sqlite3_int64 size) {
    if (Step()) return SQLITE_IOERR_TRUNCATE;
    return Real(f)->pMethods->xTruncate(Real(f), size);
  }
  // What reached the file is on disk for the next process whether or not
  // it was synced: a kill never waits for the disk. A power cut does: the
  // sync goes to the disk.
  static int Sync(sqlite3_file* f, int flags) {
    if (Step()) return SQLITE_IOERR_FSYNC;
    return cut ? Real(f)->pMethods->xSync(Real(f), flags) : SQLITE_OK;
  }
  static int FileSize(sqlite3_file* f, sqlite3_int64* size) { return Real(f)->pMethods->xFileSize(Real(f), size); }
  static int Lock(sqlite3_file* f, int level) { return Real(f)->pMethods->xLock(Real(f), level); }
  static int Unlock(sqlite3_file* f, int level) { return Real(f)->pMethods->xUnlock(Real(f), level); }
  static int Reserved(sqlite3_file* f, int* out) { return Real(f)->pMethods->xCheckReservedLock(Real(f), out); }
  static int Control(sqlite3_file* f, int op, void* arg) { return Real(f)->pMethods->xFileControl(Real(f), op, arg); }
  static int SectorSize(sqlite3_file* f) { return Real(f)->pMethods->xSectorSize(Real(f)); }
  static int Device(sqlite3_file* f) { return Real(f)->pMethods->xDeviceCharacteristics(Real(f)); }

  static inline const sqlite3_io_methods kMethods = {
      1,    Close, Read,    Write, Truncate, Sync, FileSize, Lock, Unlock, Reserved, Control, SectorSize,
      Device, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

  static int Open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->head.pMethods = nullptr;
    if ((flags & SQLITE_OPEN_CREATE) && Step()) {
      // A read-only file system opens a database that is there for reading.
      if (!(flags & SQLITE_OPEN_MAIN_DB) || !name || access(name, F_OK) != 0) return SQLITE_CANTOPEN;
      flags = (flags & ~(SQLITE_OPEN_CREATE | SQLITE_OPEN_READWRITE)) | SQLITE_OPEN_READONLY;
    }
    const int rc = base->xOpen(base, name, file->real, flags, outFlags);
    if (rc == SQLITE_OK) file->head.pMethods = &kMethods;
    return rc;
  }
  static int Delete(sqlite3_vfs*, const char* name, int syncDir) {
    if (Step()) return SQLITE_IOERR_DELETE;
    return base->xDelete(base, name, syncDir);
  }

  // Over the stand-in's own file layer, found first by its name; once in
  // a process (a child forked after keeps it).
  static void Install() {
    if (base) return;
    base = sqlite3_vfs_find(symfoware::kCommitFilesVfs);
    vfs = *base;
    vfs.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    vfs.xOpen = Open;
    vfs.xDelete = Delete;
    sqlite3_vfs_register(&vfs, 1);
  }
  // Disarmed, the file system writable again.
  static void Disarm() {
    countdown = 0;
    turnsReadOnly = false;
    readOnly = false;
  }
};

// What SQLite syncs in this process, by path, while a test records it, and
// the disk image that follows the syncs.
inline std::map<std::string, int>* syncedPaths = nullptr;
inline TDiskImage* diskImage = nullptr;

// A sync of the process (its fsync and fdatasync, which the test binary
// defines to call this): recorded, and given to the image instead of the
// disk while there is one.
inline int RecordedSync(const char* call, int fd) {
  const std::string path = syncedPaths || diskImage ? SyncedPath(fd) : std::string();
  const bool named = !path.empty();
  if (named && syncedPaths) ++(*syncedPaths)[path];
  // The image stands for the disk: a sync goes to it, not to the real one.
  if (diskImage) {
    if (named) diskImage->Synced(path);
    return 0;
  }
  using TSync = int (*)(int);
  return reinterpret_cast<TSync>(dlsym(RTLD_NEXT, call))(fd);
}

// What `body` returns, or kChildFailedExit when it throws (its text on
// stderr after `what`): the exit code of a child that runs it.
inline int ExitCodeOf(const char* what, const std::function<int()>& body) {
  try {
    return body();
  } catch (const std::exception& e) {
    fprintf(stderr, "%s: %s\n", what, e.what());
    return kChildFailedExit;
  }
}

// A child's exit code from its wait status; -1 when it did not exit.
inline int ExitOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// SQLite's smallest cache, in pages, on the catalogue and the schemas S1
// and S2 of the connection `db`: a transaction writes pages out before its
// commit.
inline constexpr int kSpillingCachePages = 10;
inline void SpillEarly(QSqlDatabase& db) {
  for (const char* schema : {symfoware::kCatalogueSchema, "S1", "S2"})
    symfoware::Run(db, "PRAGMA \"" + std::string(schema) + "\".cache_size = " + std::to_string(kSpillingCachePages));
}

// A power cut of this process at the killing file system's step, writes
// counted: the image of `folder` follows its syncs, and the cut leaves in
// `lost` what the disk holds with every unsynced write lost, and in `kept`
// the same with the schema files' unsynced writes kept (their journals'
// lost). `Cut()` leaves both as they are now.
class TPowerCut {
 public:
  TPowerCut(const std::string& folder, const std::string& lost, const std::string& kept)
      : image_(QDir(QString::fromStdString(folder)).canonicalPath().toStdString()) {
    diskImage = &image_;
    TKillingVfs::cut = [this, lost, kept] {
      image_.Cut(lost);
      image_.Cut(kept, [](const std::string& name) { return name.ends_with(symfoware::kSchemaFileSuffix); });
    };
    TKillingVfs::writesCount = true;
  }
  ~TPowerCut() {
    TKillingVfs::cut = nullptr;
    diskImage = nullptr;
  }
  TPowerCut(const TPowerCut&) = delete;
  TPowerCut& operator=(const TPowerCut&) = delete;

  static void Cut() { TKillingVfs::cut(); }

 private:
  TDiskImage image_;
};

// Puts the files of `image` in place of the folder's own, as the folder
// holds them after the cut (its journals name their super-journal by the
// folder's path).
inline void PutInPlace(const std::string& image, const std::string& folder) {
  const QDir target(QString::fromStdString(folder));
  for (const QString& name : target.entryList(QDir::Files | QDir::Hidden)) QFile::remove(target.filePath(name));
  const QDir source(QString::fromStdString(image));
  for (const QString& name : source.entryList(QDir::Files | QDir::Hidden))
    ASSERT_TRUE(QFile::copy(source.filePath(name), target.filePath(name))) << name.toStdString();
}

}  // namespace testing_disk
