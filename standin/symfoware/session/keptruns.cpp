#include "standin/symfoware/session/keptruns.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>
#include <functional>
#include <utility>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/catalogue/ddlorder.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/reading.h"

namespace symfoware {

namespace {

// More shapes than a script repeats; past it the kept ones start over.
constexpr size_t kKeptRunShapes = 256;
// A statement with more values than this is one of a kind: not kept.
constexpr size_t kMostKeptHoles = 1000;
// An integer of this many digits at most is a double's; a string is read
// as an exact number where arithmetic reads it when it writes one of more
// digits (exactexpr.h). A longer integer, and a number of any other form,
// is a hole while no pass writes it otherwise (decimal.h's LosesDigits);
// one that loses digits is a hole whose writing the decision is learnt.
constexpr size_t kPlainDigits = kDoubleDigits;
// The function a sequence's next value is taken through.
constexpr char kSequenceValueFunction[] = "NEXTVAL";
// The stand-in values: integers of the longest plain width, decimals of
// one width, strings no statement writes and exact numbers' strings of
// one width, each told apart by its hole's number.
constexpr long long kStandInInteger = 731946285000000;
constexpr long long kStandInLongInteger = 864213579000000000;
constexpr char kStandInWhole[] = "7319";
constexpr long long kStandInFraction = 460000;
constexpr char kStandInText[] = "~7319";
constexpr char kStandInExact[] = "73194628500000000";
// The exponent of a stand-in written with one.
constexpr char kStandInExponent[] = "1";
// A wide number's stand-in: zeros before its digits, its hole's number
// in digits up to kWideTellBase, then kWideFiller, and after its point
// more digits than any scale: each way of writing it, and each scale it
// is rounded to, gives another text. No digit of it carries when rounded.
constexpr char kWideLeadingZeros[] = "00";
constexpr size_t kWideTellBase = 7;
constexpr char kWideFiller = '8';
constexpr size_t kWideFraction = kMostDecimalDigits + 2;
// The digits a wide stand-in is made of, from the first: its tells' and
// the filler.
constexpr char kFirstStandInDigit = '1';
constexpr int kStandInDigits = kWideFiller - kFirstStandInDigit + 1;
static_assert(kWideTellBase < static_cast<size_t>(kStandInDigits));
// Between a number's form and its place in a shape's key.
constexpr char kFormEnd = '@';
// The words before a string literal that make it a typed or national one;
// the rewrite drops them, leaving the literal (N glued to it).
constexpr std::array<const char*, 3> kTypedLiteralWords = {"DATE", "TIME", "TIMESTAMP"};

// The kinds of holes. Statements of one shape have a value of one kind in
// each hole: a pass may read a string and a number apart, or an exact
// number's string apart from another string.
enum THoleKind : char {
  kIntegerHole = 'i',
  kLongIntegerHole = 'l',  // of more digits than a double's, exact in 64 bits
  kDecimalHole = 'd',      // of any other form: a point, an exponent or both
  kWideHole = 'w',         // of more digits than a double holds
  kStringHole = 's',
  kExactTextHole = 'x',
};

struct THole {
  THoleKind kind;
  size_t tokens;  // how many of the statement's tokens it is
};

std::string_view TokenText(const std::string& sql, const TTokenPlace& token) {
  return std::string_view(sql.data() + token.begin, token.end - token.begin);
}

// A string literal's kind: one writing a number of more digits than a
// double holds is an exact number's.
THoleKind StringKind(std::string_view literal) {
  const auto digits = static_cast<size_t>(std::count_if(literal.begin(), literal.end(), [](char c) {
    return c >= '0' && c <= '9';
  }));
  if (digits <= kPlainDigits) return kStringHole;
  const std::optional<TDecimal> number = ParseDecimal(literal.substr(1, literal.size() - 2));
  return number && number->Whole.size() + number->Fraction.size() > kPlainDigits ? kExactTextHole : kStringHole;
}

// A number as SQLite reads one at token `i`, in whole: neither glued to a
// name or a point (1e5x, 1.2.3) nor losing digits.
std::optional<THole> NumberHole(const std::string& sql, const std::vector<TTokenPlace>& t, size_t i) {
  const size_t begin = t[i].begin;
  const size_t end = NumberLiteralEnd(sql, begin);
  const std::string_view literal(sql.data() + begin, end - begin);
  if (literal.find_first_of("0123456789") == std::string_view::npos) return std::nullopt;
  if (end < sql.size() && (platform::IsSqlNameChar(sql[end]) || sql[end] == '.')) return std::nullopt;
  size_t last = i;
  while (last + 1 < t.size() && t[last + 1].begin < end) ++last;
  if (t[last].end != end) return std::nullopt;
  const size_t tokens = last - i + 1;
  if (LosesDigits(literal)) return THole{kWideHole, tokens};
  if (literal.find_first_of(".eE") != std::string_view::npos) return THole{kDecimalHole, tokens};
  return THole{literal.size() <= kPlainDigits ? kIntegerHole : kLongIntegerHole, tokens};
}

// Whether the statement's first word starts a definition or a grant: no
// row statement starts so, and none is ever kept.
bool DefinesOrGrants(const std::string& sql, const TTokenPlace& first) {
  return first.kind == Token::Word && StartsCatalogueDdl(TokenText(sql, first));
}

// A literal whose value no pass decides by: after a mark (an operator, a
// comma, a parenthesis), not after a word that reads it (LIKE '...'); a
// string also after the words of a typed or national literal that stand
// after a mark. A number of any form (NumberHole) or a string; a NULL is
// part of the shape: a pass types a function of it by its other values
// (COALESCE(HM, NULL) is an interval), of a stand-in by that stand-in.
std::optional<THole> HoleAt(const std::string& sql, const std::vector<TTokenPlace>& t, size_t i) {
  const TTokenPlace& token = t[i];
  if (i == 0) return std::nullopt;
  const std::string_view text = TokenText(sql, token);
  if (token.kind != Token::Word && text != ".") return std::nullopt;
  const auto afterMarkAt = [&](size_t at) { return at > 0 && t[at - 1].kind == Token::Punct && sql[t[at - 1].begin] != '.'; };
  const TTokenPlace& before = t[i - 1];
  const bool afterMark = afterMarkAt(i);
  if (text[0] == '\'') {
    const std::string_view word = TokenText(sql, before);
    // The typed word itself after a mark, as a plain literal stands.
    const bool typed = before.kind == Token::Word && afterMarkAt(i - 1) &&
                       ((before.end == token.begin && platform::SameSqlWord(word, "N")) ||
                        std::any_of(kTypedLiteralWords.begin(), kTypedLiteralWords.end(),
                                    [&](const char* typedWord) { return platform::SameSqlWord(word, typedWord); }));
    if (!afterMark && !typed) return std::nullopt;
    return THole{StringKind(text), 1};
  }
  if (!afterMark) return std::nullopt;
  if (platform::SameSqlWord(text, "NULL")) return std::nullopt;
  return NumberHole(sql, t, i);
}

// A number's form: each run of digits one 9, its point, exponent letter
// and signs as written ("9.9E-9").
void AppendForm(std::string& to, std::string_view number) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t at = 0; at < number.size(); ++at)
    if (!digit(number[at]) || at == 0 || !digit(number[at - 1])) to += digit(number[at]) ? '9' : number[at];
}

