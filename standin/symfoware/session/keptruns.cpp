#include "standin/symfoware/session/keptruns.h"

#include <strings.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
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
// one that loses digits stays part of the shape.
constexpr size_t kPlainDigits = kDoubleDigits;
// The function a sequence's next value is taken through.
constexpr char kSequenceValueFunction[] = "NEXTVAL";
// The stand-in values: integers of the longest plain width, decimals of
// one width, strings no statement writes and exact numbers' strings of
// one width, each told apart by its hole's number. A NULL's stand-in is an
// integer.
constexpr long long kStandInInteger = 731946285000000;
constexpr long long kStandInLongInteger = 864213579000000000;
constexpr char kStandInWhole[] = "7319";
constexpr long long kStandInFraction = 460000;
constexpr char kStandInText[] = "~7319";
constexpr char kStandInExact[] = "73194628500000000";
// The exponent of a stand-in written with one.
constexpr char kStandInExponent[] = "1";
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
  kStringHole = 's',
  kExactTextHole = 'x',
  kNullHole = 'n',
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
  if (t[last].end != end || LosesDigits(literal)) return std::nullopt;
  const size_t tokens = last - i + 1;
  if (literal.find_first_of(".eE") != std::string_view::npos) return THole{kDecimalHole, tokens};
  return THole{literal.size() <= kPlainDigits ? kIntegerHole : kLongIntegerHole, tokens};
}

// A literal whose value no pass decides by: after a mark (an operator, a
// comma, a parenthesis), not after a word that reads it (LIKE '...'); a
// string also after the words of a typed or national literal that stand
// after a mark. A number of any form (NumberHole), a string, or NULL.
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
  if (platform::SameSqlWord(text, "NULL")) return THole{kNullHole, 1};
  return NumberHole(sql, t, i);
}

// A number's form: each run of digits one 9, its point, exponent letter
// and signs as written ("9.9E-9").
void AppendForm(std::string& to, std::string_view number) {
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t at = 0; at < number.size(); ++at)
    if (!digit(number[at]) || at == 0 || !digit(number[at - 1])) to += digit(number[at]) ? '9' : number[at];
}

