/*
 * Turns rows of the column query into column records, writes the one-line summary of each column's
 * rule, checks a run's settings before generation, and builds the statements around the test run's
 * temporary table. InputCheck checks the run-level counts first, then walks the columns in order,
 * skips those without a rule and gives each of the rest to CheckColumn. The first problem found is
 * returned with the control to focus and the column's index. Fixed values are tried through the
 * callback the caller passes in, so these checks run no statement themselves.
 */
#include "tools/core/fdatagencheck.h"

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"

#include <QDateTime>

#include <cmath>

namespace {

// Width given to CutToWidth for the source table's name; the ten characters of kTestNameTime
// follow it.
constexpr int kTestNameWidth = 19;
constexpr const char* kTestNameTime = "MMddhhmmss";
constexpr int kDecimalBase = 10;
// A fixed expression holding this text, in any letter case, is not tried through the callback.
constexpr const char* kNextValue = ".NEXTVAL";

// Positions of the fields in a row of kDataGenColumnSQL, in its select order; fFieldCount is the
// least number of fields a row must have.
enum TRowField { fName, fType, fNullable, fLength, fPrecision, fScale, fRadix, fDefault, fFieldCount };

// A separator goes in only after non-empty text, so leading empty parts add nothing: {"", "a"}
// gives "a", while {"a", ""} gives "a,".
std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string text;
  for (const std::string& part : parts) {
    if (!text.empty()) text += separator;
    text += part;
  }
  return text;
}

// Returns the first problem in one column's rule, or none; `problem` carries the column's index,
// with the column as the default focus.
std::optional<TDataGenProblem> CheckColumn(const TColParams& col, int index,
                                           const std::function<bool(const std::string&)>& fixedValueWorks) {
  const TDataGenColumn& rule = col.Rule;
  const auto problem = [index](const char* message, TDataGenFocus focus = TDataGenFocus::Column) {
    return std::optional<TDataGenProblem>(TDataGenProblem{message, focus, index});
  };
  switch (rule.SetType) {
    case dgSequence:
    case dgRandomNumber: {
      // With a declared length the from value may not pass 10 to that power: a Length of 3 sets
      // the limit at 1000, so 1500 is refused while 1000 itself passes.
      if (col.Length > 0) {
        const double limit = std::pow(static_cast<double>(kDecimalBase), col.Length);
        if (rule.NumFrom > limit) return problem(kFromAboveType);
        if (rule.SetType == dgRandomNumber && rule.NumTo > limit) return problem(kToAboveType);
      }
      // What the column cannot hold is refused here, not row by row by the server.
      if (const std::optional<TDataGenTypeRange> type = DataGenTypeRange(col)) {
        // The lowest value is allowed, but the from value must stay below Above. The to value may
        // equal Above because the draw stops short of its to value: a SMALLINT with a to value of
        // 32768 still draws at most 32767.
        if (rule.NumFrom < type->Lowest) return problem(kFromBelowType);
        if (rule.NumFrom >= type->Above) return problem(kFromAboveType);
        if (rule.SetType == dgRandomNumber && rule.NumTo > type->Above) return problem(kToAboveType);
      }
      // A sequence's value is row times Marume plus the from value, so an increment of 0 would
      // give every row the same value.
      if (rule.SetType == dgSequence && rule.Marume == 0) return problem("増分値が指定されていません。");
      // A to value of 0 is no bound; any other below the from value leaves no range.
      if (rule.SetType == dgRandomNumber && rule.NumTo != 0 && rule.NumTo < rule.NumFrom) return problem(kFromAboveTo);
      // The prefix counts only when its flag is set, so a set flag with no text is refused.
      if (rule.FlgPrefix && rule.StrPrefix.empty()) return problem("接頭句が指定されていません。");
      break;
    }
    case dgRandomString: {
      // A negative StrType means no string kind was chosen.
      if (rule.StrType < 0) return problem("設定内容が指定されていません。");
      // Text that atoll cannot read gives 0 and passes; with a Length of 10, a digit count of "12"
      // is refused and the focus goes to that field.
      const std::string digits = TrimBlanks(rule.StrDigit);
      if (!digits.empty() && col.Length > 0 && std::atoll(digits.c_str()) > col.Length)
        return problem("指定した長さが列の長さを超えています。", TDataGenFocus::StrDigit);
      break;
    }
    case dgRandomDate:
      // The order is checked only when both dates are valid, so an unset side passes.
      if (rule.DateFrom.isValid() && rule.DateTo.isValid() && rule.DateFrom > rule.DateTo) return problem(kFromAboveTo);
      break;
    case dgPick:
      if (rule.Variable.empty()) return problem("選択値が指定されていません。");
      break;
    case dgFixed: {
      // Lines are joined as FixedExpressionText writes them, so this checks the same text
      // BuildInsertSQL places in the statement.
      const std::string expression = FixedExpressionText(rule.Variable);
      if (expression.empty()) return problem("固定値が指定されていません。");
      if (QString::fromStdString(expression).toUpper().contains(kNextValue)) break;
      if (!fixedValueWorks(expression)) return problem("固定値として設定された値が無効です。");
      break;
    }
    case dgTemplate:
      // One template file of the two is enough.
      if (rule.Temp1.empty() && rule.Temp2.empty()) return problem("テンプレートファイルが指定されていません。");
      break;
    case dgLink:
      if (TrimBlanks(rule.LinkTable).empty()) return problem("リンクテーブルが指定されていません。");
      if (TrimBlanks(rule.LinkColumn).empty()) return problem("リンクテーブル列が指定されていません。");
      break;
    case dgParent:
      if (TrimBlanks(rule.LinkColumn).empty()) return problem("マスターテーブル列が指定されていません。");
      break;
    // dgDateSequence and every other kind without a case here pass unchecked.
    default: break;
  }
  return std::nullopt;
}

}  // namespace