// The digits telling the `k`th wide stand-in apart.
std::string WideTell(size_t k) {
  std::string tell;
  do {
    tell.insert(tell.begin(), static_cast<char>('1' + k % kWideTellBase));
    k /= kWideTellBase;
  } while (k > 0);
  return tell;
}

// A wide number's stand-in, of the form of `literal` and as many digits
// before its point (kWideLeadingZeros).
std::string WideStandIn(std::string_view literal, size_t k) {
  const size_t exponent = literal.find_first_of("eE");
  const std::string_view mantissa = literal.substr(0, exponent);
  const size_t point = mantissa.find('.');
  const std::string_view whole = mantissa.substr(0, point);
  const size_t digits = whole.size() - std::min(whole.size(), whole.find_first_not_of('0'));
  std::string tell = WideTell(k);
  std::string standIn;
  if (point != 0) {
    tell.resize(std::max(tell.size(), digits), kWideFiller);
    standIn = kWideLeadingZeros + tell;
    tell.clear();
  }
  if (point != std::string_view::npos) {
    standIn += '.';
    if (point + 1 < mantissa.size()) {
      tell.resize(std::max(tell.size(), kWideFraction), kWideFiller);
      standIn += tell;
    }
  }
  if (exponent == std::string_view::npos) return standIn;
  standIn += literal[exponent];
  const char sign = exponent + 1 < literal.size() ? literal[exponent + 1] : ' ';
  if (sign == '+' || sign == '-') standIn += sign;
  return standIn + kStandInExponent;
}

// The form of a text the decision writes for a wide number: a string's
// one, or the number's (AppendForm).
std::string WrittenForm(std::string_view written) {
  if (written.front() == '\'') return "'";
  std::string form;
  AppendForm(form, written);
  return form;
}

// A wide number rounded to `scale` from its exact digits, as an INSERT's
// or UPDATE's column of that scale is written (rowkeyfit.h): plain, or
// as text when still wide.
std::string RoundedText(TDecimal number, bool minus, size_t scale) {
  number.Negative = minus;
  return RoundedWideLiteral(std::move(number), static_cast<long long>(scale));
}

// The stand-in of the `k`th hole, of its kind; a number's of the form of
// `literal`, told apart by its digits after the point, or before it when
// it has none after.
std::string StandIn(THoleKind kind, std::string_view literal, size_t k) {
  switch (kind) {
    case kWideHole:
      return WideStandIn(literal, k);
    case kStringHole:
      return "'" + std::string(kStandInText) + std::to_string(k) + "'";
    case kExactTextHole:
      return "'" + std::string(kStandInExact) + std::to_string(kStandInFraction + k) + "'";
    case kLongIntegerHole:
      return std::to_string(kStandInLongInteger + static_cast<long long>(k));
    case kDecimalHole: {
      const std::string told = std::to_string(kStandInFraction + k);
      const size_t exponent = literal.find_first_of("eE");
      const std::string_view mantissa = literal.substr(0, exponent);
      const size_t point = mantissa.find('.');
      const bool fraction = point != std::string_view::npos && point + 1 < mantissa.size();
      std::string standIn = point != 0 ? std::string(kStandInWhole) + (fraction ? "" : told) : "";
      if (point != std::string_view::npos) standIn += '.';
      if (fraction) standIn += told;
      if (exponent == std::string_view::npos) return standIn;
      standIn += literal[exponent];
      const char sign = exponent + 1 < literal.size() ? literal[exponent + 1] : ' ';
      if (sign == '+' || sign == '-') standIn += sign;
      return standIn + kStandInExponent;
    }
    case kIntegerHole:
      break;
  }
  return std::to_string(kStandInInteger + static_cast<long long>(k));
}

