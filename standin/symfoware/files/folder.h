// A data-source folder opened as one SQLite connection: the folder's commit
// file as the main database and the catalogue and every schema attached
// under their names. SQLite commits the attached files of a transaction all
// together (a super-journal beside the main database decides the outcome)
// only when the main database is a file with a rollback journal, so every
// connection that writes a folder's files opens it this way; a view naming
// its tables with their schema reads there as in a session.
#pragma once

#include <QSqlDatabase>

#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace symfoware {

// The folder's commit file: the main database of every connection on it. It
// holds nothing; SQLite keeps its super-journal beside it while a commit
// over several files runs.
inline constexpr char kCommitFileName[] = "STANDIN_COMMIT.db";

// The SQLite file layer of every connection on a folder.
inline constexpr char kCommitFilesVfs[] = "standin-commit";

// This process's open files, by their descriptors: a file open as one is
// named there, whatever became of its own name.
inline constexpr char kOwnFiles[] = "/proc/self/fd/";

// For tests: once `bytes` more bytes have been added to the files of every
// connection on a folder, writes that would make a file grow fail as on a
// full disk (SQLite's SQLITE_FULL); a negative value lifts the limit. The
// environment variable STANDIN_DISK_SPACE sets it for a process when its
// first connection opens.
inline constexpr char kDiskSpaceEnvironment[] = "STANDIN_DISK_SPACE";
void SetDiskSpaceForTests(long long bytes);

// Makes the file at `path`, empty and the user's alone (0600; 0660 in a
// folder shared with its group), its name on the disk, unless something
// of that name exists; never through a link.
// False when it could not be made and synced.
bool CreatePrivateFile(const std::string& path);
// The same for files of one folder, their names put on the disk together.
bool CreatePrivateFiles(const std::vector<std::string>& paths);
// Makes the folder (and those above it) and makes it the user's alone
// (0700); SqlError when it cannot, or when the folder is a link or another
// account's.
void MakePrivateFolder(const std::string& folder);
// At logon: refuses, as the set-up does, a data-source folder that is a
// link or another account's (SqlError), unless that account shares it with
// this one's group on purpose (set-group-ID, group may read, write and
// enter: 2770). Of what this account owns there (the folder, its files and
// folders one level down) others may then do nothing, and the group only
// in a shared folder, whose files its members read and write (0660); an
// earlier stand-in made them readable to all. A file of the data source
// this account cannot read and write is refused naming it and what its
// owner may change. A file system that keeps its own modes takes no logon
// away: the warning the user is to be told is given back (one, naming the
// folder). Links are never followed.
std::vector<std::string> CheckDataSourceFolder(const std::string& folder);

// The group a data-source folder is shared with on purpose (as the logon
// takes it: 2770), when this account owns the folder or is of that group;
// nothing otherwise. Never through a link.
std::optional<gid_t> SharedGroup(const std::string& folder);
// Whether a file found in the sessions' folder open as `dir` is one of
// theirs: a plain file of this account or, in a folder shared with its
// group on purpose, of that group.
bool SessionsFile(int dir, const struct stat& file);
// The mode of a file made in the sessions' folder open as `dir`: the
// account's alone, its group's too where the folder is shared with it.
mode_t SessionsFileMode(int dir);

// The folder's commit file, the main database of its sessions' connections.
std::string CommitFilePath(const std::string& folder);
// Opens `db` (a Qt SQLite connection, not yet open) on the folder's commit
// file, made the user's alone when missing. SqlError on failure.
void OpenCommitFile(QSqlDatabase& db, const std::string& folder);

// Attaches the schema's file of the folder under the schema's name, with
// the stand-in's cache and journal settings: a commit returns once it is on
// the disk.
void AttachSchemaFile(QSqlDatabase& db, const std::string& folder, const std::string& schema);

// Removes the file of a schema the catalogue does not list (read under its
// write lock, so that nobody is making it) and the journal its commits
// left, so that a schema made again under its name starts with neither.
// False when either stays or its removal may not be on the disk.
bool RemoveSchemaFile(const std::string& folder, const std::string& schema);

// The user schemas the catalogue lists, by their codes.
std::vector<std::string> ListedSchemas(QSqlDatabase& db);
// Whether the file attached as `schema` on the connection `db` is the one
// the folder names so now: a schema dropped and made again under its name
// by another program is another file.
bool AttachedFileNamed(sqlite3* db, const std::string& folder, const std::string& schema);
// The schemas whose files the folder holds, the catalogue's aside, listed
// in the catalogue or not.
std::vector<std::string> SchemaFilesIn(const std::string& folder);

// A folder opened for the command-line tools: the catalogue and every user
// schema attached, closed on destruction.
class SqliteFolder {
 public:
  explicit SqliteFolder(const std::string& folder);
  ~SqliteFolder();
  SqliteFolder(const SqliteFolder&) = delete;
  SqliteFolder& operator=(const SqliteFolder&) = delete;
  QSqlDatabase& Database() { return db_; }

 private:
  QSqlDatabase db_;
};

// The catalogue of a folder alone, on a connection of its own that only
// reads: each read there is a transaction of its own, ended with it, so
// the connection holds no lock between reads. Closed on destruction.
class SqliteCatalogue {
 public:
  explicit SqliteCatalogue(const std::string& folder);
  ~SqliteCatalogue();
  SqliteCatalogue(const SqliteCatalogue&) = delete;
  SqliteCatalogue& operator=(const SqliteCatalogue&) = delete;
  QSqlDatabase& Database() { return db_; }

 private:
  QSqlDatabase db_;
};

}  // namespace symfoware
