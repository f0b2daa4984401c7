/*
 * Builds the rdbprt definition report of a routine named in a control text such as "ROUTINE
 * (S.R)". RoutineDefinition reads the names with ControlNames and finds the routine's code and
 * type in RDBII_PROC. A procedure's report is its stored text, line by line. A function's report
 * is its comment, each parameter's mode and type, and its external symbol and library. The helpers
 * turn the catalogue's numeric codes into the report's words.
 */
#include "standin/symfoware/tools/routines.h"

#include <QRegularExpression>
#include <QSqlQuery>
#include <QVariant>

#include <array>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/tools/reports.h"

namespace symfoware::tools {

namespace {

// Parameter mode code of a function's return value, as ModeName reads it.
constexpr int kReturnMode = 5;
// Indexed by DATA_TYPE minus one, so code 1 reads CHAR and code 16 reads INTERVAL.
constexpr std::array<const char*, 16> kTypeNames = {
    "CHAR",    "CHAR VARYING", "BLOB",  "NCHAR",  "NCHAR VARYING",    "INTEGER", "SMALLINT",  "NUMERIC",
    "DECIMAL", "FLOAT",        "DOUBLE PRECISION", "REAL", "TIMESTAMP", "DATE",   "TIME", "INTERVAL"};


// Codes 2, 4 and kReturnMode have their own words; any other code, such as 0 or 1, reads as IN.
std::string ModeName(int mode) {
  switch (mode) {
    case 2:
      return "INOUT";
    case 4:
      return "OUT";
    case kReturnMode:
      return "RETURN";
    default:
      return "IN";
  }
}

// A length wins over precision and scale. Code 1 with length 20 gives "CHAR(20)", code 8 with
// precision 10 and scale 2 gives "NUMERIC(10,2)", and a code outside 1..16 gives an empty string.
std::string TypeText(int code, const QVariant& length, const QVariant& precision, const QVariant& scale) {
  if (code < 1 || code > static_cast<int>(kTypeNames.size())) return "";
  std::string type = kTypeNames[static_cast<size_t>(code - 1)];
  if (!length.isNull()) return type + "(" + length.toString().toStdString() + ")";
  if (!precision.isNull() && !scale.isNull())
    return type + "(" + precision.toString().toStdString() + "," + scale.toString().toStdString() + ")";
  if (!precision.isNull()) return type + "(" + precision.toString().toStdString() + ")";
  return type;
}

// Wraps the text as an SQL literal with each quote doubled, so it's becomes 'it''s'.
std::string QuotedLiteral(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

// True when ControlNames accepts the text under the ROUTINE keyword.
bool IsRoutineControl(const std::string& controlText) {
  return ControlNames(controlText, "ROUTINE").has_value();
}

Report RoutineDefinition(QSqlDatabase& db, const std::string& database, const std::string& controlText) {
  const auto names = ControlNames(controlText, "ROUTINE");
  if (!names) return {{"rdbprt: 制御文が正しくありません: " + controlText}, false};
  const QString schema = QString::fromStdString(names->first), name = QString::fromStdString(names->second);
  QSqlQuery q(db);
  // The database name is matched without case; the schema and routine names are matched exactly.
  q.prepare("SELECT PROCEDURE_CODE, PROCEDURE_TYPE FROM RDBII_PROC WHERE UPPER(DB_NAME) = UPPER(?) AND "
            "SCHEMA_NAME = ? AND PROCEDURE_NAME = ?");
  q.addBindValue(QString::fromStdString(database));
  q.addBindValue(schema);
  q.addBindValue(name);
  // A failed query and a missing row both give the same not-found report with ok false.
  if (!q.exec() || !q.next())
    return {{"rdbprt: ルーチンが見つかりません: " + schema.toStdString() + "." + name.toStdString()}, false};
  const QVariant code = q.value(0);
  const bool function = q.value(1).toInt() == kFunctionType;
  std::vector<std::string> lines{"RDB definition information",
                                 "Routine name ...... " + schema.toStdString() + "." + name.toStdString()};
  // A procedure's report is only its text, taken from the description row of type 'P'.
  if (!function) {
    QSqlQuery text(db);
    text.prepare("SELECT DESC_VALUE FROM RDBII_DESCRIPTION WHERE OBJECT_CODE = ? AND DESC_TYPE = 'P'");
    text.addBindValue(code);
    lines.push_back("Routine text information");
    // Splitting on LF or CRLF gives one report line per text line. With no text row, only the
    // heading is printed, and the report still counts as ok.
    if (text.exec() && text.next())
      for (const QString& line : text.value(0).toString().split(QRegularExpression("\r?\n")))
        lines.push_back(line.toStdString());
    return {lines, true};
  }
  QSqlQuery comment(db);
  // A null COLUMN_CODE picks the comment on the routine itself rather than one on a parameter.
  comment.prepare("SELECT COMMENT_VALUE FROM RDBII_COMMENT WHERE TABLE_CODE = ? AND COLUMN_CODE IS NULL");
  comment.addBindValue(code);
  if (comment.exec() && comment.next() && !comment.value(0).toString().isEmpty()) {
    lines.push_back("  Comment");
    lines.push_back("    " + QuotedLiteral(comment.value(0).toString().toStdString()));
  }
  QSqlQuery params(db);
  // Ordering by ORDINAL_POSITION keeps the parameters in declaration order, with two lines for
  // each.
  params.prepare("SELECT COLUMN_TYPE, DATA_TYPE, CHAR_MAX_LENGTH, NUMERIC_PRECISION, NUMERIC_SCALE FROM "
                 "RDBII_PROC_COL WHERE PROCEDURE_CODE = ? ORDER BY ORDINAL_POSITION");
  params.addBindValue(code);
  // If the query fails, the parameter lines are left out and nothing is reported.
  if (params.exec())
    while (params.next()) {
      lines.push_back("    Parameter mode ...... " + ModeName(params.value(0).toInt()));
      lines.push_back("    Parameter type ...... " +
                      TypeText(params.value(1).toInt(), params.value(2), params.value(3), params.value(4)));
    }
  QSqlQuery ex(db);
  ex.prepare("SELECT ROUTINE_NAME, LIBRARY_PATH FROM RDBII_PROC_EX WHERE PROCEDURE_CODE = ?");
  ex.addBindValue(code);
  // Without an RDBII_PROC_EX row, the Symbol and Library lines are printed with empty values. The
  // language line always reads C.
  const bool found = ex.exec() && ex.next();
  lines.push_back("    Language  ...... C");
  lines.push_back("    Symbol    ...... " + (found ? ex.value(0).toString().toStdString() : std::string()));
  lines.push_back("    Library   ...... " + (found ? ex.value(1).toString().toStdString() : std::string()));
  return {lines, true};
}

}  // namespace symfoware::tools
