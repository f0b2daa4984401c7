// The typed rewrite of a row statement's expressions (exactexpr.h): the
// expression it reads at each place and the walk that reads them, with its
// arithmetic. The typing's checks of comparisons, CASE and function
// arguments, the casts, and the types of names are exactchecks.cpp's.
#pragma once

#include <sqlite3.h>
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>
#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/division.h"
#include "standin/symfoware/values/exactaggregate.h"
#include "standin/symfoware/values/exactfunctions.h"
#include "standin/symfoware/values/intervalarith.h"
#include "standin/symfoware/values/intervalvalues.h"
#include "standin/symfoware/values/integerarith.h"
#include "standin/symfoware/values/lengthcheck.h"
#include "standin/symfoware/values/columnsread.h"
#include "standin/symfoware/values/exprwords.h"
#include "standin/symfoware/values/typing.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/quantified.h"
#include "standin/symfoware/reading/standardforms.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/viewtext.h"

namespace symfoware::exactrewrite {

using namespace exprwords;

// A call of more arguments than the function takes; the call follows.
inline const std::string kWrongArgumentCount = "JYP9036E 関数の引数の数が誤っています: ";
// The form the server takes for a difference of two dates, times or
// timestamps, put in the refusal before the form written follows it.
inline constexpr char kFormSeparator[] = ": ";
inline const std::string kDifferenceHead = "(二つの日時の差は ";
inline constexpr char kDifferenceTail[] = " と指定してください)";


// Where a value stands: in a select list (whose items keep their names),
// among sources (tables, subqueries of FROM), or anywhere else.
enum class TPlace { SelectList, Sources, Values };

// An expression rewritten: its text, the bytes of the statement it stands
// for, whether it reads an exact number, and whether its value is to be
// read as a decimal text in the value-ordering collation.
struct TExpression {
  std::string text;
  size_t begin, end;
  bool exact = false;
  bool ordered = false;
  TTyped typed = {};
  // Whether it reads a DECIMAL or NUMERIC a double holds (a narrow
  // column, a literal with a fraction), and a REAL, FLOAT or DOUBLE
  // PRECISION (a column, a literal with an exponent, a function answering
  // a double): arithmetic over the first alone goes by its digits.
  bool decimal = false;
  bool approximate = false;
};


class TExactRewrite {
 public:
  TExactRewrite(const std::string& sql, std::vector<Token> tokens, const TColumnsRead& columns);

  std::string Run();

  // The names of the select lists' items of a date, time, timestamp or
  // interval type that no column bears, as the last Run found them.
  const TColumnKinds& NamedKinds() const;

  // The first tokens of the select lists' items a set operation reads as
  // exact numbers, as the last Run found them: another Run given them
  // (OrderItems) reads each as a decimal text in the value-ordering
  // collation.
  const std::set<size_t>& ItemsToOrder() const;
  void OrderItems(const std::set<size_t>& items);

  // A call of `function` (upper case) as a refusal names it, with its
  // DISTINCT or ALL and its arguments as named.
  static std::string CallWritten(const std::string& function, const std::string& quantifier,
                                 const std::vector<std::string>& arguments);

  // A part of the statement as written: the stand-in's calls of the
  // standard forms and of date, time and timestamp literals as the forms.
  static std::string FormsWritten(const std::string& text);

 private:
  std::string Between(size_t from, size_t to) const;

  // Whether the token reads an exact number: an exact column's name, or a
  // literal of more digits than a double holds.
  bool ExactToken(const Token& token) const;

  bool ExactAt(size_t i) const;

  // Whether the token at `i` reads a DECIMAL or NUMERIC a double holds: a
  // narrow column's name, or the point of a number with a fraction and no
  // exponent.
  bool DecimalAt(size_t i) const;

  // Whether the token at `i` reads a REAL, FLOAT or DOUBLE PRECISION: such
  // a column's name, or a number with an exponent.
  bool ApproximateAt(size_t i) const;

  static bool Exponent(const Token& number);

  using TTokenTest = bool (TExactRewrite::*)(size_t) const;

  bool Within(size_t first, size_t last, TTokenTest test) const;