// Where the piece of a hole's literal at `at` ends: a number is cut as the
// statement's words and marks are ("1.5E-3" is "1", ".", "5E", "-", "3");
// a string is one piece.
size_t PieceEnd(std::string_view literal, size_t at) {
  constexpr std::string_view kMarks = ".+-";
  if (literal[0] == '\'') return literal.size();
  if (kMarks.find(literal[at]) != std::string_view::npos) return at + 1;
  const size_t mark = literal.find_first_of(kMarks, at);
  return mark == std::string_view::npos ? literal.size() : mark;
}

// Whether two statements, holes at `holesA` and `holesB`, are written
// alike but for their holes.
bool SameOutsideHoles(std::string_view a, const std::vector<std::pair<size_t, size_t>>& holesA, std::string_view b,
                      const std::vector<std::pair<size_t, size_t>>& holesB) {
  if (holesA.size() != holesB.size()) return false;
  size_t fromA = 0, fromB = 0;
  for (size_t k = 0; k < holesA.size(); ++k) {
    if (a.substr(fromA, holesA[k].first - fromA) != b.substr(fromB, holesB[k].first - fromB)) return false;
    fromA = holesA[k].second;
    fromB = holesB[k].second;
  }
  return a.substr(fromA) == b.substr(fromB);
}

bool IsBlankByte(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// A shape's key written from `sql`, a token at most and the gap before it
// at a time (Append): a gap of blanks alone, whatever they are, is one
// blank, so a statement laid out otherwise is of the same shape (no pass
// reads blanks); a gap with a comment is kept as written. What stands in
// the key as written (each gap before it empty or one space) is copied as
// one run of the statement when the run ends: most of a statement is its
// words with one space between them.
class TKeyText {
 public:
  TKeyText(std::string& key, const std::string& sql) : key_(key), sql_(sql) {}
  // The key's size, the run not yet copied with it.
  size_t size() const { return key_.size() + (to_ - from_); }
  void Append(size_t from, size_t to) {
    size_t gapEnd = from;
    while (gapEnd < to && IsBlankByte(sql_[gapEnd])) ++gapEnd;
    if (from != to_ || gapEnd > from + 1 || (gapEnd > from && sql_[from] != ' ')) {
      Flush();
      if (gapEnd > from) key_ += ' ';
      from_ = gapEnd;
    }
    to_ = to;
  }
  void Flush() {
    key_.append(sql_, from_, to_ - from_);
    from_ = to_;
  }

 private:
  std::string& key_;
  const std::string& sql_;
  size_t from_ = 0, to_ = 0;  // the run of the statement the key goes on with
};

void AppendNumber(std::string& to, size_t number) {
  std::array<char, std::numeric_limits<size_t>::digits10 + 1> digits;
  to.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr);
}

bool SameTokens(const std::vector<Token>& a, const std::vector<Token>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Token& x, const Token& y) {
    return x.kind == y.kind && x.text == y.text && x.begin == y.begin && x.end == y.end;
  });
}

bool SameRun(const TStatementRun& a, const TStatementRun& b) {
  return a.text == b.text && a.kind == b.kind && a.start == b.start && SameTokens(a.tokens, b.tokens);
}

// Whether a stand-in (or a literal) is a number of another form than an
// integer's: with a point or an exponent.
bool IsDecimalStandIn(std::string_view standIn) {
  return standIn[0] != '\'' && standIn.find_first_of(".eE") != std::string_view::npos;
}

// Whether `written` stands in `t` from its `j`th token on: a number of
// another form than an integer is its pieces, glued.
bool WrittenAt(const std::vector<Token>& t, size_t j, std::string_view written) {
  for (size_t at = 0, end = 0; at < written.size(); at = end, ++j) {
    end = PieceEnd(written, at);
    if (j >= t.size() || t[j].text != written.substr(at, end - at) || (at > 0 && t[j].begin != t[j - 1].end))
      return false;
  }
  return true;
}

// How many items two sequences have alike (`same`) from their start and
// from their end.
template <class TSequence, class TSame = std::equal_to<>>
std::pair<size_t, size_t> CommonEnds(const TSequence& a, const TSequence& b, TSame same = {}) {
  const auto head = std::mismatch(a.begin(), a.end(), b.begin(), b.end(), same).first - a.begin();
  const auto tail = std::mismatch(a.rbegin(), a.rend(), b.rbegin(), b.rend(), same).first - a.rbegin();
  return {static_cast<size_t>(head), static_cast<size_t>(tail)};
}

// The one place where a sequence of `size` items holds `width` items of a
// value, and another of `otherSize`, alike with it at `ends` (CommonEnds),
// holds `otherWidth` of another value in their place, all else alike:
// where `holds` says both are at a place. None when no place or more than
// one is.
std::optional<size_t> PlaceApart(size_t size, size_t otherSize, size_t width, size_t otherWidth,
                                 std::pair<size_t, size_t> ends, const std::function<bool(size_t)>& holds) {
  if (size < width || otherSize < otherWidth || size - width != otherSize - otherWidth) return std::nullopt;
  // Alike before the place and after the value.
  const size_t rest = size - width;
  std::optional<size_t> found;
  for (size_t at = rest - std::min(rest, ends.second); at <= std::min(ends.first, rest); ++at) {
    if (!holds(at)) continue;
    if (found) return std::nullopt;
    found = at;
  }
  return found;
}

// A wide number's stand-in (WideStandIn) with each digit but the zeros
// before them moved half the stand-ins' digits on: one of its form rounded
// to another text at every scale, as each of its digits rounds the other
// way.
std::string OtherWideStandIn(std::string standIn) {
  const size_t exponent = std::min(standIn.find_first_of("eE"), standIn.size());
  for (size_t at = standIn.find_first_not_of('0'); at < exponent; ++at)
    if (standIn[at] != '.')
      standIn[at] = static_cast<char>(kFirstStandInDigit +
                                      (standIn[at] - kFirstStandInDigit + kStandInDigits / 2) % kStandInDigits);
  return standIn;
}

