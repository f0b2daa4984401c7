// The tests' disk: a file layer that kills the process, cuts the power or
// turns read-only at a chosen step of SQLite's file operations, and the
// process's syncs given to the image of what a power cut leaves.
#pragma once

#include <dlfcn.h>
#include <sqlite3.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <climits>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "standin/symfoware/files/folder.h"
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

}  // namespace testing_disk