  bool ExactWithin(size_t first, size_t last) const;

  // The index of the ")" closing the "(" at `open`; `end` when none does.
  size_t Closing(size_t open, size_t end) const;

  // How many arguments the parentheses at [open, close] hold.
  size_t Arguments(size_t open, size_t close) const;

  // The index of the END of the CASE at `at`; `end` when none.
  size_t CaseEnd(size_t at, size_t end) const;

  // Whether a THEN or ELSE of the CASE holds a token `test` takes.
  bool InResults(size_t first, size_t last, TTokenTest test = &TExactRewrite::ExactAt) const;

  // Whether the select list of the query in [first, last) holds a token
  // `test` takes.
  bool InSelectList(size_t first, size_t last, TTokenTest test = &TExactRewrite::ExactAt) const;

  // The tokens in [first, last) rewritten, from the first's start to the
  // last's end.
  std::string Sequence(size_t first, size_t last, TPlace place, TTyped* whole = nullptr);

  // The text of an expression where it stands: one read as a decimal text
  // in the value-ordering collation so.
  static std::string Written(const TExpression& e);

  // A select list's item of a query: its expression where that is the
  // item whole, its first token and its text as written.
  struct TItem {
    std::optional<TExpression> e;
    size_t first;
    std::string written;
  };
  // The select lists of the queries of one level (a set operation joins
  // several), and the operators between them as written ("UNION ALL").
  struct TMembers {
    std::vector<std::vector<TItem>> items;
    std::vector<std::string> operators;
  };

  // The word at `at` of a sequence: a SELECT starts a query of `members`,
  // a set operation's word joins the next; SET starts an UPDATE's
  // assignments, WHERE ends them.
  void NoteMember(size_t at, TMembers& members, bool& setting) const;

  // The columns of a set operation share one type (SharedType): a number
  // beside a character string, a date, time, timestamp or interval beside
  // another type, are refused naming the two items as written and the
  // operator. A column one member of which reads an exact number is read
  // as a decimal text in the value-ordering collation in each member
  // (ItemsToOrder), so the members compare and order by value.
  void CheckSetOperation(const TMembers& members);

  // The type of the column `name` an UPDATE sets or an INSERT fills;
  // unknown where the statement does not write one of that name.
  TTyped Assigned(const std::string& name) const;

  // The values an INSERT writes, each value of each row of its VALUES and
  // each item of the select lists of its query's members (past a WITH),
  // by their first token: the column each goes into (by the column list,
  // or the table's order where none is given) and the token past its
  // expression (an item's name not of it).
  struct TInsertTarget {
    std::string column;
    size_t end;
  };
  std::map<size_t, TInsertTarget> InsertTargets() const;
  // The same of the values in [from, last), split at the commas of their
  // level, of one row or select list (whose items may end in a name; none
  // past a "*").
  void AddInsertTargets(size_t from, size_t last, bool items, const std::vector<std::string>& columns,
                        std::map<size_t, TInsertTarget>& targets) const;

  // A value (tokens [at, end)) assigned to the column `column` of type
  // `to`: a number into a character string's, or a character string into a
  // number's, is refused naming the assignment as written; a value of
  // another type than a date, time, timestamp or interval column's, or one
  // of those into another column, as its row's check refuses it
  // (lengthcheck.h), naming the column. A literal alone is its statement's
  // literal check's (assignedliterals.h). An INSERT keeps a number in a
  // character string's column as its text.
  void CheckAssigned(const std::string& column, const TTyped& to, const TExpression& value, size_t at, size_t end) const;

  // A condition comparing values whose types a server does not compare
  // (a date with a number, intervals of the two classes) is refused,
  // naming the types. Only a condition's: an UPDATE's SET and a select
  // list's item are no comparison. A string literal compared with a date,
  // time, timestamp or interval is read as a literal of its type, or
  // refused for its text when the statement is read (whatever statement of
  // its shape it is: typedfunctions.h).
  // BETWEEN's bounds and an IN list's values are compared as its operand
  // is, each of them.
  void CheckComparison(size_t at, TExpression& left, size_t i, size_t last, TPlace place);

