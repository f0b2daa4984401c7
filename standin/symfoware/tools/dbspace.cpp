#include "standin/symfoware/tools/dbspace.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QStringList>
#include <QVariant>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/catalogue/upkeep.h"

namespace symfoware::tools {

namespace {

// A space rdbddlex did not make lies on its own device of this size (in K).
constexpr long long kDefaultSpaceSize = 102400;
// Prefix of the file name reported for a space without a STANDIN_DBSPACE row; the space's name is
// appended to it.
constexpr char kDeviceFolder[] = "/standin/dbspace/";
// Device kind of a space created without NETWORK, and of a space without a STANDIN_DBSPACE row.
constexpr char kDefaultKind[] = "FILE";
constexpr char kDefaultLogGroup[] = "system";
// Multiplier for an "M" size, so that every stored size is in K.
constexpr long long kKilobytesPerMegabyte = 1024;
// Format of the CREATED column; SpaceDefinition prints the stored text back as it is.
constexpr char kDateFormat[] = "yyyy-MM-dd hh:mm:ss";
// Report labels, padded so that every value starts at its column.
constexpr char kRoleValueLabel[] = "      ";


// The database name is compared case-insensitively and the space name exactly, so "sp1" and "SP1"
// are different spaces.
bool SpaceExists(QSqlDatabase& db, const std::string& database, const std::string& space) {
  QSqlQuery q = Run(db,
                    "SELECT 1 FROM RDBII_OBJECT WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) AND "
                    "OBJECT_NAME = ?",
                    {Q(database), Q(space)});
  return q.next();
}

// The text between "<word>(" and the closing parenthesis.
std::string Inside(const std::string& text, const char* word) {
  // Anchored and greedy, so the capture runs to the last ")" of the text; the match ignores case
  // and may span lines. For example "dbspace ( SP1 )" gives "SP1", while "TABLE (S.T)" asked for
  // DBSPACE gives an empty string.
  const QRegularExpression re(QStringLiteral("^\\s*%1\\s*\\((.*)\\)\\s*$").arg(word),
                              QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch m = re.match(QString::fromStdString(text));
  // Empty both when the text does not match and when only blanks lie between the parentheses.
  return m.hasMatch() ? m.captured(1).trimmed().toStdString() : std::string();
}

// The names of a list "A,"B C",D": split at commas outside double quotes,
// each trimmed and a quoted one without its quotes (a doubled quote is one).
std::vector<std::string> ListedNames(const std::string& list) {
  // Example: A, "B ""C""" ,D gives A, then B "C" (kept untrimmed), then D.
  std::vector<std::string> names;
  std::string name;
  // quoted is true between an opening and a closing quote; wasQuoted marks a name that came from
  // quotes, which is then kept untrimmed.
  bool quoted = false, wasQuoted = false;
  const auto finish = [&] {
    const std::string kept = wasQuoted ? name : QString::fromStdString(name).trimmed().toStdString();
    // Empty names are skipped, so "A,,B" yields two names and a lone "" yields none.
    if (!kept.empty()) names.push_back(kept);
    name.clear();
    wasQuoted = false;
  };
  for (size_t i = 0; i < list.size(); ++i) {
    const char c = list[i];
    if (c == '"') {
      if (quoted && i + 1 < list.size() && list[i + 1] == '"') {
        name += c;
        ++i;
      } else {
        // An opening quote discards whatever unquoted text came before it in the same name.
        if (!quoted) name.clear();
        quoted = !quoted;
        wasQuoted = true;
      }
    } else if (c == ',' && !quoted) {
      finish();
    } else if (quoted || !wasQuoted) {
      name += c;
    }
  }
  finish();
  return names;
}

// The one name of "DBSPACE(N)"; empty unless it names exactly one.
std::string SpaceOfControl(const std::string& controlText) {
  // "DBSPACE(A,B)" and a text that does not match both give an empty name.
  const std::vector<std::string> names = ListedNames(Inside(controlText, "DBSPACE"));
  return names.size() == 1 ? names.front() : std::string();
}


// The match groups are: 1 the name, 2 NETWORK if present, 3 the file text, 4 the size digits and 5
// K or M.
Report CreateSpace(QSqlDatabase& db, const std::string& database, const QRegularExpressionMatch& m,
                   const std::string& user) {
  const std::string space = NameOf(m.captured(1)).toStdString();
  // Checked before the transaction opens, so a duplicate name changes nothing.
  if (SpaceExists(db, database, space)) return Failure("rdbddlex: データベーススペースは既に存在します: " + space);
  const bool network = !m.captured(2).isEmpty();
  // Example: "SPACE(20M)" gives 20 * 1024 = 20480 K; "SPACE(500K)" gives 500.
  const long long size = m.captured(4).toLongLong() * (m.captured(5).toUpper() == "M" ? kKilobytesPerMegabyte : 1);
  // Stored in upper case; every lookup compares with UPPER on both sides.
  const std::string db_ = Upper(database);
  // All three inserts commit together. An exception from any of them rolls back the earlier ones
  // and is rethrown to the caller.
  db.transaction();
  try {
    Run(db, "INSERT INTO RDBII_OBJECT VALUES (?, '2', ?)", {Q(db_), Q(space)});
    Run(db, "INSERT INTO STANDIN_DBSPACE VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
        {Q(db_), Q(space), m.captured(3).trimmed(), network ? "NETWORK FILE" : kDefaultKind, size, Q(user),
         QDateTime::currentDateTime().toString(kDateFormat), kDefaultLogGroup});
    // The creator may allocate and grant that on.
    Run(db, "INSERT INTO STANDIN_DBSPACE_PRIV VALUES (?, ?, ?, ?, ?, 0)",
        {Q(db_), Q(space), Q(user), Q(user), kGrantable});
  } catch (...) {
    db.rollback();
    throw;
  }
  db.commit();
  return {};
}

Report DropSpace(QSqlDatabase& db, const std::string& database, const std::string& space) {
  // A space that still has DSIs allocated in it cannot be dropped.
  if (!SpaceExists(db, database, space)) return Failure("rdbddlex: データベーススペースが見つかりません: " + space);
  if (!DsisOfSpace(db, database, space).empty())
    return Failure("rdbddlex: データベーススペースにDSIが割り付けられています: " + space);
  // The object row, the space row and every grant are deleted together or not at all.
  db.transaction();
  try {
    Run(db, "DELETE FROM RDBII_OBJECT WHERE OBJECT_ID = '2' AND UPPER(DB_NAME) = UPPER(?) AND OBJECT_NAME = ?",
        {Q(database), Q(space)});
    for (const char* table : {"STANDIN_DBSPACE", "STANDIN_DBSPACE_PRIV"})
      Run(db, std::string("DELETE FROM ") + table + " WHERE UPPER(DB_NAME) = UPPER(?) AND SPACE_NAME = ?",
          {Q(database), Q(space)});
  } catch (...) {
    db.rollback();
    throw;
  }
  db.commit();
  return {};
}

std::string Labelled(const char* label, const std::string& value) { return label + value; }

}  // namespace

// Reads the stored row of a space. The caller is expected to have checked with SpaceExists.
SpaceFile SpaceFileOf(QSqlDatabase& db, const std::string& database, const std::string& space) {
  QSqlQuery q = Run(db,
                    "SELECT FILE_NAME, DEVICE_KIND, SIZE_KB, CREATOR, CREATED, LOG_GROUP FROM STANDIN_DBSPACE "
                    "WHERE UPPER(DB_NAME) = UPPER(?) AND SPACE_NAME = ?",
                    {Q(database), Q(space)});
  // No STANDIN_DBSPACE row: the default file path, kind, 102400 K and log group, with empty
  // creator and date.
  if (!q.next()) return {kDeviceFolder + space, kDefaultKind, kDefaultSpaceSize, "", "", kDefaultLogGroup};
  return {q.value(0).toString().toStdString(), q.value(1).toString().toStdString(), q.value(2).toLongLong(),
          q.value(3).toString().toStdString(), q.value(4).toString().toStdString(),
          q.value(5).toString().toStdString()};
}

// True only when the parentheses hold something other than blanks.
bool IsSpaceControl(const std::string& controlText) { return !Inside(controlText, "DBSPACE").empty(); }
bool IsRoleControl(const std::string& controlText) { return !Inside(controlText, "ROLE").empty(); }

Report RunDdl(QSqlDatabase& db, const std::string& database, const std::string& controlText, const std::string& user) {
  // Static, so each pattern is compiled once per process. A name is either a double-quoted run
  // with doubled quotes inside, or a run of non-blanks. The file text is taken lazily up to
  // ATTRIBUTE and may not span lines.
  static const QRegularExpression kCreate(
      QStringLiteral("^\\s*CREATE\\s+DBSPACE\\s+(\"(?:[^\"]|\"\")*\"|\\S+)\\s+ALLOCATE\\s+(NETWORK\\s+)?FILE\\s+"
                     "([^\\r\\n]+?)\\s+ATTRIBUTE\\s+SPACE\\s*\\(\\s*(\\d+)\\s*([KM])\\s*\\)\\s*$"),
      QRegularExpression::CaseInsensitiveOption);
  static const QRegularExpression kDrop(QStringLiteral("^\\s*DROP\\s+DBSPACE\\s+(\"(?:[^\"]|\"\")*\"|\\S+)\\s*$"),
                                        QRegularExpression::CaseInsensitiveOption);
  const QString text = QString::fromStdString(controlText);
  // CREATE is tried first, then DROP; any other statement fails without touching the catalogue.
  if (const QRegularExpressionMatch m = kCreate.match(text); m.hasMatch()) return CreateSpace(db, database, m, user);
  if (const QRegularExpressionMatch m = kDrop.match(text); m.hasMatch())
    return DropSpace(db, database, NameOf(m.captured(1)).toStdString());
  return Failure("rdbddlex: 制御ファイルの定義が正しくありません");
}

Report SpaceDefinition(QSqlDatabase& db, const std::string& database, const std::string& controlText) {
  const std::string space = SpaceOfControl(controlText);
  if (!SpaceExists(db, database, space)) return Failure("rdbprt: データベーススペースが見つかりません: " + space);
  const SpaceFile file = SpaceFileOf(db, database, space);
  // Each label is padded so that its value starts in a fixed column.
  std::vector<std::string> lines{Labelled("Database space name ...... ", space),
                                 Labelled("  File name       ...... ", file.file),
                                 Labelled("  Device kind     ...... ", file.kind),
                                 Labelled("  Allocate size   ...... ", std::to_string(file.sizeKb) + "K"),
                                 Labelled("  Creator         ...... ", file.creator),
                                 Labelled("  Created date    ...... ", file.created),
                                 Labelled("  Loggroup        ...... ", file.logGroup),
                                 "  Privilege information"};
  QSqlQuery q = Run(db,
                    "SELECT GRANTEE, GRANTOR, IS_GRANTABLE FROM STANDIN_DBSPACE_PRIV WHERE UPPER(DB_NAME) = UPPER(?) "
                    "AND SPACE_NAME = ? AND IS_ROLE = 0 ORDER BY rowid",
                    {Q(database), Q(space)});
  // The ALLOCATE heading is printed once, before the first grant. It is left out when the space
  // has no user grants.
  bool first = true;
  while (q.next()) {
    if (first) lines.push_back("    Privilege ...... ALLOCATE");
    first = false;
    const std::string grantee = q.value(0).toString().toStdString();
    // The kPublic grantee is printed as "*".
    lines.push_back("      Grantee ...... " + (grantee == kPublic ? std::string("*") : grantee));
    lines.push_back("        Grantor   .... " + q.value(1).toString().toStdString());
    lines.push_back("        Grantable .... " + q.value(2).toString().toStdString());
  }
  lines.push_back("  DSI information");
  for (const SpaceDsiRow& dsi : DsisOfSpace(db, database, space)) {
    lines.push_back("    DSI name ...... " + dsi.name);
    lines.push_back("    Usage type    ...... " + dsi.usage);
    lines.push_back("    Schema name   ...... " + dsi.schema);
    lines.push_back("    Table name    ...... " + dsi.table);
    lines.push_back("    DSO name      ...... " + dsi.dso);
    lines.push_back("    Allocate size ...... " + dsi.size + "(K byte)");
  }
  // The report ends with an empty line.
  lines.push_back("");
  return {lines, true};
}

Report RoleDefinition(QSqlDatabase& db, const std::string& database, const std::string& controlText) {
  std::vector<std::string> lines;
  // Every listed role gets its heading even when it has no grants. An empty list yields an empty
  // report that still succeeds.
  for (const std::string& name : ListedNames(Inside(controlText, "ROLE"))) {
    lines.push_back("Role name ...... " + name);
    // Only role grants match (IS_ROLE = 1), with the role name compared exactly; rowid keeps the
    // order of granting.
    QSqlQuery q = Run(db,
                      "SELECT DB_NAME, SPACE_NAME FROM STANDIN_DBSPACE_PRIV WHERE GRANTEE = ? AND IS_ROLE = 1 "
                      "AND UPPER(DB_NAME) = UPPER(?) ORDER BY rowid",
                      {Q(name), Q(database)});
    while (q.next()) {
      lines.push_back(std::string(kRoleValueLabel) + "Type                ...... DBSPACE");
      lines.push_back(std::string(kRoleValueLabel) + "Database name       ...... " + q.value(0).toString().toStdString());
      lines.push_back(std::string(kRoleValueLabel) + "Database space name ...... " +
                      q.value(1).toString().toStdString());
    }
  }
  return {lines, true};
}

Report SpaceUsage(QSqlDatabase& db, const std::string& database, const std::string& space) {
  if (!SpaceExists(db, database, space)) return Failure("rdbspcinf: データベーススペースが見つかりません: " + space);
  const SpaceFile file = SpaceFileOf(db, database, space);
  std::vector<std::string> lines{"Database space : " + space, "Static allocate size"};
  long long used = 0;
  for (const SpaceDsiRow& dsi : DsisOfSpace(db, database, space)) {
    // The static size is the sum of the DSI sizes. For example, DSIs of 30000 K and 20000 K on a
    // 102400 K space give 50000 used and 52400 free.
    used += std::stoll(dsi.size);
    lines.push_back("  " + dsi.name + " : " + dsi.size + "K");
  }
  lines.push_back(SizeTotalLine(used));
  lines.push_back("Dynamic allocate size");
  // Dynamic allocation is not tracked, so its total is always zero.
  lines.push_back(SizeTotalLine(0));
  lines.push_back("Free size");
  // Becomes negative when the DSIs together exceed the space's size.
  lines.push_back(SizeTotalLine(file.sizeKb - used));
  return {lines, true};
}

}  // namespace symfoware::tools
