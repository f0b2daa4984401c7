// Names and codes of the stand-in that its command-line tools also read
// without Qt: the catalogue schema and its file, the driver entry, the
// dictionary database and the storage structure types.
#pragma once

#include <string>

namespace symfoware {

// Name of the catalogue schema and of its file in a data-source folder.
inline constexpr char kCatalogueSchema[] = "RDBII_SYSTEM";
// A schema's file in a data-source folder: its name and this.
inline constexpr char kSchemaFileSuffix[] = ".sqlite";
// What SQLite names a file's rollback journal: the file's name and this.
inline constexpr char kJournalSuffix[] = "-journal";
// The file of a data-source folder that keeps the values of sequences
// handed out (sequencevalues.h); no schema's, so no schema file suffix.
inline constexpr char kSequenceValuesFile[] = "SEQUENCE_VALUES";
// The driver name of stand-in data sources in odbcinst.ini and odbc.ini;
// it contains "Symfoware", so the logon dialog lists them.
inline constexpr char kStandinDriverName[] = "Symfoware Server Stand-in";
inline bool IsStandinDriver(const std::string& driver) { return driver == kStandinDriverName; }
// Catalogue tables belong to this database, which keeps them out of the
// user's lists; the level probes look for their rows there.
inline constexpr char kDictionary[] = "RDBII_DICTIONARY";
// A DSO's or DSI's type: a table's or an index's.
inline constexpr char kTableDsoType[] = "T";
inline constexpr char kIndexDsoType[] = "I";

}  // namespace symfoware