  // `left` `sign` `right` (tokens [rightAt, rightEnd)): a string literal
  // beside a date, time, timestamp or interval is read as a value of its
  // type (an interval's by its qualifier's fields); other types a server
  // does not compare are refused, naming them.
  void CompareWith(TExpression& left, bool leftLiteral, const std::string& sign, size_t rightAt, size_t rightEnd,
                   const TExpression& right);

  // The function a string literal `text` compared with a value of `typed`
  // goes through; refused where the type leaves its literal's form open.
  static std::string ComparedTextFunctionOf(const TTyped& typed, const TExpression& text);

  // Whether the select list's item in [first, end) ends in its name: AS
  // and a name, or a name after an operand.
  bool Named(size_t first, size_t end) const;

  // term (("+" | "-") term)*, a term being factor (("*" | "/" | "%") factor)*.
  std::optional<TExpression> Additive(size_t& i, size_t last, TPlace place);

  std::optional<TExpression> Chain(size_t& i, size_t last, TPlace place, const char* signs);

  // factor ("||" factor)*: text, never a number to make exact.
  std::optional<TExpression> Concatenation(size_t& i, size_t last, TPlace place);

  // Over exact numbers the exact function; a division over others the
  // one refusing a zero divisor; other arithmetic over others as written.
  TExpression Binary(char sign, const TExpression& left, const TExpression& right) const;

  std::optional<TExpression> Unary(size_t& i, size_t last, TPlace place);

  // A parenthesised part: its inside rewritten.
  TExpression Parenthesised(size_t open, size_t close, TPlace place);

  std::optional<TExpression> Operand(size_t& i, size_t last, TPlace place);

  // The value of the query in the parentheses at [open, close] (or of its
  // rows): its one item's type, read as a decimal text in the
  // value-ordering collation where the item reads an exact number.
  void TypedAsItsValue(TExpression& e, size_t open, size_t close);

  // A quantified comparison as SQLite runs it (quantified.h), its CASE at
  // `i`: x compared with the query's value as any comparison is, each row's
  // value typed as a query's of one value. Nothing when x is no one value.
  std::optional<TExpression> Quantified(size_t& i, size_t last);

  // An interval computed or written compares, orders and groups by value,
  // as a column of an interval type does by its collation. (The rewrite
  // may have glued the next word to the value: a blank keeps it apart.)
  static void Collated(TExpression& e);

  // The type of the one value the query in [first, last) selects: its
  // select list's only item's; unknown for another query.
  TTyped SelectedType(size_t first, size_t last);

  // The type of the CASE at `at` ending at `end`: the one its results
  // share; a date, time, timestamp or interval beside a result of another
  // type is refused, naming the two.
  TTyped CaseType(size_t at, size_t end);

  // A CASE's operand (CASE x WHEN v ...), at `at` ending at `end`, is
  // compared with each WHEN's value as any comparison is.
  void CheckCaseOperand(size_t at, size_t end);

  // CAST's parentheses at [open, close] when they cast to a DATE, TIME or
  // TIMESTAMP: the cast of the stand-in's, of a type a value of the
  // operand's may take.
  std::optional<TExpression> DatetimeCast(size_t open, size_t close);

  // The function EXTRACT's call at [open, close] (its field's literal and
  // its value) goes through: the interval's where the value is one; a
  // field its value's type lacks refused, naming the form.
  std::string ExtractFunction(size_t open, size_t close);

  // CAST's parentheses at [open, close] when they cast to a DECIMAL,
  // NUMERIC, SMALLINT or INTEGER: the cast that rounds as storing does in
  // their place, exact where the DECIMAL is wider than a double.
  std::optional<TExpression> RoundingCast(size_t open, size_t close);

  // The declared result type of the user's function the stand-in's call
  // at `name` stands for; nothing for another call.
  std::optional<TRoutineResult> RoutineResult(size_t name) const;

  // The type CAST's parentheses at [open, close] cast to; nothing for a
  // type of none of typing.h's kinds.
  std::optional<TTyped> CastType(size_t open, size_t close) const;

