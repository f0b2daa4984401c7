/*
 * Keeps a registry, keyed by object kind, of editor and script constructors, and uses it to open
 * an object's editor window or write its DDL script to a stream. OpenObject and CreateObjectEditor
 * map a kind through OpenCallFor to the editor that builds the window. GenerateDDL looks up the
 * script constructor directly by kind. WriteGrantDDL reads the catalog's numeric codes for the
 * database, schema and object, then turns the privilege rows into grant lines. SaveSourceBefore
 * and SaveSourceAfter write a generated script into a history folder, each using its own history
 * settings.
 */
#include "app/fobjddl.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include <map>
#include <sstream>
#include <stdexcept>

#include "app/core/fobjcmdcore.h"
#include "app/core/fobjddlcore.h"
#include "app/core/ovlinebreak.h"
#include "app/core/odsql.h"
#include "app/core/ovconnwin.h"
#include "app/ovforms.h"
#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/qstr.h"
#include "platform/savefile.h"

namespace {


struct TEditorEntry {
  TEditorConstructor Editor;
  TScriptConstructor Script;
};

// A function-local static is built on first use, so RegisterObjectEditor calls made during static
// initialization in other files find the map ready, whatever order the files are initialized in.
std::map<int, TEditorEntry>& Editors() {
  static std::map<int, TEditorEntry> editors;
  return editors;
}

// Returns a pointer into the map, or null for an unknown kind. A later registration for the same
// kind replaces the entry's contents behind this pointer.
const TEditorEntry* EditorOf(int kind) {
  const auto found = Editors().find(kind);
  return found == Editors().end() ? nullptr : &found->second;
}

// True only when the connection is remote, its level is at or below
// kLastLevelWithoutRemoteRoutines, and the kind is a procedure or a function. Every other kind on
// such a connection is still shown.
bool RoutineHidden(const TovConnectionWindow& connection, int kind) {
  return connection.Level() <= kLastLevelWithoutRemoteRoutines && connection.IsRemote() &&
         (kind == okProcedure || kind == okFunction);
}

constexpr int kCodeQueryMaxRecords = 100;

constexpr const char* kDBCodeSQL =
    "SELECT DB_CODE FROM RDBII_SYSTEM.RDBII_DATABASE WHERE DB_NAME = :DB_NAME WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kSchemaCodeSQL =
    "SELECT SCHEMA_CODE FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE DB_NAME = :DB_NAME AND SCHEMA_NAME = :SCHEMA_NAME WITH "
    "OPTION LOCK_MODE(NO LOCK)";
// Gathers the codes of tables, indexes, views, procedures, functions, triggers and sequences into
// one derived table, then picks the single row matching the database, schema and object name.
constexpr const char* kObjectCodeSQL =
    "SELECT OBJECT_CODE, TRIM(DB_NAME), TRIM(SCHEMA_NAME), TRIM(OBJECT_NAME)  FROM ( SELECT A.TABLE_CODE OBJECT_CODE, "
    "TRIM(DB_NAME) DB_NAME, TRIM(A.TABLE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME FROM "
    "RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON A.TABLE_CODE = B.TABLE_CODE WHERE "
    "(A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = 'TD' OR A.TABLE_TYPE = 'TP') UNION SELECT A.TABLE_CODE OBJECT_CODE, "
    "TRIM(DB_NAME) DB_NAME, TRIM(A.TABLE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME FROM "
    "RDBII_SYSTEM.RDBII_TABLE A WHERE (A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = 'TD' OR A.TABLE_TYPE = 'TP') UNION "
    "SELECT A.INDEX_DSO_CODE OBJECT_CODE, TRIM(DB_NAME) DB_NAME, TRIM(A.INDEX_DSO_NAME) OBJECT_NAME, "
    "TRIM(B.SCHEMA_NAME) SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_INDEX A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_TABLE B ON "
    "A.TABLE_CODE = B.TABLE_CODE UNION SELECT A.TABLE_CODE OBJECT_CODE, TRIM(DB_NAME) DB_NAME, TRIM(A.TABLE_NAME) "
    "OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN "
    "RDBII_SYSTEM.RDBII_COMMENT B ON A.TABLE_CODE = B.TABLE_CODE WHERE (A.TABLE_TYPE = 'VW') UNION SELECT "
    "A.TABLE_CODE OBJECT_CODE, TRIM(DB_NAME) DB_NAME, TRIM(A.TABLE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) "
    "SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_TABLE A WHERE (A.TABLE_TYPE = 'VW') UNION SELECT A.PROCEDURE_CODE "
    "OBJECT_CODE, TRIM(DB_NAME) DB_NAME, TRIM(A.PROCEDURE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) FROM "
    "RDBII_SYSTEM.RDBII_PROC A WHERE A.PROCEDURE_TYPE = 1 AND ROUTINE_TYPE = 0 UNION SELECT A.PROCEDURE_CODE "
    "OBJECT_CODE, TRIM(DB_NAME) DB_NAME, TRIM(A.PROCEDURE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) FROM "
    "RDBII_SYSTEM.RDBII_PROC A WHERE A.PROCEDURE_TYPE = 2 UNION SELECT A.TRIG_CODE OBJECT_CODE, TRIM(TRIG_DB_NAME) "
    "DB_NAME, TRIM(A.TRIG_NAME) OBJECT_NAME, TRIM(A.TRIG_SCHEMA_NAME) FROM RDBII_SYSTEM.RDBII_TRIGGER A UNION SELECT "
    "A.SEQUENCE_CODE OBJECT_CODE, TRIM(DB_NAME) DB_NAME, TRIM(A.SEQUENCE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) "
    "SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SEQUENCE A) ALL_OBJECT WHERE DB_NAME = :DB_NAME AND SCHEMA_NAME = "
    ":SCHEMA_NAME AND OBJECT_NAME = :OBJECT_NAME WITH OPTION LOCK_MODE(NO LOCK)";
// Each code placeholder occurs twice, once for user grants and once for role grants, so callers
// bind six values in that order.
constexpr const char* kPrivilegeSQL =
    "SELECT TRIM(A.GRANTEE) GRANTEE, TRIM(A.PRIVILEGE_TYPE) PRIVILEGE_TYPE, TRIM(A.IS_GRANTABLE) IS_GRANTABLE, "
    "'USER' GRANTEE_TYPE FROM RDBII_SYSTEM.RDBII_PRIVILEGES A WHERE DB_CODE = :DB_CODE AND SCHEMA_CODE = :SCHEMA_CODE "
    "AND TABLE_CODE = :OBJECT_CODE UNION SELECT TRIM(B.ROLE_NAME) GRANTEE, TRIM(A.PRIVILEGE_TYPE) PRIVILEGE_TYPE, "
    "'' IS_GRANTABLE, 'ROLE' GRANTEE_TYPE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_ROLE B ON B.ROLE_CODE = A.ROLE_CODE WHERE "
    "A.DB_CODE = :DB_CODE AND A.SCHEMA_CODE = :SCHEMA_CODE AND A.OBJECT_CODE = :OBJECT_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";

// The first field of the first row of a code query, empty when none.
std::string ReadCode(TovSQLConnection& connection, const char* sql, const std::vector<std::string>& values) {
  // Values bind by position. Extra values beyond the query's parameter count are dropped, and
  // missing ones leave their parameters unset.
  TovSQLQuery query(&connection);
  query.SetMaxRecords(kCodeQueryMaxRecords);
  query.SetSQL(sql);
  for (size_t i = 0; i < values.size() && i < query.Parameters().size(); ++i)
    query.Parameters()[i].Value = Q(values[i]);
  query.Open();
  const std::string code = query.Eof() ? "" : query.AsString(size_t{0});
  query.Close();
  return code;
}

constexpr const char* kDefaultTimeFormat = " hh:mm:ss";

// The script name of the object from the data source's name table, else
// the object's name.
std::string HistoryBaseName(TovConnectionWindow& connection, const std::string& schema, const std::string& name,
                            int kind) {
  // An empty table name means no name table applies to this data source, so no query is run.
  const std::string table = NameTableFor(ScriptOption.NameTable, connection.Module().GetDataSourceName());
  if (table.empty()) return name;
  TovSQLQuery& query = connection.OpenSQLParams(ScriptNameSQL(table), {schema, name, ObjectKindName(kind)});
  // A fixed-length column pads the name with blanks, which no file name wants.
  return query.Eof() ? name : TrimBlanks(query.AsString("SCRIPT_NAME"));
}

void SaveSource(const TSourceHistory& history, TovConnectionWindow& connection, const std::string& schema,
                const std::string& name, int kind) {
  // A disabled history writes nothing and shows no dialog.
  if (!history.Enabled) return;
  const std::string folder = HistoryFolder(history.Dir, schema, kind);
  platform::RequirePrivateFolder(folder);
  // The name is sanitized after the lookup, so a script name from the table is cleaned just like
  // the object's own name.
  const std::string base = SanitizeFileName(HistoryBaseName(connection, schema, name, kind));
  std::string path = HistoryFilePath(folder, base, history.Renumber);
  // With the dialog enabled, the computed path is only the suggestion. Cancelling returns before
  // any DDL is generated.
  if (history.Dialog) {
    const platform::FileRequest request{platform::FileDialogKind::Save, history.DialogTitle, folder, path,
                                        kSQLFileFilter};
    const std::optional<std::string> chosen = platform::Dialogs().ShowFile(request);
    if (!chosen) return;
    path = *chosen;
  }
  // The text is made first and the file replaced whole, so a failing
  // generation never leaves a half-written history in place of the old one.
  std::ostringstream text;
  // The header reads "-- " followed by the date, the time and HeadText. For example, a date format
  // "yyyy-MM-dd" plus kDefaultTimeFormat gives "yyyy-MM-dd hh:mm:ss". The leading blank in
  // kDefaultTimeFormat is what separates the date from the time.
  if (history.Head)
    text << "-- "
         << QDateTime::currentDateTime().toString(Q(ShortDateFormat) + kDefaultTimeFormat).toStdString()
         << history.HeadText << kLineBreak;
  // Empty new schema and name keep the object's current names in the script. A failed object
  // script writes nothing further here, so the file may hold only the header.
  GenerateDDL(connection, kind, schema, name, text, "", "");
  // The history's own file is the user's alone and never written through a
  // link; a file the user named in the dialog may be one.
  if (history.Dialog)
    platform::WriteFileWhole(path, text.str());
  else
    platform::WriteWorkFile(path, text.str());
}

}  // namespace

