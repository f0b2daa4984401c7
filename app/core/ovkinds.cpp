/*
 * Converts between object-kind codes and kind names, fills word lists, and builds the size and
 * interval-qualifier text of a column's data type. The kind lookups scan the kKinds table in
 * order, so a name maps to the code of its first matching row. A field that is invalid or null
 * counts as empty text when size text is built. Filling the data-type list sets a wait cursor only
 * when the application instance is a QGuiApplication.
 */
#include "app/core/ovkinds.h"

#include <QCursor>
#include <QGuiApplication>

#include <iterator>
#include <string_view>

#include "app/core/ovreserved.h"
#include "app/core/zarur.h"

namespace {

// Interval qualifiers by their catalogue number (1 to 13): the single
// fields, then the ranges, whose leading field carries the precision.
struct TQualifier {
  const char* Leading;
  const char* Trailing;  // null for a single field
};
constexpr TQualifier kQualifiers[] = {{"YEAR", nullptr},   {"MONTH", nullptr},  {"DAY", nullptr},
                                      {"HOUR", nullptr},   {"MINUTE", nullptr}, {"SECOND", nullptr},
                                      {"YEAR", "MONTH"},   {"DAY", "HOUR"},     {"DAY", "MINUTE"},
                                      {"DAY", "SECOND"},   {"HOUR", "MINUTE"},  {"HOUR", "SECOND"},
                                      {"MINUTE", "SECOND"}};
// The only field that holds fraction digits.
constexpr std::string_view kFractionField = "SECOND";

struct KindRow {
  int code;
  const char* name;
};

// Code 3 is a second user image; it converts to the name only, so it
// follows the row of code 2.
constexpr KindRow kKinds[] = {
    {okUser, "USER"},
    {okUser2, "USER"},
    {okTable, "TABLE"},
    {okIndex, "INDEX"},
    {okView, "VIEW"},
    {okJavaSource, "JAVA SOURCE"},
    {okJavaClass, "JAVA CLASS"},
    {50, "JAVA RESOURCE"},
    {okProcedure, "PROCEDURE"},
    {okFunction, "FUNCTION"},
    {okPackage, "PACKAGE"},
    {okPackageBody, "PACKAGE BODY"},
    {okType, "TYPE"},
    {okTypeBody, "TYPE BODY"},
    {okTrigger, "TRIGGER"},
    {okSequence, "SEQUENCE"},
    {59, "CLUSTER"},
    {60, "SYNONYM"},
    {61, "MATERIALIZED VIEW"},
    {62, "MATERIALIZED VIEW LOG"},
    {63, "REFRESH GROUP"},
    {64, "DATABASE LINK"},
    {65, "LIBRARY"},
    {okConstraint, "CONSTRAINT"},
    {67, "PROFILE"},
    {okRole, "ROLE"},
    {okTablespace, "TABLESPACE"},
    {70, "ROLLBACK SEGMENT"},
    {72, "DIRECTORY"},
    {okTablePartition, "TABLE PARTITION"},
    {okIndexPartition, "INDEX PARTITION"},
};

constexpr const char* kDataTypes[] = {
    "CHAR", "CHAR VARYING", "NCHAR", "NCHAR VARYING", "NUMERIC", "DECIMAL", "INTEGER",
    "SMALLINT", "FLOAT", "REAL", "DOUBLE PRECISION", "DATE", "TIME", "TIMESTAMP",
    "INTERVAL YEAR", "INTERVAL MONTH", "INTERVAL DAY", "INTERVAL HOUR", "INTERVAL MINUTE", "INTERVAL SECOND",
};

// Three disjoint groups used by ColumnSizeText; a type in none of them gets no size text.
const std::vector<std::string> kLengthTypes = {"CHAR", "CHAR VARYING", "NCHAR", "NCHAR VARYING"};
const std::vector<std::string> kScaledTypes = {"NUMERIC", "DECIMAL", "INTERVAL SECOND"};
const std::vector<std::string> kPrecisionTypes = {"FLOAT",        "INTERVAL YEAR", "INTERVAL MONTH",
                                                  "INTERVAL DAY", "INTERVAL HOUR", "INTERVAL MINUTE"};

// Treats both an invalid and a null QVariant as absent, so FieldText yields an empty string for
// either.
bool IsNull(const QVariant& field) { return !field.isValid() || field.isNull(); }
std::string FieldText(const QVariant& field) { return IsNull(field) ? std::string() : field.toString().toStdString(); }

// Shows the wait cursor while a list is being filled.
class WaitCursor {
 public:
  // The override cursor needs a GUI application, so shown_ records whether one exists and the
  // destructor restores the cursor only if it was set.
  WaitCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~WaitCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  // Copying is deleted so each set cursor is restored exactly once.
  WaitCursor(const WaitCursor&) = delete;
  WaitCursor& operator=(const WaitCursor&) = delete;

 private:
  bool shown_;
};

}  // namespace

// The name is compared after UpperCase, and the first match wins: "user" gives okUser, never
// okUser2. Names not in the table give okUnknown.
std::uint8_t ObjectKindFromName(const std::string& kindName) {
  const std::string upper = UpperCase(kindName);
  for (const KindRow& row : kKinds)
    if (upper == row.name) return static_cast<std::uint8_t>(row.code);
  return okUnknown;
}

// Codes not in the table give an empty string.
std::string ObjectKindName(int code) {
  for (const KindRow& row : kKinds)
    if (row.code == code) return row.name;
  return {};
}

// Appends to the list and keeps what it already held.
void GetReservedWords(std::vector<std::string>& list) {
  const std::vector<std::string>& words = ServerReservedWords();
  list.insert(list.end(), words.begin(), words.end());
}

// Replaces the list's contents with the fixed type names.
void GetDataTypeList(std::vector<std::string>& list) {
  WaitCursor wait;
  list.assign(std::begin(kDataTypes), std::end(kDataTypes));
}

// Length types use the length alone. Scaled types need a precision: NUMERIC with precision 10 and
// scale 2 gives "10,2", a null scale gives "10", and a null precision gives empty text even when a
// scale is set.
std::string ColumnSizeText(const std::string& typeName, const QVariant& length, const QVariant& precision,
                           const QVariant& scale) {
  if (MatchesAny(typeName, kLengthTypes)) return FieldText(length);
  if (MatchesAny(typeName, kScaledTypes)) {
    if (IsNull(precision)) return {};
    return IsNull(scale) ? FieldText(precision) : FieldText(precision) + "," + FieldText(scale);
  }
  if (MatchesAny(typeName, kPrecisionTypes)) return FieldText(precision);
  return {};
}

// Numbers 1 to 6 give the bare field and ignore both texts. Ranges wrap the precision after the
// leading field, and only SECOND as the trailing field takes the fraction: number 12 with "2" and
// "6" gives "HOUR(2) TO SECOND(6)". Numbers outside 1 to 13 give empty text.
std::string IntervalQualifierText(int number, const std::string& precision, const std::string& fraction) {
  if (number < 1 || number > static_cast<int>(std::size(kQualifiers))) return {};
  const TQualifier& q = kQualifiers[number - 1];
  if (!q.Trailing) return q.Leading;
  std::string text = std::string(q.Leading) + "(" + precision + ") TO " + q.Trailing;
  if (!fraction.empty() && std::string_view(q.Trailing) == kFractionField) text += "(" + fraction + ")";
  return text;
}