// Sessions run on threads of their own.
std::atomic<unsigned long long> countedStatements{0}, countedKept{0}, countedPrepared{0};

}  // namespace

TKeptRunCounts KeptRunCounts() {
  return {countedStatements.load(), countedKept.load(), countedPrepared.load(), RowsRefusedBeforeWrite()};
}

void CountPreparedRun() { countedPrepared.fetch_add(1, std::memory_order_relaxed); }

void TKeptRuns::Run(const std::string& sql, const TDecide& decide, TStatementRun& run) {
  last_ = nullptr;
  lastRebuilt_.clear();
  countedStatements.fetch_add(1, std::memory_order_relaxed);
  std::vector<TTokenPlace> tokens;
  try {
    tokens = TokenPlaces(sql);
  } catch (const platform::SqlError&) {
    run = decide(sql, nullptr);  // an open quote: refused there
    return;
  }
  // A definition, a grant and an empty text are never kept: decided as
  // they are, with no shape made or remembered for them.
  if (tokens.empty() || DefinesOrGrants(sql, tokens.front())) {
    run = decide(sql, &tokens);
    return;
  }
  TShape& shape = shape_;
  shape.prefix = std::string_view(sql).substr(0, tokens.front().begin);
  shape.key.assign(shape.prefix.empty() ? "W" : "C");
  shape.holesAt.clear();
  shape.holes.clear();
  shape.kinds.clear();
  shape.gapAt.resize(tokens.size() + 1);
  shape.textAt.resize(tokens.size() + 1);
  shape.described.clear();
  shape.holeTokens.clear();
  size_t at = tokens.front().begin;
  TKeyText key(shape.key, sql);
  for (size_t i = 0; i < tokens.size(); ++i) {
    shape.gapAt[i] = key.size();
    const std::optional<THole> hole = HoleAt(sql, tokens, i);
    if (!hole) {
      key.Append(at, tokens[i].end);
      shape.textAt[i] = key.size() - (tokens[i].end - tokens[i].begin);
      at = tokens[i].end;
      continue;
    }
    const size_t end = tokens[i + hole->tokens - 1].end;
    key.Append(at, tokens[i].begin);
    const size_t described = shape.holesAt.size();
    shape.holesAt += ' ';
    shape.holesAt += hole->kind;
    if (hole->kind == kDecimalHole || hole->kind == kWideHole) {
      AppendForm(shape.holesAt, std::string_view(sql).substr(tokens[i].begin, end - tokens[i].begin));
      shape.holesAt += kFormEnd;
    }
    shape.described.emplace_back(described, shape.holesAt.size());
    shape.holeTokens.push_back(i);
    AppendNumber(shape.holesAt, key.size());
    shape.holes.emplace_back(tokens[i].begin, end);
    shape.kinds.push_back(hole->kind);
    at = end;
    for (size_t piece = i; piece < i + hole->tokens; ++piece) {
      shape.gapAt[piece + 1] = shape.textAt[piece] = key.size();
    }
    i += hole->tokens - 1;
  }
  if (shape.holes.size() > kMostKeptHoles) {
    run = decide(sql, &tokens);
    return;
  }
  shape.gapAt.back() = key.size();
  key.Append(at, sql.size());
  key.Flush();
  shape.textAt.back() = shape.key.size();
  shape.key += '\0';
  shape.key += shape.holesAt;

  TKept* found = nullptr;
  if (const auto hit = kept_.find(shape.key); hit != kept_.end()) found = &hit->second;
  // An INSERT of columns named in another order than a statement's kept
  // before: that decision, its columns and values moved, once one of
  // another order was seen to be served so; until then the first of them,
  // learnt from when another order comes.
  TOrdered* ordered = nullptr;
  bool moved = false;
  if (!found && ColumnSetOf(sql, tokens)) {
    if (ordered_.size() >= kKeptRunShapes) ordered_.clear();
    ordered = &ordered_[set_.key];
    if (ordered->dead || (ordered->kept && !Moved(*ordered, set_))) {
      ordered->dead = true;
      ordered = nullptr;
    } else if (ordered->kept) {
      found = &ordered->moved;
      moved = true;
    } else if (ordered->first) {
      if (kept_.size() >= kKeptRunShapes) kept_.clear();
      found = &kept_[shape.key];
      found->first = std::move(ordered->first);
      ordered->first.reset();
    }
  }
  if (!found) {
    // Seen once: decided as it is. A row statement's shape is learnt when
    // it comes again, from this statement's run and the stand-ins'.
    run = decide(sql, &tokens);
    if (kept_.size() >= kKeptRunShapes) kept_.clear();
    TKept& kept = kept_[shape.key];
    if (IsRowKind(run.kind)) kept.first = TKept::TFirst{sql, shape.prefix.size(), shape.holes};
    if (ordered && run.kind == TStatementKind::Insert) ordered->first = kept.first;
    last_ = &kept;
    return;
  }
  TKept& kept = *found;
  last_ = &kept;
  if (kept.first) {
    std::optional<TKept::TFirst> first = std::move(kept.first);
    kept.first.reset();
    for (size_t k = 0; k < shape.holes.size(); ++k) {
      const std::string_view literal(sql.data() + shape.holes[k].first, shape.holes[k].second - shape.holes[k].first);
      kept.standIns.push_back(StandIn(static_cast<THoleKind>(shape.kinds[k]), literal, k));
    }
    // The statement with the stand-ins in its holes, the `changed`th's
    // `standIn` in its place; decided.
    const std::vector<std::string> standIns = kept.standIns;
    const auto probe = [&](size_t changed, std::string_view standIn) {
      std::string probeSql(shape.prefix);
      size_t from = tokens.front().begin;
      for (size_t k = 0; k < shape.holes.size(); ++k) {
        probeSql.append(sql, from, shape.holes[k].first - from);
        probeSql += k == changed ? standIn : standIns[k];
        from = shape.holes[k].second;
      }
      probeSql.append(sql, from, std::string::npos);
      return decide(probeSql, nullptr);
    };
    try {
      kept.reusable = Learn(kept, probe(shape.holes.size(), {}), shape.prefix, shape.kinds, probe);
      if (kept.reusable) {
        // The first statement's run, rebuilt, is the run it was given; or
        // this one's, where the first's wide number was written in another
        // form than the stand-in's or the first was laid out otherwise
        // (the kept run keeps this one's blanks).
        TShape firstShape;
        firstShape.prefix = std::string_view(first->sql).substr(0, first->prefix);
        firstShape.holes = std::move(first->holes);
        std::vector<std::pair<size_t, size_t>> holesAt;
        TStatementRun rebuilt;
        if (SameOutsideHoles(first->sql, firstShape.holes, sql, shape.holes) &&
            WideTexts(kept, first->sql, firstShape.holes, wideTexts_)) {
          Rebuild(kept, first->sql, firstShape, wideTexts_, rebuilt, holesAt);
          kept.reusable = SameRun(rebuilt, decide(first->sql, nullptr));
        } else if (WideTexts(kept, sql, shape.holes, wideTexts_)) {
          Rebuild(kept, sql, shape, wideTexts_, rebuilt, holesAt);
          kept.reusable = SameRun(rebuilt, decide(sql, &tokens));
        } else {
          kept.reusable = false;
        }
      }
    } catch (const platform::SqlError&) {
      kept.reusable = false;  // refused with other values: decided each time
    }
    // The decision of one column order, for the others.
    if (ordered) {
      std::optional<TRowLists> lists;
      if (kept.reusable && kept.run.tokensOfText)
        lists = RowListsOf(
            kept.run.tokens.size(), [&](size_t i) { return kept.run.tokens[i].kind; },
            [&](size_t i) { return std::string_view(kept.run.tokens[i].text); });
      if (lists && lists->columns.size() == set_.order.size()) {
        ordered->kept = kept;
        ordered->order = set_.order;
        ordered->lists = *std::move(lists);
        ordered->holePlaces = set_.holePlaces;
        std::vector<size_t>& byPlace = ordered->byPlace;
        byPlace.resize(ordered->holePlaces.size());
        std::iota(byPlace.begin(), byPlace.end(), size_t{0});
        std::sort(byPlace.begin(), byPlace.end(),
                  [&](size_t a, size_t b) { return ordered->holePlaces[a] < ordered->holePlaces[b]; });
        ordered->insert = MovableInsert(kept, set_.order);
      } else {
        ordered->dead = true;
      }
    }
  }
  if (!kept.reusable || !WideTexts(kept, sql, shape.holes, wideTexts_)) {
    run = decide(sql, &tokens);
    return;
  }
  const bool placesAlone = moved && !ordered->scratch.textOf.empty();
  Rebuild(kept, sql, shape, wideTexts_, run, lastHoles_, placesAlone ? &ordered->kept->run.tokens : nullptr,
          placesAlone ? &ordered->scratch.textOf : nullptr);
  // The first statement served by another order's decision is decided
  // too: the order is kept for the others when both runs are one.
  if (moved && !ordered->verified) {
    TStatementRun decided = decide(sql, &tokens);
    const auto sameAssigned = [](const TAssignedLiteral& a, const TAssignedLiteral& b) {
      return a.token == b.token && a.last == b.last && a.number == b.number && a.negative == b.negative &&
             a.code == b.code && a.length == b.length && a.precision == b.precision && a.scale == b.scale &&
             a.qualifier == b.qualifier && a.named == b.named;
    };
    const TAssignedLiterals none;
    const TAssignedLiterals& assigned = run.assigned ? *run.assigned : none;
    const TAssignedLiterals& decidedAssigned = decided.assigned ? *decided.assigned : none;
    if (!SameRun(run, decided) || run.tokensOfText != decided.tokensOfText ||
        !std::equal(assigned.begin(), assigned.end(), decidedAssigned.begin(), decidedAssigned.end(), sameAssigned)) {
      ordered->dead = true;
      kept.reusable = false;
      run = std::move(decided);
      lastRebuilt_.clear();
      return;
    }
    ordered->verified = true;
  }
  lastRebuilt_.assign(run.text);
  countedKept.fetch_add(1, std::memory_order_relaxed);
}

