// Who holds a table: another program that rebuilds it or asks about its
// way back, a mark in the data source and who may have written it, the
// definitions kept beside a copy, and the storage that is the table's own.
#include "objedit/core/rebuildcheck.h"

#include <QDir>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/core/fobjectcore.h"
#include "app/core/ovconnwin.h"
#include "app/core/ovrunner.h"
#include "app/core/zarur.h"
#include "objedit/core/fconstraints.h"
#include "objedit/core/ftablecatalog.h"
#include "objedit/core/ftablecore.h"
#include "objedit/core/ftablecompile.h"
#include "objedit/core/ftableddl.h"
#include "objedit/core/rebuildguard.h"
#include "objedit/core/rebuildparts.h"
#include "objedit/core/tablechange.h"
#include "objedit/core/waitturn.h"

using rebuildparts::GuardRead;
using rebuildparts::GuardRows;
using rebuildparts::kBasisFieldSeparator;
using rebuildparts::kCopyStamp;

namespace {

constexpr const char* kNotBoundToMark = "再作成の定義が、印の表、退避テーブルまたはそれを作った利用者と合いません: ";

// A copy is a base table: a view's comment is no mark.
constexpr const char* kMarksSql =
    "SELECT TRIM(T.TABLE_NAME), M.COMMENT_VALUE, TRIM(T.TABLE_OWNER), T.TABLE_CODE FROM RDBII_SYSTEM.RDBII_COMMENT M, "
    "RDBII_SYSTEM.RDBII_TABLE T WHERE M.COMMENT_TYPE = 'TV' AND M.COLUMN_CODE = 0 AND T.TABLE_CODE = M.TABLE_CODE AND "
    "TRIM(T.SCHEMA_NAME) = :SCHEMA AND T.TABLE_TYPE <> 'VW' WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kColumnNamesSql =
    "SELECT TRIM(COLUMN_NAME) FROM RDBII_SYSTEM.RDBII_COLUMN WHERE TABLE_CODE = :TABLE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";
// Who may alter a table whatever its grants: the schema's owner and an
// administrator.
constexpr const char* kSchemaOwnerSql =
    "SELECT SCHEMA_NAME FROM RDBII_SYSTEM.RDBII_SCHEMA WHERE TRIM(SCHEMA_NAME) = :SCHEMA AND TRIM(SCHEMA_OWNER) = "
    ":OWNER WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kAdministratorSql =
    "SELECT USER_NAME FROM RDBII_SYSTEM.RDBII_USER WHERE TRIM(USER_NAME) = :USER_NAME AND (USER_KIND = 'S' OR "
    "USER_KIND = 'A') WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kAlterGrantSql =
    "SELECT GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE TABLE_CODE = :TABLE_CODE AND TRIM(GRANTEE) = :GRANTEE "
    "AND TRIM(PRIVILEGE_TYPE) = 'ALTER' WITH OPTION LOCK_MODE(NO LOCK)";
// Who else may write a table's comment: the users and roles granted ALTER on it.
constexpr const char* kAlterGranteesSql =
    "SELECT TRIM(GRANTEE) FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE TABLE_CODE = :TABLE_CODE AND "
    "TRIM(PRIVILEGE_TYPE) = 'ALTER' WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kAlterRolesSql =
    "SELECT ROLE_CODE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV WHERE OBJECT_CODE = :OBJECT_CODE AND TRIM(PRIVILEGE_TYPE) = "
    "'ALTER' WITH OPTION LOCK_MODE(NO LOCK)";
// Every table structure of the schema that bears a name of one of the
// table's own: its DSO, its DSI and the table it is of.
constexpr const char* kSharedStorageSql =
    "SELECT TRIM(D.DSO_NAME), TRIM(D.NAME), TRIM(D.TABLE_NAME) FROM RDBII_SYSTEM.RDBII_DSI_STATUS D WHERE "
    "TRIM(D.SCHEMA_NAME) = :SCHEMA AND D.TYPE = 'T' AND (TRIM(D.DSO_NAME) IN (SELECT TRIM(O.DSO_NAME) FROM "
    "RDBII_SYSTEM.RDBII_DSI_STATUS O WHERE TRIM(O.SCHEMA_NAME) = :OWN_SCHEMA AND TRIM(O.TABLE_NAME) = :TABLE AND "
    "O.TYPE = 'T') OR TRIM(D.NAME) IN (SELECT TRIM(O.NAME) FROM RDBII_SYSTEM.RDBII_DSI_STATUS O WHERE "
    "TRIM(O.SCHEMA_NAME) = :NAME_SCHEMA AND TRIM(O.TABLE_NAME) = :NAME_TABLE AND O.TYPE = 'T')) WITH OPTION "
    "LOCK_MODE(NO LOCK)";
constexpr const char* kOwnStorageNote = " -- カタログが表のものとする格納構造だけ: ";
// Who may have written a copy's definitions: its owner, and no grantee.
constexpr const char* kTableOwnerSql =
    "SELECT TRIM(TABLE_OWNER) FROM RDBII_SYSTEM.RDBII_TABLE WHERE TABLE_CODE = :TABLE_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";
constexpr const char* kOtherGranteesSql =
    "SELECT GRANTEE FROM RDBII_SYSTEM.RDBII_PRIVILEGES WHERE TABLE_CODE = :TABLE_CODE AND TRIM(GRANTEE) <> :OWNER "
    "WITH OPTION LOCK_MODE(NO LOCK)";
constexpr const char* kRoleGrantsSql =
    "SELECT ROLE_CODE FROM RDBII_SYSTEM.RDBII_ROLE_PRIV WHERE OBJECT_CODE = :OBJECT_CODE WITH OPTION "
    "LOCK_MODE(NO LOCK)";


}  // namespace