  // The one date, time, timestamp or interval type every argument in the
  // parentheses at [open, close] has, a NULL taking any; unknown where they
  // differ or one is of another type, its arithmetic then left as written.
  TTyped ArgumentsKind(size_t open, size_t close);

  // The type the arguments of COALESCE, NVL, NULLIF, MAX or MIN in the
  // parentheses at [open, close] share, the call `name`'s value: two a
  // server does not take as one value are refused, naming the call with
  // its arguments' types.
  TTyped SharedArgumentsType(const Token& name, size_t open, size_t close);

  // The arguments of the string function `name` that are strings.
  static unsigned StringsOf(const Token& name);

  // Whether the parentheses at [open, close] start with DISTINCT or ALL.
  bool SetQuantified(size_t open, size_t close) const;

  // Each argument in the parentheses at [open, close], past a DISTINCT or
  // ALL: `each(n, from, at, argument)` with its place n, its tokens
  // [from, at) and its reading where that reads it whole, else null.
  template <class Each>
  void EachArgument(size_t open, size_t close, Each each) {
    size_t from = open + 1 + (SetQuantified(open, close) ? 1 : 0);
    unsigned n = 0;
    int depth = 0;
    for (size_t at = from; at <= close; ++at) {
      if (at < close && IsExprMark(t_[at], '(')) ++depth;
      if (at < close && IsExprMark(t_[at], ')')) --depth;
      if (at < close && (depth != 0 || !IsExprMark(t_[at], ','))) continue;
      if (from < at) {
        size_t end = from;
        const std::optional<TExpression> argument = Additive(end, at, TPlace::Values);
        each(n, from, at, argument && end == at ? &*argument : nullptr);
      }
      ++n;
      from = at + 1;
    }
  }

  // The fields of the interval between two values of a kind, as a
  // difference of them is written; none for other kinds.
  static const char* DifferenceFields(TKind kind);

  // A function given an argument of a type it does not take (`refusal`
  // tells which, and the text of its refusal) is refused, naming the call
  // with its arguments' types.
  // The arguments `strings` marks (bit n the n-th) are refused as a string
  // function's are.
  void RefuseArguments(const Token& name, size_t open, size_t close, const char* (*refusal)(const TTyped&),
                       unsigned strings = 0);

  // How a refusal names an operand: by its type, or as written.
  std::string KindName(const TExpression& e) const;

  // Arithmetic where a date, time, timestamp or interval takes part: the
  // stand-in's function, an interval result compared and ordered by value.
  TExpression TemporalBinary(char sign, const TExpression& left, const TExpression& right) const;

  // The kind of a word standing alone: a number, a column of a date, time,
  // timestamp or interval type, the current date, time or timestamp.
  TTyped WordKind(size_t first, size_t last) const;

  // The table of shared_ holding `column` that the FROM of the nearest
  // query around `at` names; nothing where none does, or two.
  std::optional<std::string> TableInScope(size_t at, const std::string& column) const;

  // The table of shared_ a qualifier names: the table's own name, or a
  // correlation name given it ("<table> [AS] <name>").
  std::optional<std::string> TableQualified(const std::string& qualifier) const;

  // A select list's item named so has a date, time, timestamp or interval
  // type: a name no column of the statement bears reads so where a query
  // reads that item (a subquery of FROM or a WITH query).
  void NameTyped(const std::string& name, const TTyped& typed);

  const std::string& sql_;
  const std::vector<Token> t_;
  const std::set<std::string> columns_;
  const std::set<std::string> decimals_, approximate_;
  const TColumnKinds kinds_;
  const TTableKinds shared_;
  const TColumnKinds assigned_;
  const std::string assignedTable_;
  const std::vector<std::string> insertedOrder_;
  const bool inserting_;
  std::map<size_t, TInsertTarget> insertTargets_;
  const std::map<std::pair<std::string, std::string>, TRoutineResult> routines_;
  TColumnKinds named_;
  std::set<size_t> toOrder_, itemsToOrder_;
  // The string literals compared with a date, time, timestamp or interval,
  // by their token, with that type.
  std::map<size_t, TTyped> comparedTexts_;
};

}  // namespace symfoware::exactrewrite
