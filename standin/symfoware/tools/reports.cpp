/*
 * Builds the reports of rdbprt, rdbinf and rdbspcinf from a catalogue connection, and finds local
 * databases by name. DsisInSpace is the shared core: it walks the catalogue's tables, keeps those
 * whose space matches, and yields each table's data DSIs and each of its indexes' DSIs.
 * DsiInformation and DsisOfSpace list those DSIs, while DatabaseSpaces sums their sizes against
 * each space file's size. Space names and database names are matched without regard to case
 * throughout.
 */
#include "standin/symfoware/tools/reports.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include <algorithm>
#include <optional>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/names.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/storage.h"
#include "standin/symfoware/tools/dbspace.h"
#include "standin/symfoware/tools/tablereport.h"

namespace symfoware::tools {

namespace {

constexpr size_t kSizeWidth = 10;


// Runs the query with its bound values and collects only the first column of every row, as text;
// no rows gives an empty list.
std::vector<std::string> Column(QSqlDatabase& db, const std::string& sql, const std::vector<QVariant>& values) {
  QSqlQuery q = Run(db, sql, values);
  std::vector<std::string> result;
  while (q.next()) result.push_back(q.value(0).toString().toStdString());
  return result;
}



// A DSI that lies in a database space, with the size it takes there.
struct SpaceDsi {
  std::string name;
  Table table;
  const char* kind;
  std::string size;
  std::string dso;
};

std::vector<SpaceDsi> DsisInSpace(QSqlDatabase& catalogue, const std::string& database, const std::string& space) {
  // The catalogue is read through the SQLite handle behind the Qt connection.
  const CatalogueReader db(SqliteHandle(catalogue));
  std::vector<SpaceDsi> dsis;
  for (const Table& table : TablesOf(db, database, "", "")) {
    // The space comparison ignores case, so "sp1" and "SP1" name the same space.
    if (QString::fromStdString(TableSpace(db, database, table.code))
            .compare(QString::fromStdString(space), Qt::CaseInsensitive) != 0)
      continue;
    const Storage data = StorageOf(db, table, "", kTableDsoType);
    // Data DSIs take the table's DSO name and the table size; the index DSIs below take the index
    // name and the index size.
    for (const std::string& dsi : data.dsis) dsis.push_back({dsi, table, "DATA", kTableSize, data.dso});
    for (const std::string& index : IndexesOf(db, table))
      for (const std::string& dsi : StorageOf(db, table, index, kIndexDsoType).dsis)
        dsis.push_back({dsi, table, "BASE", kIndexSize, index});
  }
  return dsis;
}

// "  total   :" and the size in K, right-aligned as the tool prints it.
std::string SizeTotal(long long kilobytes) {
  std::string number = std::to_string(kilobytes) + "K";
  // Pads on the left to ten characters: 512 becomes "512K", four characters, so six blanks go
  // before it; a number of ten or more characters is left unpadded.
  if (number.size() < kSizeWidth) number.insert(0, kSizeWidth - number.size(), ' ');
  return "  total   :" + number;
}

}  // namespace

std::optional<std::pair<std::string, std::string>> ControlNames(const std::string& controlText, const char* word) {
  // One name part: either double-quoted, with "" standing for a quote inside it, or bare, with no
  // dot, quote, blank or parenthesis.
  static const QString kPart = QStringLiteral("(?:\"((?:[^\"]|\"\")+)\"|([^.\"\\s()]+))");
  const QRegularExpression pattern(QStringLiteral("^\\s*%1\\s*\\(\\s*%2\\s*\\.\\s*%2\\s*\\)\\s*$").arg(QString::fromLatin1(word), kPart),
                                   QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = pattern.match(QString::fromStdString(controlText));
  if (!m.hasMatch()) return std::nullopt;
  // Group 1 or 3 is set only when the quoted form matched; otherwise the bare group 2 or 4 holds
  // the name. For TABLE ("a""b".T) the result is schema a"b and table T.
  const auto part = [&](int quoted, int bare) {
    return m.capturedStart(quoted) >= 0 ? m.captured(quoted).replace(QStringLiteral("\"\""), QStringLiteral("\"")).toStdString()
                                 : m.captured(bare).toStdString();
  };
  return std::make_pair(part(1, 2), part(3, 4));
}

Report TableDefinition(QSqlDatabase& db, const std::string& database, const std::string& controlText) {
  const auto names = ControlNames(controlText, "TABLE");
  if (!names) return Failure("rdbprt: 制御文が正しくありません: " + controlText);
  return TableDefinitionOf(CatalogueReader(SqliteHandle(db)), database, names->first, names->second);
}

Report DsiInformation(QSqlDatabase& db, const std::string& database, const std::string& space) {
  const std::vector<std::string> spaces =
      Column(db, "SELECT OBJECT_NAME FROM RDBII_OBJECT WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) "
                 "AND UPPER(OBJECT_NAME) = UPPER(?)", {Q(database), Q(space)});
  if (spaces.empty()) return Failure("rdbinf: データベーススペースが見つかりません: " + database + "." + space);
  // The heading uses the space's name as the catalogue spells it, not as it was asked for.
  std::vector<std::string> lines{"Database space : " + spaces[0]};
  for (const SpaceDsi& dsi : DsisInSpace(db, database, spaces[0])) {
    lines.push_back("DSI       : " + dsi.name);
    lines.push_back("  Schema  : " + dsi.table.schema);
    lines.push_back("  Table   : " + dsi.table.name);
    lines.push_back("  " + std::string(dsi.kind) + "    : " + dsi.size + "K");
  }
  return {lines, true};
}

Report DatabaseSpaces(QSqlDatabase& db, const std::string& database) {
  std::vector<std::string> lines;
  const std::vector<std::string> spaces =
      Column(db, "SELECT OBJECT_NAME FROM RDBII_OBJECT WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) "
                 "ORDER BY rowid", {Q(database)});
  for (const std::string& space : spaces) {
    long long used = 0;
    // Used space is the sum of the K sizes of every DSI lying in the space.
    for (const SpaceDsi& dsi : DsisInSpace(db, database, space)) used += std::stoll(dsi.size);
    lines.push_back("Database space : " + space);
    const SpaceFile file = SpaceFileOf(db, database, space);
    lines.push_back("Device         : " + file.file);
    lines.push_back("Size           : " + std::to_string(file.sizeKb) + "K");
    lines.push_back("Static allocate size");
    lines.push_back(SizeTotal(used));
    lines.push_back("Dynamic allocate size");
    // The dynamic allocation total is always reported as 0K.
    lines.push_back(SizeTotal(0));
    lines.push_back("Free size");
    // Free is the file size less the used total; it can come out negative when the DSIs exceed the
    // file.
    lines.push_back(SizeTotal(file.sizeKb - used));
    lines.push_back("");
  }
  return {lines, true};
}

std::vector<SpaceDsiRow> DsisOfSpace(QSqlDatabase& db, const std::string& database, const std::string& space) {
  std::vector<SpaceDsiRow> rows;
  for (const SpaceDsi& dsi : DsisInSpace(db, database, space))
    rows.push_back({dsi.name, dsi.table.schema, dsi.table.name, dsi.kind, dsi.dso, dsi.size});
  return rows;
}

std::string SizeTotalLine(long long kilobytes) { return SizeTotal(kilobytes); }

Report Failure(const std::string& message) { return {{message}, false}; }
QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string Upper(const std::string& text) { return Q(text).toUpper().toStdString(); }

namespace {

bool SameDatabaseName(const std::string& one, const std::string& other) {
  return Q(one).compare(Q(other), Qt::CaseInsensitive) == 0;
}

}  // namespace

// Returns a pointer into the given vector, so it is valid only while that vector is unchanged; the
// first match wins.
const LocalDatabase* FindDatabase(const std::vector<LocalDatabase>& databases, const std::string& name) {
  for (const LocalDatabase& db : databases)
    if (SameDatabaseName(db.name, name)) return &db;
  return nullptr;
}

std::optional<LocalDatabase> FindLocalDatabase(const std::string& name) {
  std::optional<LocalDatabase> found;
  // The callback returns true once a match is found, which ends the visit at the first database of
  // that name.
  VisitLocalDatabases([&](const LocalDatabase& db) {
    if (SameDatabaseName(db.name, name)) found = db;
    return found.has_value();
  });
  return found;
}

}  // namespace symfoware::tools
