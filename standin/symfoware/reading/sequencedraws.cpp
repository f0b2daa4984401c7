#include "standin/symfoware/reading/sequencedraws.h"

#include <optional>
#include <string>

#include "platform/sqlbackend.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/rewriter.h"

namespace symfoware {

namespace {

// The place goes in the parentheses, the reference as written after them.
const char kNoDrawHere[] = "JYP9129E 順序のNEXTVALはこの位置には指定できません(";
const char kNoDrawHereEnd[] = "): ";

// The places, as the refusal names them.
const char kWherePlace[] = "WHERE句";
const char kViewPlace[] = "ビューの定義";
const char kCheckPlace[] = "CHECK制約";
const char kSubqueryPlace[] = "副問合せ";
const char kAggregatePlace[] = "集合関数の引数";
const char kCasePlace[] = "CASE式";
const char kWindowPlace[] = "OVER句";
const char kPredicatePlace[] = "述語";
const char kClauseSuffix[] = "句";
const char kQuerySuffix[] = "を指定した問合せ";

// NEXTVAL ( 'schema' , 'sequence' ): the call the rewriter writes.
constexpr size_t kCallTokens = 6;
constexpr size_t kSchemaAt = 2;
constexpr size_t kSequenceAt = 4;


bool IsCall(const std::vector<Token>& t, size_t at) {
  return at + kCallTokens <= t.size() && IsWordToken(t[at], {"NEXTVAL"}) && IsMarkAt(t, at + 1, '(') &&
         IsLiteralToken(t[at + kSchemaAt]) && IsMarkAt(t, at + 3, ',') && IsLiteralToken(t[at + kSequenceAt]) &&
         IsMarkAt(t, at + kCallTokens - 1, ')') && (at == 0 || !IsMarkAt(t, at - 1, '.'));
}

// The server's form of the reference the call was written as.
std::string Reference(const std::vector<Token>& t, size_t at) {
  return WrittenSequenceValues("NEXTVAL(" + t[at + kSchemaAt].text + ", " + t[at + kSequenceAt].text + ")");
}

bool OpensQuery(const std::vector<Token>& t, size_t open) {
  return IsMarkAt(t, open, '(') && open + 1 < t.size() && IsWordToken(t[open + 1], {"SELECT", "WITH"});
}

// A query at its own level, from its first word (SELECT or WITH) to `end`:
// the clause that holds the token at `at` (a token of that level), and
// what the whole query holds at its level.
struct TQueryLevel {
  std::string clause;  // SELECT, FROM, WHERE, GROUP, HAVING, ORDER, ON, WINDOW, WITH
  bool distinct = false;  // of the select list holding `at`
  std::string grouped;  // GROUP or HAVING, when the query has either
  std::string setOperation;  // UNION, EXCEPT or INTERSECT, when it has one
};

TQueryLevel LevelOf(const std::vector<Token>& t, size_t first, size_t end, size_t at) {
  TQueryLevel level;
  for (size_t i = first; i < end; ++i) {
    if (IsMarkAt(t, i, '(')) {
      i = ClosingToken(t, i) - 1;
      continue;
    }
    const Token& word = t[i];
    const bool before = i < at;
    if (IsWordToken(word, {"UNION", "EXCEPT", "INTERSECT"})) {
      if (level.setOperation.empty()) level.setOperation = FoldName(word.text);
    } else if (IsWordToken(word, {"GROUP", "HAVING"})) {
      if (level.grouped.empty()) level.grouped = FoldName(word.text);
      if (before) level.clause = FoldName(word.text);
    } else if (before && IsWordToken(word, {"SELECT"})) {
      level.clause = "SELECT";
      level.distinct = i + 1 < t.size() && IsWordToken(t[i + 1], {"DISTINCT"});
    } else if (before && IsWordToken(word, {"FROM", "WHERE", "ORDER", "ON", "WINDOW", "WITH"})) {
      level.clause = FoldName(word.text);
    } else if (before && IsWordToken(word, {"JOIN"})) {
      level.clause = "FROM";
    }
  }
  return level;
}

// The clause's name as the refusal gives it.
std::string ClausePlace(const std::string& clause) {
  if (clause == "GROUP" || clause == "ORDER") return clause + " BY" + kClauseSuffix;
  return clause + kClauseSuffix;
}

// What refuses a NEXTVAL at the level `at` of the query from `first` to
// `end` stands on; none in a select list that makes rows.
std::optional<std::string> QueryRefusal(const std::vector<Token>& t, size_t first, size_t end, size_t at) {
  const TQueryLevel level = LevelOf(t, first, end, at);
  // In FROM and WITH (and in parentheses around the whole query) a call
  // can only stand in a query of its own.
  if (level.clause.empty() || level.clause == "FROM" || level.clause == "WITH") return kSubqueryPlace;
  if (level.clause != "SELECT") return ClausePlace(level.clause);
  if (!level.setOperation.empty()) return level.setOperation;
  if (level.distinct) return std::string("DISTINCT") + kQuerySuffix;
  if (!level.grouped.empty()) return ClausePlace(level.grouped) + kQuerySuffix;
  return std::nullopt;
}

// Words before a parenthesis whose contents no row takes a number in.
bool IsAggregate(const Token& word) { return IsWordToken(word, {"COUNT", "SUM", "AVG", "MIN", "MAX"}); }
// CASE's short forms: each reckons an argument only where it is needed.
bool IsCaseForm(const Token& word) { return IsWordToken(word, {"COALESCE", "NULLIF"}); }

// A predicate's word or mark: SQLite reckons an operand of AND and OR,
// and of IN's list, only where the answer still needs it.
bool IsPredicatePart(const Token& token) {
  if (token.kind == Token::Punct) return token.text[0] == '=' || token.text[0] == '<' || token.text[0] == '>' ||
                                         token.text[0] == '!';
  return IsWordToken(token, {"AND", "OR", "NOT", "IN", "BETWEEN", "LIKE", "IS", "EXISTS"});
}

// Words that end an item of a select list or of a SET.
bool EndsItem(const Token& token) {
  return IsWordToken(token, {"FROM", "WHERE", "GROUP", "HAVING", "ORDER", "WINDOW", "UNION", "EXCEPT", "INTERSECT"});
}

// Where a call at `at` stands in the statement.
struct TDrawPlace {
  std::optional<std::string> refusal;
  bool kept = false;  // a DEFAULT's call, or of a statement that makes no rows: left as written
  size_t row = 0;     // of an INSERT's VALUES rows, from the first
};

class TDrawPlaces {
 public:
  explicit TDrawPlaces(const TStatementReading& reading) : reading_(reading), t_(reading.tokens) {}