// Finds each stand-in once in the probe's text and as one of its tokens;
// the text must start with the blanks and comments it was given. A wide
// number's is found as the decision wrote it; one written too short to be
// found once (a digit, as a number of no digit before its point is
// rounded to an integer), where the decision of another stand-in in its
// hole (`probeWith`) differs.
bool TKeptRuns::Learn(TKept& kept, const TStatementRun& probe, std::string_view prefix, std::string_view kinds,
                      const TProbe& probeWith) {
  if (probe.text.compare(0, prefix.size(), prefix) != 0 || probe.start < prefix.size()) return false;
  const std::vector<Token>& t = probe.tokens;
  // Where `written` is, once in the text and as tokens: its place there
  // and its first token's.
  const auto place = [&](std::string_view written) -> std::optional<std::pair<size_t, size_t>> {
    const size_t at = probe.text.find(written);
    if (at == std::string::npos || probe.text.find(written, at + 1) != std::string::npos) return std::nullopt;
    size_t found = t.size();
    for (size_t j = 0; j < t.size(); ++j) {
      if (!WrittenAt(t, j, written)) continue;
      if (found != t.size()) return std::nullopt;
      found = j;
    }
    if (found == t.size()) return std::nullopt;
    return std::pair(at, found);
  };
  // The decision with another stand-in in the hole looked for, and the
  // one place of `written` in the text and the tokens where that decision
  // has `apart` and is alike elsewhere.
  std::optional<TStatementRun> other;
  const auto placeApart = [&](std::string_view written,
                               std::string_view apart) -> std::optional<std::pair<size_t, size_t>> {
    const std::optional<size_t> at =
        PlaceApart(probe.text.size(), other->text.size(), written.size(), apart.size(),
                   CommonEnds(probe.text, other->text), [&](size_t at) {
                     return probe.text.compare(at, written.size(), written) == 0 &&
                            other->text.compare(at, apart.size(), apart) == 0;
                   });
    const auto pieces = [](std::string_view text) {
      size_t count = 0;
      for (size_t at = 0; at < text.size(); at = PieceEnd(text, at)) ++count;
      return count;
    };
    const auto sameToken = [](const Token& x, const Token& y) { return x.kind == y.kind && x.text == y.text; };
    const std::optional<size_t> token =
        PlaceApart(t.size(), other->tokens.size(), pieces(written), pieces(apart),
                   CommonEnds(t, other->tokens, sameToken),
                   [&](size_t j) { return WrittenAt(t, j, written) && WrittenAt(other->tokens, j, apart); });
    if (!at || !token) return std::nullopt;
    return std::pair(*at, *token);
  };
  // The rewrite writes a number's exponent letter as it writes words.
  const auto upper = [](std::string text) {
    std::replace(text.begin(), text.end(), 'e', 'E');
    return text;
  };
  kept.wide.resize(kept.standIns.size());
  kept.folded.resize(kept.standIns.size());
  for (size_t k = 0; k < kept.standIns.size(); ++k) {
    std::string& standIn = kept.standIns[k];
    TKept::TWide& wide = kept.wide[k];
    std::optional<std::pair<size_t, size_t>> placed;
    // Each way it may be written, and whether it was; found apart from
    // how the other decision wrote the other stand-in, when given.
    const auto tryWritten = [&](std::string written, bool folded, TKept::TWide how,
                                const std::string* apart = nullptr) {
      if (placed || !(placed = apart ? placeApart(written, *apart) : place(written))) return;
      // A plain number's minus is the shape's, one rounded to zero's too.
      if (how.how == TKept::TWide::kRounded && how.minus && written.front() == '-') {
        written.erase(0, 1);
        ++placed->first;
        ++placed->second;
      }
      standIn = std::move(written);
      kept.folded[k] = folded;
      wide = std::move(how);
    };
    tryWritten(standIn, false, {});
    if (standIn.find('e') != std::string::npos) tryWritten(upper(standIn), true, {});
    if (kinds[k] == kWideHole && !placed) {
      const std::string asWritten = standIn;
      for (const bool minus : {true, false})
        for (const bool folded : {false, true})
          tryWritten(TextLiteral((minus ? "-" : "") + (folded ? upper(asWritten) : asWritten)), folded,
                     {TKept::TWide::kExactText, minus, 0, false, {}});
      const std::optional<TDecimal> number = ParseDecimal(asWritten);
      // Rounded to each scale; with another stand-in's decision beside,
      // that stand-in rounded alike.
      const auto tryRounded = [&](const std::optional<TDecimal>& apart) {
        for (const bool minus : {true, false})
          for (size_t scale = 0; number && scale <= static_cast<size_t>(kMostDecimalDigits); ++scale) {
            std::string written = RoundedText(*number, minus, scale);
            std::string form = WrittenForm(written);
            const std::string apartWritten = apart ? RoundedText(*apart, minus, scale) : std::string();
            tryWritten(std::move(written), false,
                       {TKept::TWide::kRounded, minus, scale, scale >= number->Fraction.size(), std::move(form)},
                       apart ? &apartWritten : nullptr);
          }
      };
      tryRounded(std::nullopt);
      if (!placed && number) {
        const std::string apart = OtherWideStandIn(asWritten);
        other = probeWith(k, apart);
        tryRounded(ParseDecimal(apart));
      }
      kept.wides = kept.wides || wide.how != TKept::TWide::kAsWritten;
    }
    if (!placed) return false;
    kept.holeAt.push_back(placed->first);
    kept.holeTokens.push_back(placed->second);
  }
  kept.run = probe;
  kept.prefix = prefix.size();
  // The holes in the order of the text and of the tokens, for each rebuild.
  for (std::vector<size_t>* order : {&kept.byText, &kept.byToken}) {
    order->resize(kept.holeAt.size());
    std::iota(order->begin(), order->end(), size_t{0});
  }
  std::sort(kept.byText.begin(), kept.byText.end(), [&](size_t a, size_t b) { return kept.holeAt[a] < kept.holeAt[b]; });
  std::sort(kept.byToken.begin(), kept.byToken.end(),
            [&](size_t a, size_t b) { return kept.holeTokens[a] < kept.holeTokens[b]; });
  return true;
}