// Rows with fewer than fFieldCount fields, or with a null or empty name, give nothing. A table
// without columns gives such a row through the LEFT OUTER JOIN of kDataGenColumnSQL. Radix and
// precision go into DataGenTypeName so that INTERVAL can carry its qualifier, and the rule is
// named after the column.
std::optional<TColParams> DataGenColumnFromRow(const std::vector<QVariant>& row) {
  if (row.size() < fFieldCount || row[fName].isNull() || row[fName].toString().isEmpty()) return std::nullopt;
  TColParams col;
  col.ColumnName = row[fName].toString().toStdString();
  col.TypeName = DataGenTypeName(row[fType].toString().trimmed().toStdString(), VarToIntDef(row[fRadix], 0),
                                 VarToIntDef(row[fPrecision], 0));
  col.Length = VarToIntDef(row[fLength], 0);
  col.Precision = VarToIntDef(row[fPrecision], 0);
  col.Scale = VarToIntDef(row[fScale], 0);
  // NOT NULL only when NULLABLE, trimmed, reads exactly "NO".
  col.NotNull = row[fNullable].toString().trimmed() == "NO";
  col.DefaultText = row[fDefault].isNull() ? std::string() : row[fDefault].toString().toStdString();
  const std::string size = ColumnSizeText(col.TypeName, row[fLength], row[fPrecision], row[fScale]);
  // When ColumnSizeText gives a size it goes in parentheses: "CHAR" with a size of "10" becomes
  // "CHAR(10)".
  col.TypeText = size.empty() ? col.TypeName : col.TypeName + "(" + size + ")";
  col.Rule.Name = col.ColumnName;
  return col;
}