  TDrawPlace PlaceOf(size_t at) const {
    // The parentheses around the call, the outermost first.
    std::vector<size_t> opens;
    for (size_t i = 0; i < at; ++i) {
      if (!IsMarkAt(t_, i, '(')) continue;
      const size_t close = ClosingToken(t_, i);
      if (close > at) opens.push_back(i);
      else i = close - 1;
    }
    TDrawPlace place;
    // The token of the statement's own level the call stands in.
    const size_t top = opens.empty() ? at : opens.front();
    switch (reading_.kind) {
      case TStatementKind::CreateView:
        place.refusal = kViewPlace;
        return place;
      case TStatementKind::CreateTable:
        // ALTER TABLE's constraints are refused as the catalogue reads them.
        for (const size_t open : opens)
          if (open > 0 && IsWordToken(t_[open - 1], {"CHECK"})) place.refusal = kCheckPlace;
        place.kept = true;
        return place;
      case TStatementKind::Select:
        place.refusal = QueryRefusal(t_, 0, t_.size(), top);
        break;
      case TStatementKind::Insert:
        if (const std::optional<size_t> query = FirstAtLevel({"SELECT", "WITH"})) {
          place.refusal = QueryRefusal(t_, *query, t_.size(), top);
        } else if (const std::optional<size_t> row = ValuesRow(top)) {
          place.row = *row;
        } else {
          place.kept = true;
          return place;
        }
        break;
      case TStatementKind::Update:
        place.refusal = UpdateRefusal(top);
        break;
      case TStatementKind::Delete:
        place.refusal = kWherePlace;
        return place;
      default:
        place.kept = true;
        return place;
    }
    if (place.refusal) return place;
    for (const size_t open : opens) {
      if (OpensQuery(t_, open)) place.refusal = kSubqueryPlace;
      else if (open > 0 && IsAggregate(t_[open - 1])) place.refusal = kAggregatePlace;
      else if (open > 0 && IsCaseForm(t_[open - 1])) place.refusal = FoldName(t_[open - 1].text);
      else if (open > 0 && IsWordToken(t_[open - 1], {"OVER"})) place.refusal = kWindowPlace;
      if (place.refusal) return place;
    }
    // CASE ... END pair wherever they stand: one still open holds the call.
    int cases = 0;
    for (size_t i = 0; i < at; ++i) cases += IsWordToken(t_[i], {"CASE"}) ? 1 : IsWordToken(t_[i], {"END"}) ? -1 : 0;
    if (cases > 0) {
      place.refusal = kCasePlace;
      return place;
    }
    // The item of each level around the call, from the select list's or
    // the SET's own (a VALUES row is a parenthesis) inwards.
    std::vector<size_t> starts;
    if (reading_.kind == TStatementKind::Update) starts.push_back(LastAtLevel({"SET"}, top));
    else if (reading_.kind == TStatementKind::Select || FirstAtLevel({"SELECT", "WITH"}))
      starts.push_back(LastAtLevel({"SELECT"}, top));
    starts.insert(starts.end(), opens.begin(), opens.end());
    for (size_t level = 0; level < starts.size(); ++level) {
      const size_t inner = level + 1 < starts.size() ? starts[level + 1] : at;
      const bool assignment = level == 0 && reading_.kind == TStatementKind::Update;
      if (PredicateAround(starts[level], inner, assignment)) {
        place.refusal = kPredicatePlace;
        return place;
      }
    }
    return place;
  }