bool TKeptRuns::WideTexts(const TKept& kept, const std::string& sql,
                          const std::vector<std::pair<size_t, size_t>>& holes, std::vector<std::string>& texts) {
  if (!kept.wides) return true;
  texts.resize(holes.size());
  for (size_t k = 0; k < holes.size(); ++k) {
    const TKept::TWide& wide = kept.wide[k];
    const std::string_view literal = std::string_view(sql).substr(holes[k].first, holes[k].second - holes[k].first);
    if (wide.how == TKept::TWide::kExactText) {
      texts[k] = TextLiteral((wide.minus ? "-" : "") + std::string(literal));
      continue;
    }
    if (wide.how != TKept::TWide::kRounded) continue;
    const std::optional<TDecimal> number = ParseDecimal(literal);
    // A stand-in rounded to no digit it had says the scale is at least
    // this: a number of more digits after its point is decided in full.
    if (!number || (wide.bounded && number->Fraction.size() > wide.scale)) return false;
    texts[k] = RoundedText(*number, wide.minus, wide.scale);
    if (WrittenForm(texts[k]) != wide.form) return false;
    if (wide.minus && texts[k].front() == '-') texts[k].erase(0, 1);
  }
  return true;
}

// The kept run with this statement's comments before its first word and
// its values in place of the stand-ins: the text, and the tokens moved by
// the widths that changed before them. Made in `run`'s room: a script's
// statements are rebuilt one after another into the same.
void TKeptRuns::Rebuild(const TKept& kept, const std::string& sql, const TShape& shape,
                        const std::vector<std::string>& wideTexts, TStatementRun& run,
                        std::vector<std::pair<size_t, size_t>>& holesAt, const std::vector<Token>* textsOf,
                        const std::vector<size_t>* textOf) {
  const TStatementRun& from = kept.run;
  const auto literal = [&](size_t k) {
    if (kept.wide[k].how != TKept::TWide::kAsWritten) return std::string_view(wideTexts[k]);
    return std::string_view(sql).substr(shape.holes[k].first, shape.holes[k].second - shape.holes[k].first);
  };
  run.text.assign(shape.prefix);
  run.kind = from.kind;
  run.tokensOfText = from.tokensOfText;
  run.assigned = from.assigned;
  run.start = from.start - kept.prefix + shape.prefix.size();
  run.text.reserve(from.text.size() + sql.size());
  size_t copied = kept.prefix;
  holesAt.resize(kept.byText.size());
  for (const size_t k : kept.byText) {
    run.text.append(from.text, copied, kept.holeAt[k] - copied);
    holesAt[k] = {run.text.size(), run.text.size() + literal(k).size()};
    run.text += literal(k);
    if (kept.folded[k]) std::replace(run.text.begin() + static_cast<std::ptrdiff_t>(holesAt[k].first), run.text.end(), 'e', 'E');
    copied = kept.holeAt[k] + kept.standIns[k].size();
  }
  run.text.append(from.text, copied, std::string::npos);
  // The tokens: the kept run's, moved by the prefix's change and then by
  // each hole's before them.
  const std::vector<size_t>& byToken = kept.byToken;
  long long moved = static_cast<long long>(shape.prefix.size()) - static_cast<long long>(kept.prefix);
  size_t passed = 0;
  run.tokens.resize(from.tokens.size());
  for (size_t i = 0; i < run.tokens.size(); ++i) {
    for (; passed < byToken.size() && kept.holeTokens[byToken[passed]] < i; ++passed)
      moved += static_cast<long long>(literal(byToken[passed]).size()) -
               static_cast<long long>(kept.standIns[byToken[passed]].size());
    const Token& keptToken = from.tokens[i];
    Token& token = run.tokens[i];
    token.kind = keptToken.kind;
    // The same shape's last statement left most of them there already.
    const bool hole = passed < byToken.size() && kept.holeTokens[byToken[passed]] == i;
    const std::string& keptText = textsOf ? (*textsOf)[(*textOf)[i]].text : keptToken.text;
    if (!hole && token.text != keptText) token.text = keptText;
    token.begin = static_cast<size_t>(static_cast<long long>(keptToken.begin) + moved);
    token.end = static_cast<size_t>(static_cast<long long>(keptToken.end) + moved);
  }
  for (size_t k = 0; k < kept.holeTokens.size(); ++k) {
    Token* token = &run.tokens[kept.holeTokens[k]];
    const std::string_view written = literal(k);
    // A number's pieces one after another.
    const size_t begin = token->begin;
    for (size_t at = 0, end = 0; at < written.size(); at = end, ++token) {
      end = PieceEnd(written, at);
      token->text = written.substr(at, end - at);
      if (kept.folded[k]) std::replace(token->text.begin(), token->text.end(), 'e', 'E');
      token->begin = begin + at;
      token->end = begin + end;
    }
  }
}