namespace {
constexpr const char* kProcessLabel = "（プロセス ";
constexpr const char* kProcessEnd = "）";
constexpr const char* kHeldTableLabel = "テーブル: ";
constexpr const char* kHeldLineBreak = "\r\n";
constexpr const char* kReadOnlyNote = "このウィンドウではテーブルの定義を変更できません。";
constexpr const char* kNoDeleteNote = "テーブルを削除できません。";
constexpr const char* kProgramLabel = "（プログラム ";
}  // namespace

std::optional<THeldBy> HeldBy(bool busy, const TRebuildRecord& r, const std::string& line) {
  const bool lives = r.Holder && HolderLivesElsewhere(*r.Holder);
  if (!busy && !lives) return std::nullopt;
  THeldBy held{lives && r.Holder->Role == kHolderRebuild, line};
  if (!lives) return held;
  held.Line += kProcessLabel + std::to_string(r.Holder->Pid) + kProcessEnd;
  // Named as the system names it: a program of another kind is told apart.
  if (const std::string program = HolderProgram(*r.Holder); !program.empty())
    held.Line += kProgramLabel + program + kProcessEnd;
  return held;
}

namespace {
constexpr const char* kEndedNote =
    "その印のプログラムは終了しています。テーブルを変更できる利用者がテーブルを開くと、退避テーブルからデータを戻すかどうか"
    "を確認します。";

// The line said of a mark whose program has ended; empty while it may live.
std::string EndedNote(const TRebuildMark& mark) {
  return MarkProgramEnded(mark) ? kHeldLineBreak + std::string(kEndedNote) : std::string();
}

// The mark that makes "<schema>.<name>" a rebuild's copy, with the table
// it names; none when it is no copy or its mark does not count.
std::optional<std::pair<std::string, TRebuildMark>> CopyMark(TovConnectionWindow& window, const std::string& schema,
                                                             const std::string& name) {
  static const QRegularExpression kCopyName(QRegularExpression::anchoredPattern(QStringLiteral("(.+)") + kCopyStamp));
  // A copy's definitions are held as the copy is.
  const std::string copy =
      name.ends_with(kDefinitionsSuffix) ? name.substr(0, name.size() - std::strlen(kDefinitionsSuffix)) : name;
  const QRegularExpressionMatch match = kCopyName.match(QString::fromStdString(copy));
  if (!match.hasMatch()) return std::nullopt;
  const std::string table = match.captured(1).toStdString();
  for (const TRebuildMark& mark : ReadRebuildMarks(window, schema, table))
    if (mark.Copy == copy) return std::make_pair(table, mark);
  return std::nullopt;
}

// Why another program holds the table, ended by `note`; empty when none does.
std::string HeldText(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                     const std::string& own, std::vector<std::string> ownCopies, const char* note) {
  // A copy holds the rows of the table it is marked for: it is held as
  // that table is, by whichever program.
  if (const auto copy = CopyMark(window, schema, table))
    return CopyMarkText(schema, copy->first, copy->second, note) + EndedNote(copy->second);
  const std::string root = QDir::cleanPath(QString::fromStdString(WorkFolder())).toStdString();
  const std::string dataSource = UpperCase(window.Module().Connection.DataSource);
  const std::string user = UpperCase(window.Module().GetUserName());
  for (const std::string& path : FindRebuildRecords({root})) {
    const bool ownPath =
        !own.empty() && QDir::cleanPath(QString::fromStdString(path)) == QDir::cleanPath(QString::fromStdString(own));
    std::string problem;
    const std::optional<TRebuildRecord> record = ReadOwnRebuildRecord(root, path, problem);
    if (!record || UpperCase(record->DataSource) != dataSource || UpperCase(record->User) != user ||
        record->Schema != schema || record->Table != table)
      continue;
    // The copies this user's records name are this program's to settle.
    if (!record->Copy.empty()) ownCopies.push_back(record->Copy);
    if (ownPath) continue;
    bool busy = false;
    const TRebuildLock lock = LockRebuildRecord(path, busy, problem);
    const std::string line = kHeldTableLabel + schema + "." + table;
    if (const std::optional<THeldBy> held = HeldBy(busy, *record, line))
      return (held->Rebuilding ? kRebuildRunning : kRebuildAsked) + std::string(kHeldLineBreak) + held->Line +
             kHeldLineBreak + kHeldAdvice + kHeldLineBreak + note;
  }
  // A rebuild of another work folder, machine or database user is seen by
  // its mark in the data source alone.
  std::vector<TRebuildMark> marks = ReadRebuildMarks(window, schema, table);
  std::erase_if(marks, [&](const TRebuildMark& mark) {
    return std::any_of(ownCopies.begin(), ownCopies.end(),
                       [&](const std::string& copy) { return CatalogueCopyName(copy) == mark.Copy; });
  });
  const std::string text = ForeignMarkText(marks, {}, note);
  return text.empty() ? text : text + EndedNote(marks.front());
}
}  // namespace