 private:
  // The first of `words` at the statement's own level.
  std::optional<size_t> FirstAtLevel(std::initializer_list<const char*> words) const {
    for (size_t i = 0; i < t_.size(); ++i) {
      if (IsMarkAt(t_, i, '(')) i = ClosingToken(t_, i) - 1;
      else if (IsWordToken(t_[i], words)) return i;
    }
    return std::nullopt;
  }

  // The last of `words` at the statement's own level before `before`.
  size_t LastAtLevel(std::initializer_list<const char*> words, size_t before) const {
    size_t last = 0;
    for (size_t i = 0; i < before; ++i) {
      if (IsMarkAt(t_, i, '(')) i = ClosingToken(t_, i) - 1;
      else if (IsWordToken(t_[i], words)) last = i;
    }
    return last;
  }

  // Whether the item that holds `inner` (a parenthesis or the call) in the
  // level after `start` (a parenthesis, SELECT or SET) is a predicate; an
  // assignment's column and "=" are no part of its item.
  bool PredicateAround(size_t start, size_t inner, bool assignment) const {
    const auto past = [this](size_t i) { return IsMarkAt(t_, i, '(') ? ClosingToken(t_, i) - 1 : i; };
    size_t begin = start + 1;
    for (size_t i = begin; i < inner; i = past(i) + 1)
      if (IsMarkAt(t_, i, ',')) begin = i + 1;
    size_t end = IsCall(t_, inner) ? inner + kCallTokens : past(inner) + 1;
    while (end < t_.size() && !IsMarkAt(t_, end, ',') && !IsMarkAt(t_, end, ')') && !EndsItem(t_[end]))
      end = past(end) + 1;
    bool assigned = !assignment;
    for (size_t i = begin; i < end; i = past(i) + 1) {
      if (!assigned) {
        assigned = IsMarkAt(t_, i, '=');
        continue;
      }
      if (IsPredicatePart(t_[i])) return true;
    }
    return false;
  }

  // The number of the VALUES row whose parenthesis opens at `open`.
  std::optional<size_t> ValuesRow(size_t open) const {
    const std::optional<size_t> values = FirstAtLevel({"VALUES"});
    if (!values || open < *values) return std::nullopt;
    size_t row = 0;
    for (size_t i = *values + 1; i < t_.size() && IsMarkAt(t_, i, '('); ++row) {
      if (i == open) return row;
      i = ClosingToken(t_, i);
      if (!IsMarkAt(t_, i, ',')) break;
      ++i;
    }
    return std::nullopt;
  }

  // An UPDATE makes its rows in its SET alone.
  std::optional<std::string> UpdateRefusal(size_t top) const {
    std::string clause;
    for (size_t i = 0; i < top; ++i) {
      if (IsMarkAt(t_, i, '(')) i = ClosingToken(t_, i) - 1;
      else if (IsWordToken(t_[i], {"SET", "WHERE", "FROM"})) clause = FoldName(t_[i].text);
    }
    if (clause == "SET") return std::nullopt;
    return ClausePlace(clause.empty() ? "UPDATE" : clause);
  }

  const TStatementReading& reading_;
  const std::vector<Token>& t_;
};

}  // namespace

std::optional<std::pair<std::string, std::string>> SequenceCallAt(const std::vector<Token>& tokens, size_t at) {
  if (!IsCall(tokens, at)) return std::nullopt;
  return std::pair(LiteralValue(tokens[at + kSchemaAt]), LiteralValue(tokens[at + kSequenceAt]));
}

void PlaceSequenceDraws(const TStatementReading& reading, const std::string& home, std::vector<TSplice>& splices) {
  const std::vector<Token>& t = reading.tokens;
  const TDrawPlaces places(reading);
  size_t calls = 0;
  for (size_t at = 0; at < t.size(); ++at) {
    if (!IsCall(t, at)) continue;
    const TDrawPlace place = places.PlaceOf(at);
    if (place.refusal)
      throw platform::SqlError(StandinMessage(kNoDrawHere + *place.refusal + kNoDrawHereEnd + Reference(t, at)));
    const Token& schema = t[at + kSchemaAt];
    if (LiteralValue(schema).empty()) splices.push_back({schema.begin, schema.end, TextLiteral(home)});
    if (place.kept) continue;
    const size_t end = t[at + kSequenceAt].end;
    splices.push_back({end, end, ", " + std::to_string(place.row) + ", " + std::to_string(calls++)});
  }
}

}  // namespace symfoware