std::vector<std::string> TKeptRuns::Indexes(const std::function<std::vector<std::string>()>& read) {
  if (!last_ || !last_->reusable) return read();
  if (!last_->indexes) last_->indexes = read();
  return *last_->indexes;
}

// The stand-ins' run read as an INSERT of plain rows: each stand-in must
// be one of its values, in whole, for a statement's literals to be read
// in their place (a literal the shape keeps as written is not).
std::optional<TKeptRuns::TKept::TInsert> TKeptRuns::InsertOf(const TKept& kept) {
  std::optional<TInsertShape> shape =
      kept.run.tokensOfText ? InsertShape(kept.run.text, kept.run.tokens) : InsertShape(kept.run.text);
  if (!shape) return std::nullopt;
  TKept::TInsert insert{std::move(*shape), {}};
  for (const std::string& standIn : kept.standIns) {
    const TShapedValue value = ShapedValue(standIn);
    const auto& values = insert.shape.Values;
    const auto same = [&](const TShapedValue& shaped) { return SameLiteral(shaped, value); };
    const auto at = std::find_if(values.begin(), values.end(), same);
    if (at == values.end() || std::find_if(at + 1, values.end(), same) != values.end()) return std::nullopt;
    insert.valueOfHole.push_back(static_cast<size_t>(at - values.begin()));
  }
  return insert;
}