std::string RebuildHeldElsewhere(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                                 const std::string& own, const std::vector<std::string>& ownCopies) {
  return HeldText(window, schema, table, own, ownCopies, kReadOnlyNote);
}

std::string TableDeleteHeldElsewhere(TovConnectionWindow& window, const std::string& schema, const std::string& table) {
  return HeldText(window, schema, table, {}, {}, kNoDeleteNote);
}

const char* RebuildMarksSql() { return kMarksSql; }

namespace {
// Whether `user` may alter the table of `code` (none: only what any table
// of the schema allows). Read in the open transaction.
bool MayAlter(TovConnectionWindow& window, const std::string& schema, const std::string& code,
              const std::string& user) {
  return !GuardRows(window, kSchemaOwnerSql, {schema, user}).empty() ||
         !GuardRows(window, kAdministratorSql, {user}).empty() ||
         (!code.empty() && !GuardRows(window, kAlterGrantSql, {code, user}).empty());
}

// Whether a mark can be true of "<schema>.<table>" (`code`: none when it
// is gone): on a table named as that rebuild names its copy, holding a
// column the table holds, written by a user who may alter the table. The
// catalogue keeps no writer of a comment: every user who may write it (the
// marked table's owner and each user granted ALTER on it) must be one who
// may alter the table, and no role may hold ALTER on it. Read in the open
// transaction.
bool MarkCounts(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                const std::string& code, const TRebuildMark& mark) {
  const QRegularExpression stamp(
      QRegularExpression::anchoredPattern(QRegularExpression::escape(QString::fromStdString(table)) + kCopyStamp));
  if (!stamp.match(QString::fromStdString(mark.Copy)).hasMatch()) return false;
  if (!code.empty()) {
    const std::vector<std::string> own = GuardRows(window, kColumnNamesSql, {code});
    const std::vector<std::string> copy = GuardRows(window, kColumnNamesSql, {mark.Code});
    if (std::none_of(copy.begin(), copy.end(),
                     [&](const std::string& c) { return std::find(own.begin(), own.end(), c) != own.end(); }))
      return false;
  }
  if (!MayAlter(window, schema, code, mark.Owner)) return false;
  if (!GuardRows(window, kAlterRolesSql, {mark.Code}).empty()) return false;
  const std::vector<std::string> writers = GuardRows(window, kAlterGranteesSql, {mark.Code});
  return std::all_of(writers.begin(), writers.end(),
                     [&](const std::string& writer) { return MayAlter(window, schema, code, writer); });
}
}  // namespace

bool MayAlterTable(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                   const std::string& user) {
  bool may = false;
  GuardRead(window, [&] {
    may = MayAlter(window, schema, window.GetTableCode(window.Module().Connection.DataSource, schema, table),
                   UpperCase(user));
  });
  return may;
}