void RegisterObjectEditor(int kind, TEditorConstructor editor, TScriptConstructor script) {
  // Registering a kind again replaces both constructors for it.
  Editors()[kind] = {std::move(editor), std::move(script)};
}

TovForm* OpenObject(TovConnectionWindow& connection, int kind, const std::string& schema, const std::string& name,
                    uint8_t mode, int reserved, int topCount) {
  (void)reserved;
  // Active control is flushed before the routine check, so a pending edit is committed even when
  // the open is refused.
  FlushActiveControl();
  if (RoutineHidden(connection, kind)) {
    MsgBox(kRemoteRoutineMessage, MB_ICONERROR);
    return nullptr;
  }
  try {
    // Any exception, not only an editor's own, ends as a null result with no further message.
    return CreateObjectEditor(connection, kind, schema, name, mode, topCount);
  } catch (...) {
    // The editor has shown its own message, or brought an open window forward.
    return nullptr;
  }
}

TovForm* CreateObjectEditor(TovConnectionWindow& connection, int kind, const std::string& schema,
                            const std::string& name, uint8_t mode, int topCount) {
  // The editor used may be registered under a different kind than the one asked for, because
  // OpenCallFor chooses EditorKind.
  const std::optional<TOpenCall> call = OpenCallFor(kind, schema, name, mode, topCount);
  const TEditorEntry* editor = call ? EditorOf(call->EditorKind) : nullptr;
  // Null when OpenCallFor has no call, no editor is registered for the chosen kind, or only a
  // script constructor was registered.
  if (!editor || !editor->Editor) return nullptr;
  return editor->Editor(connection, call->Args);
}

