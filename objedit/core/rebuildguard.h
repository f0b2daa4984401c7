// rebuildguard: what keeps a table rebuild from acting on a table that is
// not the one its statements were built from. A rebuild in progress marks
// the data source itself, as the comment of its copy table, so that every
// program on it sees the mark whatever its work folder, machine or
// database user; and the table's whole basis (its code, its columns with
// their codes, what hangs on it, its storage and constraints) is read
// before the statements are built and again under the table's lock.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "objedit/core/rebuildrecord.h"

// What a basis read again says of storage that is not as it was.
inline constexpr const char* kStorageMoved = "格納構造が変わっています。";
// The labels a box about a rebuild's mark names its copy and its mark by.
inline constexpr const char* kMarkedCopyLabel = "退避テーブル: ";
inline constexpr const char* kMarkLabel = "印: ";

class TovConnectionWindow;

// How every mark naming `table` begins.
std::string RebuildMarkPrefix(const std::string& schema, const std::string& table);

// The stage a mark names: put in the stage's own transaction, so that a
// mark of the second stage says the rows are back in the table.
inline constexpr const char* kMarkFirstStage = "stage 1";
inline constexpr const char* kMarkSecondStage = "stage 2";

// The comment a rebuild puts on its copy: the table, the program (database
// user, machine, process) and the stage. A mark names a table only by the
// table written quoted right after the head, so no name can pass for another.
std::string RebuildMarkText(const std::string& schema, const std::string& table, const std::string& user,
                            const std::string& stage);
// The statement that puts a mark on the copy (as statements write it).
std::string RebuildMarkStatement(const std::string& schema, const std::string& copy, const std::string& text);

// Whether a comment reads as a rebuild's mark, on whatever table: what an
// exported script leaves out, so that it plants no mark where it runs.
bool IsRebuildMark(const std::string& comment);

// A copy's name (as statements write it) as the catalogue keeps it.
std::string CatalogueCopyName(const std::string& copy);
// The statement that takes the mark off a copy kept past its record.
std::string RebuildMarkOffStatement(const std::string& schema, const std::string& copy);

// What a rebuild took down, kept in the data source beside its copy (a
// table named after it, made and guarded with it, dropped with it), so that
// whichever program settles the rebuild makes every definition again.
inline constexpr const char* kDefinitionsSuffix = "_DEF";
// The definitions table of a copy, both as statements write them.
std::string DefinitionsTableName(const std::string& copy);
// The statements that make it holding `text` (a record as one line), each
// followed by `separator`.
std::vector<std::string> DefinitionsStatements(const std::string& schema, const std::string& copy,
                                               const std::string& text, const std::string& separator);
// The text its rows hold, from its parts in their order; none when they are
// no text it wrote.
std::optional<std::string> DefinitionsText(const std::vector<std::string>& parts);
// The read of its parts, and its drop.
std::string DefinitionsReadStatement(const std::string& schema, const std::string& copy);
std::string DefinitionsDropStatement(const std::string& schema, const std::string& copy);

struct TRebuildMark {
  std::string Copy;  // the marked table's name as the catalogue keeps it
  std::string Text;
  std::string Owner;  // the marked table's owner: who made it
  std::string Code;   // the marked table's catalogue code
};
// Whether the mark says its rebuild's second stage committed: the table
// holds the rows and everything else, the copy's drop alone is left.
bool MarkOfSecondStage(const TRebuildMark& mark);

// The program a mark names: its machine and process, the process told by
// its start and the machine's boot as well (empty in an older mark), so
// that a number used again is another program; none when the mark does
// not say them as a rebuild writes them.
struct TMarkProgram {
  std::string Host;
  long long Pid = 0;
  std::string Started;
  std::string Boot;
};
std::optional<TMarkProgram> MarkProgram(const TRebuildMark& mark);
// Whether the mark's program ran on this machine and its process runs no
// more: its rebuild can go on no more. Judged by the process itself, never
// by a session list, which a clean-up may have emptied under a living
// program.
bool MarkProgramEnded(const TRebuildMark& mark);

// Why a mark stops this program (empty when none does): one on a copy that
// none of `ownCopies` (as statements write them: this program's own
// records) names; the message names the copy and the program of its mark.
std::string ForeignMarkText(const std::vector<TRebuildMark>& marks, const std::vector<std::string>& ownCopies,
                            const char* note);

// Why a table that is a living rebuild's copy (the one `mark` is on) stops
// a delete or a change of it: it holds the rows of "<schema>.<table>"; the
// message names that table and the program of the mark.
std::string CopyMarkText(const std::string& schema, const std::string& table, const TRebuildMark& mark,
                         const char* note);

// What differs between the basis read before and now, one line each; empty
// when nothing does.
std::vector<std::string> BasisChange(const TTableBasis& then, const std::optional<TTableBasis>& now);