// Builds the summary from the rule kind's parameters, then appends the null percentage for any
// kind.
std::string ColumnRuleSummary(const TColParams& col) {
  const TDataGenColumn& rule = col.Rule;
  std::string text;
  switch (rule.SetType) {
    case dgSequence:
    case dgRandomNumber:
      // For example, prefix "A", 1 to 100 and increment 5 give "A + 1～100(5)". The range is left
      // out only when both ends are 0.
      if (rule.FlgPrefix && !rule.StrPrefix.empty()) {
        text = rule.StrPrefix;
        text += " + ";
      }
      if (rule.NumFrom != 0 || rule.NumTo != 0) {
        text += DataGenNumberText(rule.NumFrom);
        text += "～";
        text += DataGenNumberText(rule.NumTo);
      }
      if (rule.Marume != 0) {
        text += "(";
        text += DataGenNumberText(rule.Marume);
        text += ")";
      }
      break;
    case dgRandomString:
      // Kinds outside the name table leave the summary empty.
      if (rule.StrType >= 0 && rule.StrType < static_cast<int32_t>(DataGenStringKindNames.size()))
        text = DataGenStringKindNames[static_cast<size_t>(rule.StrType)];
      break;
    case dgDateSequence:
    case dgRandomDate:
      if (rule.DateType >= 0 && rule.DateType < static_cast<int32_t>(DataGenDateKindNames.size()))
        text = DataGenDateKindNames[static_cast<size_t>(rule.DateType)];
      break;
    case dgPick: {
      // The values are joined with commas, and the trailing commas of empty last values are
      // dropped: {"a", "b", ""} gives "a,b".
      text = TrimBlanks(Joined(rule.Variable, ","));
      while (!text.empty() && text.back() == ',') text.pop_back();
      break;
    }
    case dgFixed: text = FixedExpressionText(rule.Variable); break;
    case dgTemplate: text = TrimBlanks(rule.Temp1 + " " + rule.Temp2); break;
    case dgLink:
      // Owner and table each add a dot only when present: "S", "T", "C" give "S.T.C", and no owner
      // gives "T.C".
      for (const std::string* part : {&rule.LinkOwner, &rule.LinkTable})
        if (!part->empty()) {
          text += *part;
          text += ".";
        }
      text += rule.LinkColumn;
      break;
    case dgParent: text = rule.LinkColumn; break;
    default: break;
  }
  // For example, a NullPar of 10 appends " NULL10%".
  if (rule.NullPar != 0) {
    text += " NULL";
    text += std::to_string(rule.NullPar);
    text += "%";
  }
  return text;
}

// Mode 0 needs only a row count. Any other mode needs a master owner and table, then both child
// counts at 1 or more. The columns are checked after the counts.
std::optional<TDataGenProblem> InputCheck(const TDataGenDocument& settings, const std::vector<TColParams>& cols,
                                          const std::function<bool(const std::string&)>& fixedValueWorks) {
  if (settings.Mode == 0) {
    if (settings.Count < 1) return TDataGenProblem{"作成件数を入力して下さい。", TDataGenFocus::Count, -1};
  } else {
    if (TrimBlanks(settings.MastOwner).empty() || TrimBlanks(settings.MastTable).empty())
      return TDataGenProblem{"親テーブルを指定して下さい。", TDataGenFocus::MasterTable, -1};
    if (settings.CountF < 1 || settings.CountT < 1)
      return TDataGenProblem{"作成件数を入力して下さい。", TDataGenFocus::ChildCount, -1};
  }
  // Records whether at least one column has a rule; a run where every column is dgNone is refused
  // with the focus on the column list.
  bool any = false;
  for (size_t i = 0; i < cols.size(); ++i) {
    if (cols[i].Rule.SetType == dgNone) continue;
    any = true;
    // The index passed is the column's position in `cols`, which the problem reports as its
    // Column.
    if (auto problem = CheckColumn(cols[i], static_cast<int>(i), fixedValueWorks)) return problem;
  }
  if (!any) return TDataGenProblem{"いずれかの項目に設定値を指定して下さい。", TDataGenFocus::ColumnList, -1};
  return std::nullopt;
}

// Selects the expression from a catalogue table, so that the caller can see whether the server
// accepts it.
std::string FixedValueProbeSQL(const std::string& expression) {
  return "SELECT " + expression + " FROM RDBII_SYSTEM.RDBII_ASSISTTABLE";
}

// The source name is cut first and the ten-character time follows, so the time is never cut off.
std::string DataGenTestTableName(const std::string& table, const QDateTime& now) {
  return CutToWidth(table, kTestNameWidth) + now.toString(kTestNameTime).toStdString();
}

std::string DataGenTestTarget(const std::string& schema, const std::string& name) {
  return QuoteIdent(schema) + "." + QuoteIdent(name);
}

// Each column keeps its name, double-quoted, and its TypeText. Rows go at commit, and the table
// goes into the named space or the default one.
std::string DataGenTestCreateSQL(const std::string& schema, const std::string& name,
                                 const std::vector<TColParams>& cols, const std::string& space) {
  std::vector<std::string> columns;
  for (const TColParams& col : cols) columns.push_back(DoubleQuotedName(col.ColumnName) + " " + col.TypeText);
  return "CREATE GLOBAL TEMPORARY TABLE " + DataGenTestTarget(schema, name) + "(" + Joined(columns, ",") +
         ") ON COMMIT DELETE ROWS " + (space.empty() ? std::string("ON DEFAULT DBSPACE 1") : "ON " + QuoteIdent(space) + " 1");
}