bool EditorRegistered(int kind) {
  // Probes with empty names and zero mode and count. This assumes the choice of EditorKind depends
  // on the kind alone.
  const std::optional<TOpenCall> call = OpenCallFor(kind, "", "", 0, 0);
  const TEditorEntry* editor = call ? EditorOf(call->EditorKind) : nullptr;
  return editor && editor->Editor;
}

void GenerateDDL(TovConnectionWindow& connection, int kind, const std::string& schema, const std::string& name,
                 std::ostream& stream, const std::string& newSchema, const std::string& newName, bool runsAlone,
                 const TTableNames& later, bool closingOnly) {
  // A hidden routine yields no text at all, not even an error in the stream.
  if (RoutineHidden(connection, kind)) return;
  std::optional<TScriptArgs> args = ScriptArgsFor(kind, schema, name, newSchema, newName);
  if (args) {
    args->RunsAlone = runsAlone;
    args->LaterTables = later;
    args->ClosingKeysOnly = closingOnly;
  }
  // Looked up by the requested kind itself, not by an EditorKind as when opening, so a kind needs
  // its own script registration to produce DDL.
  const TEditorEntry* editor = args ? EditorOf(kind) : nullptr;
  if (!editor || !editor->Script) return;
  try {
    editor->Script(connection, *args, stream);
  } catch (const EScriptFileError&) {
    throw;  // the output has failed, not the object's script
  } catch (...) {
    // A script constructor ends its own construction with an exception.
  }
}