const TInsertShape* TKeptRuns::LastInsertShape(const std::string& shapeText) const {
  if (!last_ || !last_->insert || !*last_->insert || &(*last_->insert)->shape.Text != &shapeText) return nullptr;
  return &(*last_->insert)->shape;
}

const std::string* TKeptRuns::LastWriteShape(const std::string& text, std::vector<TShapedValue>& values) {
  // The text may be another statement's, read again since (one prepared before).
  if (!last_ || text.empty() || text != lastRebuilt_) return nullptr;
  if (last_->run.kind == TStatementKind::Update || last_->run.kind == TStatementKind::Delete)
    return LastQueryShape(text, values);
  if (last_->run.kind != TStatementKind::Insert) return nullptr;
  if (!last_->insert) last_->insert = InsertOf(*last_);
  if (!*last_->insert) return nullptr;
  const TKept::TInsert& insert = **last_->insert;
  values = insert.shape.Values;
  for (size_t k = 0; k < insert.valueOfHole.size(); ++k) {
    const auto [begin, end] = lastHoles_[k];
    ReadShapedValue(std::string_view(text).substr(begin, end - begin), values[insert.valueOfHole[k]]);
  }
  for (const size_t negated : insert.shape.Negated)
    if (const auto* decimal = std::get_if<TShapedDecimal>(&values[negated]); decimal && IsZeroLiteral(decimal->Text))
      return nullptr;
  return &insert.shape.Text;
}

// The stand-ins of the run's text each a numbered marker; none when one
// comes after the first ORDER or GROUP, wherever that stands, or the run
// takes a sequence's value: its privilege is checked as it is prepared,
// for the sequence its values name.
std::optional<TKeptRuns::TKept::TQuery> TKeptRuns::QueryOf(const TKept& kept) {
  const auto word = [](const char* name) {
    return [name](const Token& t) { return t.kind == Token::Word && strcasecmp(t.text.c_str(), name) == 0; };
  };
  const std::vector<Token>& tokens = kept.run.tokens;
  if (std::any_of(tokens.begin(), tokens.end(), word(kSequenceValueFunction))) return std::nullopt;
  const auto ordering = std::find_if(tokens.begin(), tokens.end(), [&](const Token& t) {
    return word("ORDER")(t) || word("GROUP")(t);
  });
  TKept::TQuery query;
  query.takesSign.resize(kept.standIns.size());
  query.negated.resize(kept.standIns.size());
  std::string& text = query.text;
  size_t copied = 0;
  for (const size_t k : kept.byText) {
    if (ordering != tokens.end() && kept.holeAt[k] > ordering->begin) return std::nullopt;
    text.append(kept.run.text, copied, kept.holeAt[k] - copied);
    // A decimal's marker reads its text as the literal is read, with no
    // affinity of its own, so a column compared with it or written by it
    // converts it as it converts the literal.
    const bool decimal = IsDecimalStandIn(kept.standIns[k]);
    // Its sign in its value, as SQLite reads "-0.0" as a negative zero.
    query.takesSign[k] = decimal && TakeSign(text);
    const std::string_view marker = decimal ? kDecimalMarker : "?";
    const size_t numbered = marker.find('?') + 1;
    query.negated[k] = Negated(text);
    text.append(marker, 0, numbered);
    AppendNumber(text, k + 1);
    text.append(marker, numbered);
    copied = kept.holeAt[k] + kept.standIns[k].size();
  }
  text.append(kept.run.text, copied, std::string::npos);
  return query;
}

const std::string* TKeptRuns::LastQueryShape(const std::string& text, std::vector<TShapedValue>& values) {
  if (!last_ || text.empty() || text != lastRebuilt_) return nullptr;
  if (!last_->query) last_->query = QueryOf(*last_);
  if (!*last_->query) return nullptr;
  const TKept::TQuery& query = **last_->query;
  values.resize(lastHoles_.size());
  for (size_t k = 0; k < lastHoles_.size(); ++k) {
    const auto [begin, end] = lastHoles_[k];
    const std::string_view literal = std::string_view(text).substr(begin, end - begin);
    // A decimal keeps the sign it is given.
    if (auto* decimal = std::get_if<TShapedDecimal>(&values[k])) {
      decimal->Text.assign(query.takesSign[k] ? "-" : "");
    } else if (query.takesSign[k]) {
      values[k] = TShapedDecimal{"-"};
    }
    ReadShapedValue(literal, values[k]);
    // SQLite negates a zero literal to a negative zero, a zero value to
    // a positive one: the statement as written keeps its sign.
    if (query.negated[k] && std::holds_alternative<TShapedDecimal>(values[k]) && IsZeroLiteral(literal)) return nullptr;
  }
  return &query.text;
}

const QSqlError* TKeptRuns::LastRefusal(const std::string& text) const {
  if (!last_ || !last_->refused || text.empty() || text != lastRebuilt_) return nullptr;
  return &*last_->refused;
}

const std::string* TKeptRuns::LastStandIns(const std::string& text) const {
  if (!last_ || text.empty() || text != lastRebuilt_) return nullptr;
  return &last_->run.text;
}

const std::string& TKeptRuns::RowShape(const std::function<std::string()>& make) {
  if (!last_ || !last_->reusable) return unkeptRowShape_ = make();
  if (!last_->rowShape) last_->rowShape = make();
  return *last_->rowShape;
}

}  // namespace symfoware