// The stand-in of the `k`th hole, of its kind; a number's of the form of
// `literal`, told apart by its digits after the point, or before it when
// it has none after.
std::string StandIn(THoleKind kind, std::string_view literal, size_t k) {
  switch (kind) {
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
    case kNullHole:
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

// Sessions run on threads of their own.
std::atomic<unsigned long long> countedStatements{0}, countedKept{0};

}  // namespace

TKeptRunCounts KeptRunCounts() { return {countedStatements.load(), countedKept.load()}; }

void TKeptRuns::Run(const std::string& sql, const TDecide& decide, TStatementRun& run) {
  last_ = nullptr;
  lastRebuilt_.clear();
  countedStatements.fetch_add(1, std::memory_order_relaxed);
  std::vector<TTokenPlace> tokens;
  try {
    tokens = TokenPlaces(sql);
  } catch (const platform::SqlError&) {
    run = decide(sql);  // an open quote: refused there
    return;
  }
  if (tokens.empty()) {
    run = decide(sql);
    return;
  }
  TShape& shape = shape_;
  shape.prefix = std::string_view(sql).substr(0, tokens.front().begin);
  shape.key.assign(shape.prefix.empty() ? "W" : "C");
  shape.holesAt.clear();
  shape.holes.clear();
  shape.kinds.clear();
  size_t at = tokens.front().begin;
  for (size_t i = 0; i < tokens.size(); ++i) {
    const std::optional<THole> hole = HoleAt(sql, tokens, i);
    if (!hole) continue;
    const size_t end = tokens[i + hole->tokens - 1].end;
    shape.key.append(sql, at, tokens[i].begin - at);
    shape.holesAt += ' ';
    shape.holesAt += hole->kind;
    if (hole->kind == kDecimalHole) {
      AppendForm(shape.holesAt, std::string_view(sql).substr(tokens[i].begin, end - tokens[i].begin));
      shape.holesAt += kFormEnd;
    }
    AppendNumber(shape.holesAt, shape.key.size());
    shape.holes.emplace_back(tokens[i].begin, end);
    shape.kinds.push_back(hole->kind);
    at = end;
    i += hole->tokens - 1;
  }
  if (shape.holes.size() > kMostKeptHoles) {
    run = decide(sql);
    return;
  }
  shape.key.append(sql, at, std::string::npos);
  shape.key += '\0';
  shape.key += shape.holesAt;

  const auto found = kept_.find(shape.key);
  if (found == kept_.end()) {
    // Seen once: decided as it is. A row statement's shape is learnt when
    // it comes again, from this statement's run and the stand-ins'.
    TStatementRun real = decide(sql);
    if (kept_.size() >= kKeptRunShapes) kept_.clear();
    TKept& kept = kept_[shape.key];
    if (IsRowKind(real.kind))
      kept.first = TKept::TFirst{sql, shape.prefix.size(), shape.holes, real};
    last_ = &kept;
    run = std::move(real);
    return;
  }
  TKept& kept = found->second;
  last_ = &kept;
  if (kept.first) {
    std::optional<TKept::TFirst> first = std::move(kept.first);
    kept.first.reset();
    std::string probeSql(shape.prefix);
    size_t from = tokens.front().begin;
    for (size_t k = 0; k < shape.holes.size(); ++k) {
      const std::string_view literal(sql.data() + shape.holes[k].first, shape.holes[k].second - shape.holes[k].first);
      kept.standIns.push_back(StandIn(static_cast<THoleKind>(shape.kinds[k]), literal, k));
      probeSql.append(sql, from, shape.holes[k].first - from);
      probeSql += kept.standIns.back();
      from = shape.holes[k].second;
    }
    probeSql.append(sql, from, std::string::npos);
    try {
      kept.reusable = Learn(kept, decide(probeSql), shape.prefix);
      if (kept.reusable) {
        // The first statement's run, rebuilt, is the run it was given.
        TShape firstShape;
        firstShape.prefix = std::string_view(first->sql).substr(0, first->prefix);
        firstShape.holes = std::move(first->holes);
        std::vector<std::pair<size_t, size_t>> holesAt;
        TStatementRun rebuilt;
        Rebuild(kept, first->sql, firstShape, rebuilt, holesAt);
        kept.reusable = SameRun(rebuilt, first->run);
      }
    } catch (const platform::SqlError&) {
      kept.reusable = false;  // refused with other values: decided each time
    }
  }
  if (!kept.reusable) {
    run = decide(sql);
    return;
  }
  Rebuild(kept, sql, shape, run, lastHoles_);
  lastRebuilt_.assign(run.text);
  countedKept.fetch_add(1, std::memory_order_relaxed);
}

// Finds each stand-in once in the probe's text and as one of its tokens;
// the text must start with the blanks and comments it was given.
bool TKeptRuns::Learn(TKept& kept, const TStatementRun& probe, std::string_view prefix) {
  if (probe.text.compare(0, prefix.size(), prefix) != 0 || probe.start < prefix.size()) return false;
  const std::vector<Token>& t = probe.tokens;
  for (std::string& standIn : kept.standIns) {
    size_t at = probe.text.find(standIn);
    // The rewrite writes a number's exponent letter as it writes words.
    kept.folded.push_back(false);
    if (at == std::string::npos && standIn.find('e') != std::string::npos) {
      std::string upper = standIn;
      std::replace(upper.begin(), upper.end(), 'e', 'E');
      at = probe.text.find(upper);
      kept.folded.back() = at != std::string::npos;
      standIn = std::move(upper);
    }
    if (at == std::string::npos || probe.text.find(standIn, at + 1) != std::string::npos) return false;
    // A number of another form than an integer is its pieces, glued.
    const auto isStandIn = [&](size_t j) {
      for (size_t at = 0, end = 0; at < standIn.size(); at = end, ++j) {
        end = PieceEnd(standIn, at);
        if (j >= t.size() || t[j].text != std::string_view(standIn).substr(at, end - at) ||
            (at > 0 && t[j].begin != t[j - 1].end))
          return false;
      }
      return true;
    };
    size_t found = t.size();
    for (size_t j = 0; j < t.size(); ++j) {
      if (!isStandIn(j)) continue;
      if (found != t.size()) return false;
      found = j;
    }
    if (found == t.size()) return false;
    kept.holeAt.push_back(at);
    kept.holeTokens.push_back(found);
    kept.decimals = kept.decimals || (standIn[0] != '\'' && standIn.find_first_of(".eE") != std::string::npos);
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

// The kept run with this statement's comments before its first word and
// its values in place of the stand-ins: the text, and the tokens moved by
// the widths that changed before them. Made in `run`'s room: a script's
// statements are rebuilt one after another into the same.
void TKeptRuns::Rebuild(const TKept& kept, const std::string& sql, const TShape& shape, TStatementRun& run,
                        std::vector<std::pair<size_t, size_t>>& holesAt) {
  const TStatementRun& from = kept.run;
  const auto literal = [&](size_t k) {
    return std::string_view(sql).substr(shape.holes[k].first, shape.holes[k].second - shape.holes[k].first);
  };
  run.text.assign(shape.prefix);
  run.kind = from.kind;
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
    if (!hole && token.text != keptToken.text) token.text = keptToken.text;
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
  std::optional<TInsertShape> shape = InsertShape(kept.run.text);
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
  return &insert.shape.Text;
}

// The stand-ins of the run's text each a numbered marker; none when one
// comes after the first ORDER or GROUP, wherever that stands, or the run
// takes a sequence's value: its privilege is checked as it is prepared,
// for the sequence its values name; none either where a hole is a
// decimal's.
std::optional<std::string> TKeptRuns::QueryOf(const TKept& kept) {
  const auto word = [](const char* name) {
    return [name](const Token& t) { return t.kind == Token::Word && strcasecmp(t.text.c_str(), name) == 0; };
  };
  const std::vector<Token>& tokens = kept.run.tokens;
  if (std::any_of(tokens.begin(), tokens.end(), word(kSequenceValueFunction))) return std::nullopt;
  // A decimal's marker would give a column it is compared with an affinity
  // to convert to, or a minus before it a zero of another sign.
  if (kept.decimals) return std::nullopt;
  const auto ordering = std::find_if(tokens.begin(), tokens.end(), [&](const Token& t) {
    return word("ORDER")(t) || word("GROUP")(t);
  });
  std::string query;
  size_t copied = 0;
  for (const size_t k : kept.byText) {
    if (ordering != tokens.end() && kept.holeAt[k] > ordering->begin) return std::nullopt;
    query.append(kept.run.text, copied, kept.holeAt[k] - copied);
    query += '?';
    AppendNumber(query, k + 1);
    copied = kept.holeAt[k] + kept.standIns[k].size();
  }
  query.append(kept.run.text, copied, std::string::npos);
  return query;
}

const std::string* TKeptRuns::LastQueryShape(const std::string& text, std::vector<TShapedValue>& values) {
  if (!last_ || text.empty() || text != lastRebuilt_) return nullptr;
  if (!last_->query) last_->query = QueryOf(*last_);
  if (!*last_->query) return nullptr;
  values.resize(lastHoles_.size());
  for (size_t k = 0; k < lastHoles_.size(); ++k) {
    const auto [begin, end] = lastHoles_[k];
    ReadShapedValue(std::string_view(text).substr(begin, end - begin), values[k]);
  }
  return &**last_->query;
}

const std::string& TKeptRuns::RowShape(const std::function<std::string()>& make) {
  if (!last_ || !last_->reusable) return unkeptRowShape_ = make();
  if (!last_->rowShape) last_->rowShape = make();
  return *last_->rowShape;
}

}  // namespace symfoware