std::vector<TRebuildMark> ReadRebuildMarks(TovConnectionWindow& window, const std::string& schema,
                                           const std::string& table) {
  const std::string prefix = RebuildMarkPrefix(schema, table);
  std::vector<TRebuildMark> marks;
  GuardRead(window, [&] {
    for (TovSQLQuery& q = window.OpenSQLParams(kMarksSql, {schema}); !q.Eof(); q.Next())
      if (const std::string text = q.AsString(1); text.starts_with(prefix))
        marks.push_back({q.AsString(size_t{0}), text, q.AsString(2), q.AsString(3)});
    if (marks.empty()) return;
    const std::string code = window.GetTableCode(window.Module().Connection.DataSource, schema, table);
    // Anything else is no mark of this table's rebuild, whoever wrote it.
    std::erase_if(marks, [&](const TRebuildMark& mark) { return !MarkCounts(window, schema, table, code, mark); });
  });
  return marks;
}

std::optional<TRebuildRecord> ReadRebuildDefinitions(TovConnectionWindow& window, const std::string& schema,
                                                     const std::string& table, const TRebuildMark& mark,
                                                     std::string* refused) {
  const std::string copy = QuoteIdent(mark.Copy);
  std::vector<std::string> parts;
  try {
    GuardRead(window, [&] {
      const std::string code = window.GetTableCode(window.Module().Connection.DataSource, schema,
                                                   CatalogueCopyName(DefinitionsTableName(copy)));
      if (code.empty() || GuardRows(window, kTableOwnerSql, {code}) != std::vector<std::string>{mark.Owner} ||
          !GuardRows(window, kOtherGranteesSql, {code, mark.Owner}).empty() ||
          !GuardRows(window, kRoleGrantsSql, {code}).empty())
        return;
      for (TovSQLQuery& q = window.OpenSQL(DefinitionsReadStatement(schema, copy)); !q.Eof(); q.Next())
        parts.push_back(q.AsString(size_t{0}));
    });
  } catch (const std::exception&) {
    // Unread: the settle says what it cannot make.
    return std::nullopt;
  }
  const std::optional<std::string> text = DefinitionsText(parts);
  std::optional<TRebuildRecord> record = text ? RebuildRecordFromText(*text) : std::nullopt;
  if (!record) return std::nullopt;
  // Bound to its mark: the table and copy the mark names, made by the
  // user the record names; and nothing outside the table's schema.
  std::string problem;
  if (record->Schema != schema || record->Table != table || CatalogueCopyName(record->Copy) != mark.Copy ||
      UpperCase(record->User) != mark.Owner)
    problem = kNotBoundToMark + schema + "." + mark.Copy;
  else
    problem = RecordProblem(*record, true);
  if (problem.empty()) return record;
  if (refused) *refused = problem;
  return std::nullopt;
}

std::string OwnStorageDropText(const std::string& schema, const std::string& table) {
  return "DROP DSI / DROP DSO ... CASCADE" + std::string(kOwnStorageNote) + QuoteIdent(schema) + "." + QuoteIdent(table);
}

std::optional<std::vector<std::string>> OwnStorageDrops(TovConnectionWindow& window, const std::string& schema,
                                                        const std::string& table, const std::string& separator,
                                                        std::string& problem) {
  std::vector<std::string> dsos, dsis;
  std::vector<std::string> shared;
  GuardRead(window, [&] {
    for (const std::string& row : GuardRows(window, kSharedStorageSql, {schema, schema, table, schema, table})) {
      const QStringList fields = QString::fromStdString(row).split(QChar(kBasisFieldSeparator));
      if (fields.size() != 3) continue;
      const std::string dso = fields[0].toStdString(), dsi = fields[1].toStdString();
      if (fields[2].toStdString() != table) {
        shared.push_back(dso == dsi ? dso : dso + " / " + dsi);
        continue;
      }
      if (std::find(dsis.begin(), dsis.end(), dsi) == dsis.end()) dsis.push_back(dsi);
      if (std::find(dsos.begin(), dsos.end(), dso) == dsos.end()) dsos.push_back(dso);
    }
  });
  if (!shared.empty()) {
    problem = kStorageShared;
    for (size_t i = 0; i < shared.size(); ++i) problem += (i > 0 ? ", " : "") + schema + "." + shared[i];
    return std::nullopt;
  }
  std::vector<std::string> drops;
  for (const std::string& dsi : dsis)
    drops.insert(drops.end(), {"DROP DSI " + QuoteIdent(schema) + "." + QuoteIdent(dsi) + " CASCADE", separator});
  for (const std::string& dso : dsos)
    drops.insert(drops.end(), {"DROP DSO " + QuoteIdent(schema) + "." + QuoteIdent(dso) + " CASCADE", separator});
  return drops;
}

