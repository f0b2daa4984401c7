// savefile: files replaced whole. The new bytes go to a temporary file
// beside the target that is synced and renamed over it, and the folder is
// synced after, so a reader sees the old file or the new one, never a
// part, and a power cut after the save returned leaves the new one. A save cut short (a kill, a
// crash) leaves its temporary file behind: the program's next start
// removes it through the save journal, and the next save of the same file
// removes one old enough to belong to no running save.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Replaces `path` with `bytes`. `mode` gives the new file's permissions;
// without it the file keeps those it had when it is the user's own regular
// file, and otherwise (none there, another account's, a special file) gets
// those of a new file, 0666 under the umask. Returns 0, or the errno of the
// step that failed (the temporary file is then gone, and the old file stays
// unless only the folder's sync failed).
// The temporary file is the user's alone (0600) from its first byte and
// gets the final permissions once written; a replaced file keeps only its
// permission bits (never setuid, setgid or sticky). The name is walked a
// part at a time and written through its folder's descriptor, so the
// place judged is the place written. A link on the way is followed only
// when no other account could have put it there: it is the user's own, or
// its folder's owner's in a folder nobody else may change it in (the
// sticky rule). Another link is refused with EACCES and nothing changes
// (SaveFailureReason names it and what it leads to).
int SaveFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);
// The same, raising the program's message with the system's reason when
// the save fails.
void WriteFileWhole(const std::string& path, std::string_view bytes, std::optional<mode_t> mode = std::nullopt);
// "ファイル <path> に書き込めません。（<reason>）" for an errno.
std::string CannotWriteText(const std::string& path, int error);
// The reason of that text: for a save refused at another account's link,
// "<link> は他の利用者のシンボリックリンクです。リンク先: <target>", else
// the system's text for the errno.
std::string SaveFailureReason(const std::string& path, int error);

// A work file of the program's own (a control file, a history entry, a
// script): replaced as SaveFileWhole does, with `mode` (0600 unless given),
// but never through a link: a link at `path` is refused with ELOOP and
// what it leads to stays as it was; a folder on the way is judged as
// SaveFileWhole judges it.
inline constexpr mode_t kPrivateFileMode = 0600;
int SaveWorkFile(const std::string& path, std::string_view bytes, mode_t mode = kPrivateFileMode);
// The same, raising the program's message with the system's reason when
// the save fails.
void WriteWorkFile(const std::string& path, std::string_view bytes, mode_t mode = kPrivateFileMode);

// Syncs a folder's names to the disk (a file removed from it stays
// removed after a power cut): 0, or the errno.
int SyncFolder(const std::string& folder);

struct WholeFileSave;

// A document replaced whole as SaveFileWhole does, its bytes given in
// parts (a script written object by object, a large data file). Nothing
// reaches `path` before Commit; a writer destroyed uncommitted leaves the
// old file as it was. The first failure is kept: later parts are dropped
// and Commit returns it.
class WholeFileWriter {
 public:
  // With `keepOld` the new file begins with the bytes of the file now at
  // `path` (none when there is none).
  explicit WholeFileWriter(const std::string& path, bool keepOld = false);
  ~WholeFileWriter();
  WholeFileWriter(const WholeFileWriter&) = delete;
  WholeFileWriter& operator=(const WholeFileWriter&) = delete;

  void Append(std::string_view bytes);
  // The errno of the first failure so far; 0 while there is none.
  int Error() const;
  // Writes what is held, syncs, closes, renames and syncs the folder: 0,
  // or the errno of the step that failed (before the rename the old file
  // then stays).
  int Commit();

 private:
  std::unique_ptr<WholeFileSave> save_;
};

// The program's save journal: while a save runs, a note in `folder` names
// its temporary file (and, once made, the file's device and inode), and
// the save holds a lock on the note, so that what a killed save left can
// be found at the next start. The folder must be the program's own and
// stay its own while it runs; an empty text ends the journal.
void SetSaveJournal(const std::string& folder);
// Removes the temporary files the notes of ended saves name, each only
// when it is the very file its note's save made: the user's regular file
// of a temporary's name in the noted folder (reached without following a
// link) with the noted device and inode. The notes go with them; a note a
// running save holds stays. Nothing else is touched.
void RemoveJournaledSaves(const std::string& folder);
// The same for a journal folder already open.
void RemoveJournaledSaves(int folder);

// The steps of a save, in their order; a test stops a save at each.
enum class SaveStep { Created, Appended, Synced, Renamed, FolderSynced };
// Called at each step of every save of the process; none by default.
void SetSaveStepHook(std::function<void(SaveStep)> hook);

// The process's file-creation mask, read without changing it (0077, the
// strictest, when the system does not tell).
mode_t CurrentUmask();

}  // namespace platform