void WriteGrantDDL(TovConnectionWindow& connection, const TGrantItem& item, const std::string& owner,
                   std::ostream& stream) {
  // Indexes carry no grants, so nothing is written for them.
  if (item.Kind == okIndex) return;
  TovSQLConnection& db = connection.Module().Connection;
  // Commits any open transaction first, so the catalog reads below run in a fresh transaction.
  if (db.InTransaction()) db.CommitTrans();
  db.BeginTrans();
  const std::string dataSource = connection.Module().GetDataSourceName();
  // A lookup that finds no row gives an empty code. That is still bound, so the privilege query
  // then matches nothing in the normal case.
  const std::string dbCode = ReadCode(db, kDBCodeSQL, {dataSource});
  const std::string schemaCode = ReadCode(db, kSchemaCodeSQL, {dataSource, item.Schema});
  const std::string objectCode = ReadCode(db, kObjectCodeSQL, {dataSource, item.Schema, item.Name});
  TovSQLQuery& query =
      connection.OpenSQLParams(kPrivilegeSQL, {dbCode, schemaCode, objectCode, dbCode, schemaCode, objectCode});
  std::vector<TPrivilegeRow> rows;
  // Role rows carry an empty IS_GRANTABLE, as the SQL sets it. The last field marks a row as a
  // role grant when GRANTEE_TYPE equals kRoleGrantee.
  for (; !query.Eof(); query.Next())
    rows.push_back({query.AsString("GRANTEE"), query.AsString("PRIVILEGE_TYPE"), query.AsString("IS_GRANTABLE"),
                    query.AsString("GRANTEE_TYPE") == kRoleGrantee});
  // Each returned line is written followed by kLineBreak, so the caller's stream receives complete
  // lines.
  for (const std::string& line : GrantLines(rows, item, owner, connection.Module().GetUserName(),
                                            ScriptOption.Schema, AppOption.Separator))
    stream << line << kLineBreak;
}

void SaveSourceBefore(TovConnectionWindow& connection, const std::string& schema, const std::string& name, int kind) {
  // Uses the "before" history settings taken from AppOption.
  SaveSource(BeforeSourceHistory(AppOption), connection, schema, name, kind);
}

void SaveSourceAfter(TovConnectionWindow& connection, const std::string& schema, const std::string& name, int kind) {
  // Same path as SaveSourceBefore, but with the "after" history settings, so the two snapshots can
  // go to different folders or be enabled separately.
  SaveSource(AfterSourceHistory(AppOption), connection, schema, name, kind);
}
