// ftableddl: a table read from the catalogue as its editor loads it (its
// columns with their keys, its unique, check and foreign-key constraints
// and indexes, its comment
// and, when asked for, its storage as the storage frame holds it), and its
// CREATE text written from that without a window: what scripts, the object
// comparison and the full-text search write for a table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/fobjddlcore.h"
#include "objedit/core/ftablecore.h"

class TovConnectionWindow;

// The readers below run in the open transaction of the connection.

// The table's own row: its database, schema and table codes, its comment,
// and whether it is a temporary table, whose kind and spaces come with its
// storage report. None when the catalogue lacks the table.
struct TTableHead {
  std::vector<std::string> Codes;
  std::string Comment;
  bool Temporary = false;
};
std::optional<TTableHead> ReadTableHead(TovConnectionWindow& window, const std::string& schema,
                                       const std::string& table);
// The column grid's rows, in position order, with their primary-key marks.
std::vector<TTableColumn> ReadTableColumns(TovConnectionWindow& window, const std::vector<std::string>& codes);
std::vector<TUniqueConstraint> ReadUniqueConstraints(TovConnectionWindow& window,
                                                     const std::vector<std::string>& codes);
std::vector<TTableIndex> ReadTableIndexes(TovConnectionWindow& window, const std::vector<std::string>& codes);

// The storage as the storage frame gives it back once the report's storage
// has been put into it: page sizes it does not offer come back empty, grid
// rows without any cell are dropped, each kind keeps only its own fields.
// Without a report's storage, the frame's "標準".
TTableStorage FramedTableStorage(const std::optional<TTableStorage>& read);
// The database space box: the space of the first allocation row when the
// space list has it, else the list's first, else none.
std::string FramedTableSpace(const std::vector<std::string>& spaces, const TTableStorage& storage);

// The table as its editor holds it once loaded for a script. The storage
// report runs on a local connection only when `storage` asks for it or the
// table is temporary; a report that fails is shown as kLoadFailed and
// leaves the storage at "標準". None when the catalogue lacks the table.
std::optional<TTableDefinition> ReadTableDefinition(TovConnectionWindow& window, const std::string& schema,
                                                    const std::string& table, bool storage);

// Takes the foreign keys that reference one of `later` out of the table, in
// their order: the keys a script adds once the tables they join are filled.
std::vector<TForeignKey> TakeForeignKeysTo(TTableDefinition& table, const TTableNames& later);
// Appends "ALTER TABLE T ADD CONSTRAINT N FOREIGN KEY ..." and its separator
// for each key, the table named as its CREATE names it.
void BuildForeignKeyAddDDL(const TTableDefinition& table, const std::vector<TForeignKey>& keys,
                           const TTableDdlContext& context, std::vector<std::string>& list);
