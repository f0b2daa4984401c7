#include "standin/symfoware/reading/rewriter.h"

#include "standin/symfoware/reading/createtable.h"


#include <algorithm>
#include <cctype>
#include <charconv>
#include <initializer_list>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "standin/symfoware/reading/grouping.h"
#include "standin/symfoware/reading/intervals.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/routinedef.h"
#include "standin/symfoware/reading/standardforms.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/reading/quantified.h"
#include "standin/symfoware/reading/rewritetokens.h"

namespace symfoware {
namespace {

using namespace rewritetokens;

// The stand-in's function a sequence reference becomes.
constexpr char kSequenceFunction[] = "NEXTVAL";
constexpr char kCurrentValueWord[] = "CURRVAL";

// TRIM written with a comma, as SQLite's function of a set of characters;
// the call as written follows.
constexpr char kTrimCommaForm[] =
    "JYP9010E 構文に誤りがあります(TRIM([BOTH | LEADING | TRAILING] '1文字' FROM 文字列) の形で指定してください): ";

// A sequence's current value is no form a server takes here: the
// statement is refused naming the reference as written, read as the
// server reads it; the remedy says where the current value is.
constexpr char kNoCurrentValue[] =
    "JYP9130E 順序のCURRVALは指定できません(順序の値は <順序名>.NEXTVAL で取り出し、現在値は "
    "RDBII_SYSTEM.RDBII_OBJECT_SEQ の SEQ_NUM で参照してください): ";

constexpr const char* kNestedOption = "WITH OPTION 句は文の末尾にだけ書けます";

// The words Run's rules start at but where a "." or "(" follows: an option
// clause, a typed literal's prefix, a cast, an interval and SQLite's LIMIT.
constexpr const char* kRuleWords[] = {"WITH", "N", "DATE", "TIME", "TIMESTAMP", "CAST", "INTERVAL", "LIMIT"};

// A name of a sequence reference as the server reads it back: bare when
// it is a plain upper-case name, quoted otherwise.
std::string ReferenceName(const std::string& name) {
  const bool plain = !name.empty() && std::isupper(static_cast<unsigned char>(name[0])) &&
                     std::all_of(name.begin(), name.end(), [](char c) {
                       return std::isupper(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) ||
                              c == '_';
                     });
  if (plain) return name;
  std::string quoted = "\"";
  for (const char c : name) quoted += c == '"' ? std::string(2, c) : std::string(1, c);
  return quoted + '"';
}

// Rewrites one statement from its tokens; each rule that matches at a
// token writes its replacement and moves past what it replaced.
class Rewriter {
 public:
  Rewriter(std::string_view sql, const std::vector<TTokenPlace>* places)
      : sql_(sql),
        tokens_(places ? Tokenize(sql, *places) : Tokenize(sql)),
        places_(places != nullptr),
        sourceSize_(sql.size()) {
    computes_ = ComputesRows();
    rowStatement_ = FirstWordIs({"SELECT", "INSERT", "UPDATE", "DELETE", "WITH"});
  }

  // Whether the statement's values are computed by the run the stand-in
  // prepares (ComputesRows).
  bool Computes() const { return computes_; }

  // The typed literals Run wrote as plain strings into `text`, its
  // answer (TTypedLiteral).
  std::vector<TTypedLiteral> TypedLiterals(const std::string& text) const {
    std::vector<TTypedLiteral> typed;
    if (plainTyped_.empty()) return typed;
    const std::vector<Token> written = Tokens(text);
    for (const TPlainTyped& plain : plainTyped_) {
      const auto at = std::find_if(written.begin(), written.end(), [&](const Token& t) { return t.begin == plain.at; });
      if (at == written.end()) continue;
      const auto before = std::count_if(written.begin(), at, [&](const Token& t) { return t.text == at->text; });
      typed.push_back({at->text, static_cast<size_t>(before), plain.type});
    }
    return typed;
  }

  // Run also tells the tokens of what it writes as Tokens gives them, where
  // it can: given the statement's token places, while no rule writes more
  // than blanks and no word's fold changes a byte past ASCII.
  void MakeTokens() {
    making_ = places_;
    made_.reserve(tokens_.size());
  }
  std::optional<std::vector<Token>> MadeTokens() {
    if (!making_) return std::nullopt;
    return std::move(made_);
  }

  std::string Run() {
    out_.reserve(sourceSize_);
    int depth = 0;
    const bool query = inQuery_ || StartsWithSelect();
    for (size_t i = 0; i < tokens_.size();) {
      // No rule starts at a blank, a comment or a literal: each starts at a
      // word, a quoted name or a mark.
      if (const TokenKind kind = tokens_[i].kind;
          kind == TokenKind::Blank || kind == TokenKind::Comment || kind == TokenKind::Literal) {
        if (kind == TokenKind::Literal)
          Copy(tokens_[i]);
        else
          out_ += tokens_[i].text;
        ++i;
        continue;
      }
      // Nor at a mark but "=" and "(": it is written as it stands.
      if (const RewriteToken& token = tokens_[i];
          token.kind == TokenKind::Other && token.text[0] != '=' && token.text[0] != '(') {
        if (IsOther(token, ')') && depth > 0) --depth;
        Copy(token);
        ++i;
        continue;
      }
      // A word or quoted name no rule starts at is written as it reads.
      if (!MayStartRule(i)) {
        Copy(tokens_[i++]);
        continue;
      }
      const size_t ruleAt = out_.size();
      bool ruled = true;
      if (size_t end = Nextval(i); end != i) {
        i = end;
      } else if (end = CheckCondition(i); end != i) {
        i = end;
      } else if (end = query || rowStatement_ ? RoutineCall(i) : i; end != i) {
        ++depth;  // the call's own parenthesis
        i = end;
      } else if (end = OptionClause(i); end != i) {
        // The server takes option clauses only at a statement's end.
        if (depth > 0) throw platform::SqlError(StandinMessage(kNestedOption));
        i = end;
      } else if (end = LiteralPrefix(i); end != i) {
        i = end;
      } else if (end = DatabaseNameValue(i); end != i) {
        i = end;
      } else if (end = IntervalCast(i); end != i) {
        i = end;
      } else if (end = DatetimeDifference(i); end != i) {
        i = end;
      } else if (end = IntervalType(i); end != i) {
        i = end;
      } else if (end = StandardForm(i); end != i) {
        i = end;
      } else if (IsWord(tokens_[i], "LIMIT") && !AfterDot(i)) {
        // The server's LIMIT is only the option's; SQLite's own (and its
        // OFFSET with it) is a word the server does not know there.
        throw platform::SqlError(StandinMessage(kSyntaxErrorText + FoldName(std::string(tokens_[i].text))));
      } else {
        ruled = false;
        if (IsOther(tokens_[i], '(')) ++depth;
        if (IsOther(tokens_[i], ')') && depth > 0) --depth;
        Copy(tokens_[i++]);
      }
      // A rule's own text is cut afresh.
      if (ruled && making_ && out_.find_first_not_of(' ', ruleAt) != std::string::npos) making_ = false;
    }
    return std::move(out_);
  }

 private:
  const RewriteToken* At(size_t i) const { return i < tokens_.size() ? &tokens_[i] : nullptr; }

  // Whether a rule of Run may start at the word or quoted name at `i`: a
  // qualified name's part or a call's name (a "." or "(" follows), or one
  // of the words the others start at. Most words of a statement are none.
  bool MayStartRule(size_t i) const {
    const RewriteToken& token = tokens_[i];
    if (token.kind != TokenKind::Word && token.kind != TokenKind::QuotedName) return true;
    if (const RewriteToken* next = At(SkipGaps(i + 1)); next && (IsOther(*next, '.') || IsOther(*next, '(')))
      return true;
    if (token.kind != TokenKind::Word) return false;
    // Most words differ from each at their first letter.
    const char first = platform::SqlWordUpper(token.text[0]);
    return std::any_of(std::begin(kRuleWords), std::end(kRuleWords),
                       [&](const char* word) { return word[0] == first && IsWord(token, word); });
  }

  // A token written as it reads, with the token it is of the text written.
  // The server reads an unquoted name in upper case; SQLite would keep it
  // as written.
  void Copy(const RewriteToken& token) {
    const size_t at = out_.size();
    if (token.kind == TokenKind::Word)
      AppendFolded(token.text);
    else
      out_ += token.text;
    if (!making_) return;
    Token& made = made_.emplace_back();
    made.kind = token.kind == TokenKind::QuotedName ? Token::Quoted
                : token.kind == TokenKind::Other   ? Token::Punct
                                                   : Token::Word;
    made.begin = at;
    made.end = out_.size();
    if (made.kind != Token::Quoted) {
      made.text.assign(out_, at, made.end - at);
      return;
    }
    // A quoted name is its text between the quotes, a doubled one made one.
    for (size_t j = at + 1; j + 1 < made.end; ++j) {
      made.text += out_[j];
      if (out_[j] == '"') ++j;
    }
  }

  // A word as the server reads it (FoldName), an ASCII one in place.
  void AppendFolded(std::string_view word) {
    if (std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= kFirstNonAsciiByte; })) {
      const std::string folded = FoldName(std::string(word));
      // Bytes another locale may cut otherwise: the text is cut afresh.
      if (folded != word) making_ = false;
      out_ += folded;
      return;
    }
    const size_t at = out_.size();
    out_ += word;
    for (size_t i = at; i < out_.size(); ++i) out_[i] = platform::SqlWordUpper(out_[i]);
  }

  // Blanks, line breaks and comments stand between two words alike.
  static bool IsGap(const RewriteToken& token) {
    return token.kind == TokenKind::Blank || token.kind == TokenKind::Comment;
  }

  size_t SkipGaps(size_t i) const {
    while (i < tokens_.size() && IsGap(tokens_[i])) ++i;
    return i;
  }

  // A name of a NEXTVAL reference as the catalogue holds it: a closed quoted
  // name as written ("" read as "), an unquoted one upper-cased. False for
  // any other token.
  static bool CatalogueName(const RewriteToken* token, std::string& name) {
    if (!token) return false;
    if (token->kind == TokenKind::Word) {
      const char first = token->text[0];
      if (std::isdigit(static_cast<unsigned char>(first)) || first == '$' || first == '#') return false;
      name = FoldName(std::string(token->text));
      return true;
    }
    if (token->kind != TokenKind::QuotedName) return false;
    const std::string_view text = token->text;
    name.clear();
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i] != '"') {
        name += text[i];
      } else if (i + 1 < text.size() && text[i + 1] == '"') {
        name += '"';
        ++i;
      } else {
        return i + 1 == text.size() && !name.empty();
      }
    }
    return false;  // not closed
  }

  // "<schema>.<sequence>.NEXTVAL" becomes a call of the stand-in's NEXTVAL
  // function; in a row statement "<sequence>.NEXTVAL" too, with an empty
  // schema the statement's reading puts the user's in (sequencedraws.h).
  // Only where a value stands: where a table stands the name is the
  // table's, and a column's where its qualifier names a table in scope.
  size_t Nextval(size_t i) {
    std::string schema, sequence;
    size_t p = SkipGaps(i + 1);
    if (!At(p) || !IsOther(*At(p), '.')) return i;
    if (!CatalogueName(At(i), schema)) return i;
    p = SkipGaps(p + 1);
    // The reference's last word, where no "." goes on after it.
    const auto last = [this](size_t at, const char* word) {
      return At(at) && IsWord(*At(at), word) && !(At(SkipGaps(at + 1)) && IsOther(*At(SkipGaps(at + 1)), '.'));
    };
    if (rowStatement_ && !AfterDot(i) && (last(p, kCurrentValueWord) || last(p, kSequenceFunction)) &&
        NamesNoSequence(Offset(i), {"", schema}))
      return i;
    if (rowStatement_ && !AfterDot(i) && last(p, kCurrentValueWord))
      throw platform::SqlError(StandinMessage(kNoCurrentValue + ReferenceName(schema) + '.' + kCurrentValueWord));
    if (rowStatement_ && !AfterDot(i) && last(p, kSequenceFunction)) {
      out_ += std::string(kSequenceFunction) + "('', " + TextLiteral(schema) + ")";
      return p + 1;
    }
    if (!CatalogueName(At(p), sequence)) return i;
    p = SkipGaps(p + 1);
    if (!At(p) || !IsOther(*At(p), '.')) return i;
    p = SkipGaps(p + 1);
    if ((last(p, kCurrentValueWord) || (At(p) && IsWord(*At(p), kSequenceFunction))) && rowStatement_ &&
        NamesNoSequence(Offset(i), {schema, sequence}))
      return i;
    if (last(p, kCurrentValueWord))
      throw platform::SqlError(StandinMessage(kNoCurrentValue + ReferenceName(schema) + '.' + ReferenceName(sequence) +
                                              '.' + kCurrentValueWord));
    if (!At(p) || !IsWord(*At(p), kSequenceFunction)) return i;
    // SQLite takes a call as a column's default only in parentheses; the
    // server takes the reference bare.
    const bool bareDefault = i > 0 && IsWord(tokens_[SkipGapsBack(i)], "DEFAULT");
    const std::string call = std::string(kSequenceFunction) + "(" + TextLiteral(schema) + ", " + TextLiteral(sequence) + ")";
    out_ += bareDefault ? "(" + call + ")" : call;
    return p + 1;
  }

  // Where the token at `i` starts in the whole statement (a part's own
  // text is cut from it).
  size_t Offset(size_t i) const {
    return partAt_ + static_cast<size_t>(tokens_[i].text.data() - sql_.data());
  }

  // Whether the name chain starting at byte `begin` of the statement,
  // qualified by `qualifier`, is no sequence's: a table's where a table
  // stands, or a column's of a table in scope there named so (its
  // correlation name, or its own name, its schema where written), as the
  // server reads a column reference before a sequence's. The statement is
  // read for it at its first chain.
  bool NamesNoSequence(size_t begin, const TQualifiedName& qualifier) const {
    if (whole_) return whole_->NamesNoSequence(begin, qualifier);
    if (!reading_) reading_ = ReadStatement(std::string(sql_));
    const std::vector<Token>& t = reading_->tokens;
    const auto at =
        std::lower_bound(t.begin(), t.end(), begin, [](const Token& token, size_t b) { return token.begin < b; });
    if (at == t.end() || at->begin != begin) return false;
    const size_t token = static_cast<size_t>(at - t.begin());
    const auto& tables = reading_->tables;
    if (std::any_of(tables.begin(), tables.end(), [&](const TTableReference& table) { return table.token == token; }))
      return true;
    const std::vector<TQualifiedName> names = RangeNamesAt(*reading_, token);
    return std::any_of(names.begin(), names.end(), [&](const TQualifiedName& name) {
      return name.name == qualifier.name && (qualifier.schema.empty() || name.schema == qualifier.schema);
    });
  }

  bool StartsWithSelect() const {
    for (const RewriteToken& token : tokens_) {
      if (IsGap(token) || IsOther(token, '(')) continue;
      return IsWord(token, "SELECT");
    }
    return false;
  }

  // In a row statement, "<schema>.<function>(" calls a function but where
  // an INSERT names its table and columns: it becomes a call of the
  // stand-in's routine function with the two names first. Returns past the
  // opening parenthesis, or at the closing one when there are no
  // arguments; the closing one then stays the call's.
  size_t RoutineCall(size_t i) {
    std::string schema, function;
    if (AfterDot(i)) return i;
    // Where a table stands, a call is SQLite's table function, no routine's:
    // it stays for the reading to refuse as the table it names.
    if (i > 0 && (IsWord(tokens_[SkipGapsBack(i)], "FROM") || IsWord(tokens_[SkipGapsBack(i)], "JOIN") ||
                  IsWord(tokens_[SkipGapsBack(i)], "INTO")))
      return i;
    size_t p = SkipGaps(i + 1);
    if (!At(p) || !IsOther(*At(p), '.')) return i;
    if (!CatalogueName(At(i), schema)) return i;
    p = SkipGaps(p + 1);
    if (!CatalogueName(At(p), function)) return i;
    p = SkipGaps(p + 1);
    if (!At(p) || !IsOther(*At(p), '(')) return i;
    out_ += std::string(kRoutineFunction) + "(" + TextLiteral(schema) + ", " + TextLiteral(function);
    const size_t close = SkipGaps(p + 1);
    if (At(close) && IsOther(*At(close), ')')) return close;
    out_ += ", ";
    return p + 1;
  }

  // Whether the token at `i` follows a "." (a part of a qualified name).
  bool AfterDot(size_t i) const { return i > 0 && IsOther(tokens_[SkipGapsBack(i)], '.'); }

  size_t SkipGapsBack(size_t i) const {
    size_t p = i - 1;
    while (p > 0 && IsGap(tokens_[p])) --p;
    return p;
  }

  // "WITH OPTION" and its NAME(...) items, separated by blanks or commas,
  // are dropped; a LIMIT (n) among them becomes SQLite's "LIMIT n". An item
  // whose parentheses never close takes the rest of the statement.
  size_t OptionClause(size_t i) {
    if (!IsWord(tokens_[i], "WITH") || !At(i + 1) || !IsGap(*At(i + 1))) return i;
    const size_t option = SkipGaps(i + 1);
    if (!At(option) || !IsWord(*At(option), "OPTION")) return i;
    size_t end = option + 1;
    std::string limit;
    for (;;) {
      size_t p = SkipGaps(end);
      if (At(p) && IsOther(*At(p), ',')) p = SkipGaps(p + 1);
      if (!At(p) || At(p)->kind != TokenKind::Word) break;
      const bool isLimit = IsWord(*At(p), "LIMIT");
      p = SkipGaps(p + 1);
      if (!At(p) || !IsOther(*At(p), '(')) break;
      const size_t open = p;
      int depth = 0;
      for (; p < tokens_.size(); ++p) {
        if (IsOther(tokens_[p], '(')) ++depth;
        if (IsOther(tokens_[p], ')') && --depth == 0) break;
      }
      if (p == tokens_.size()) {
        end = p;
        break;
      }
      if (isLimit) limit = Joined(SkipGaps(open + 1), TrimGaps(open + 1, p));
      end = p + 1;
    }
    if (!limit.empty()) out_ += " LIMIT " + limit;
    // Keep the tokens around the clause apart.
    if (At(end) && At(end)->kind != TokenKind::Blank) out_ += ' ';
    return end;
  }

  // "DB_NAME = ?" and "TRIM(x.DB_NAME) = ?" compare the value in upper
  // case: data sources are passed as typed at logon, and the catalogue
  // holds their names in upper case.
  size_t DatabaseNameValue(size_t i) {
    if (!IsOther(tokens_[i], '=')) return i;
    size_t before = i;
    const auto previous = [this](size_t p) {
      while (p > 0 && IsGap(tokens_[p - 1])) --p;
      return p == 0 ? tokens_.size() : p - 1;
    };
    before = previous(before);
    if (before < tokens_.size() && IsOther(tokens_[before], ')')) before = previous(before);
    if (before >= tokens_.size() || !IsWord(tokens_[before], "DB_NAME")) return i;
    const size_t value = SkipGaps(i + 1);
    if (!At(value) || !IsOther(*At(value), '?')) return i;
    out_ += Joined(i, value) + "UPPER(?)";
    return value + 1;
  }

  // "INTERVAL DAY(2) TO SECOND" is no type name SQLite can parse: the
  // leading precision moves to the end and TO, a keyword to SQLite, is
  // quoted ("INTERVAL DAY "TO" SECOND(2)"), the fraction digits of the
  // seconds after it ("INTERVAL DAY "TO" SECOND(2,3)", the leading
  // precision's default written where none was); the catalogue reads it
  // back. An interval literal becomes its value's kept text.
  size_t IntervalType(size_t i) {
    if (!IsWord(tokens_[i], "INTERVAL") || AfterDot(i)) return i;
    if (const size_t end = IntervalLiteral(i); end != i) return end;
    size_t p = SkipGaps(i + 1);
    if (p == i + 1 || !At(p) || At(p)->kind != TokenKind::Word) return i;
    const size_t leading = p;
    p = SkipGaps(p + 1);
    const std::optional<std::pair<size_t, size_t>> precision = Parentheses(p);
    if (precision) p = SkipGaps(precision->second + 1);
    const size_t to = p;
    const bool range = At(to) && IsWord(*At(to), "TO") && SkipGaps(to + 1) != to + 1 && At(SkipGaps(to + 1)) &&
                       At(SkipGaps(to + 1))->kind == TokenKind::Word;
    const size_t last = range ? SkipGaps(to + 1) : leading;
    // The fraction digits' parentheses after the last field, if any.
    const std::pair<size_t, size_t> fraction =
        range ? Parentheses(SkipGaps(last + 1)).value_or(std::pair{last, last}) : std::pair{last, last};
    const bool hasFraction = fraction.first != last;
    // SQLite would read the type as one of integers.
    if (i > 0 && IsWord(tokens_[SkipGapsBack(i)], "AS") && IntervalFieldNamed(At(leading)->text)) {
      const size_t end = hasFraction ? fraction.second + 1 : range || !precision ? last + 1 : precision->second + 1;
      throw platform::SqlError(StandinMessage(kIntervalArithmetic + WordsOf(SkipGapsBack(i), end)));
    }
    if (!range) return i;
    out_ += Joined(i, leading + 1) + " \"TO\" " + std::string(At(last)->text);
    if (hasFraction) {
      const std::string first =
          precision ? Joined(precision->first + 1, precision->second) : std::to_string(kDefaultIntervalLeading);
      out_ += "(" + first + "," + Joined(fraction.first + 1, fraction.second) + ")";
      return fraction.second + 1;
    }
    if (precision) out_ += Joined(precision->first, precision->second + 1);
    return last + 1;
  }

  // A part of the statement, rewritten on its own as the statement is.
  std::string Part(size_t begin, size_t end) const { return PartComputed(begin, end, computes_); }

  // The same, computed by the stand-in or not (`computes`).
  std::string PartComputed(size_t begin, size_t end, bool computes) const {
    // The tokens point into the text, which lives as long as the part.
    const std::string text = Joined(begin, end);
    Rewriter part(text, nullptr);
    part.whole_ = whole_ ? whole_ : this;
    part.partAt_ = Offset(begin);
    part.computes_ = computes;
    part.rowStatement_ = rowStatement_;
    part.inQuery_ = inQuery_ || StartsWithSelect();
    return part.Run();
  }

  // CHECK (<condition>) of CREATE TABLE or ALTER TABLE: its condition is
  // computed as a row statement's is (the table's definition types it
  // where the table is made or altered, typedchecks.h), so that a date
  // moved by an interval or the interval between two dates holds by the
  // server's rules.
  size_t CheckCondition(size_t i) {
    if (computes_ || !IsWord(tokens_[i], "CHECK") || AfterDot(i) || !FirstWordIs({"CREATE", "ALTER"})) return i;
    const size_t open = SkipGaps(i + 1);
    if (!At(open) || !IsOther(*At(open), '(')) return i;
    if (std::none_of(tokens_.begin(), tokens_.begin() + static_cast<std::ptrdiff_t>(i),
                     [](const RewriteToken& t) { return IsWord(t, "TABLE"); }))
      return i;
    const size_t close = Closing(open);
    if (close == tokens_.size()) return i;
    AppendFolded(tokens_[i].text);
    out_ += Joined(i + 1, open + 1) + PartComputed(open + 1, close, true) + ")";
    return close + 1;
  }

  bool FirstWordIs(std::initializer_list<const char*> words) const {
    const size_t at = SkipGaps(0);
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return At(at) && IsWord(*At(at), w); });
  }

  // Whether the statement's values are computed by the run that the stand-in
  // prepares (a query, a row statement, a view, a table made of a query);
  // a definition's CHECK, DEFAULT, trigger or key is computed by SQLite
  // alone, and by other programs writing the table.
  bool ComputesRows() const {
    if (FirstWordIs({"SELECT", "INSERT", "UPDATE", "DELETE", "WITH", "VALUES"})) return true;
    size_t at = SkipGaps(0);
    const auto word = [&](const char* w) { return At(at) && IsWord(*At(at), w); };
    if (!word("CREATE")) return false;
    at = SkipGaps(at + 1);
    if (word("VIEW")) return true;
    if (!word("TABLE")) return false;
    // CREATE TABLE <name> AS <query>.
    at = SkipGaps(at + 1);
    while (At(at) && (At(at)->kind == TokenKind::Word || At(at)->kind == TokenKind::QuotedName || IsOther(*At(at), '.')) &&
           !word("AS"))
      at = SkipGaps(at + 1);
    return word("AS");
  }

  // Arithmetic with an interval where the stand-in does not prepare the run
  // is refused, naming the form.
  void RefuseUncomputed(const std::string& form) const {
    if (!computes_) throw platform::SqlError(StandinMessage(kIntervalArithmetic + form));
  }

  // The index of the ")" closing the "(" at `open`; the end when none does.
  size_t Closing(size_t open) const {
    int depth = 0;
    for (size_t at = open; at < tokens_.size(); ++at) {
      if (IsOther(tokens_[at], '(')) ++depth;
      if (IsOther(tokens_[at], ')') && --depth == 0) return at;
    }
    return tokens_.size();
  }

  // CAST(<value> AS INTERVAL <qualifier>): SQLite would read the type as
  // one of integers, so the value goes through the stand-in's cast.
  size_t IntervalCast(size_t i) {
    if (!IsWord(tokens_[i], "CAST") || AfterDot(i)) return i;
    const size_t open = SkipGaps(i + 1);
    if (!At(open) || !IsOther(*At(open), '(')) return i;
    const size_t close = Closing(open);
    if (close == tokens_.size()) return i;
    size_t as = close;
    for (size_t at = open + 1, depth = 0; at < close; ++at) {
      if (IsOther(tokens_[at], '(')) ++depth;
      if (IsOther(tokens_[at], ')')) --depth;
      if (depth == 0 && IsWord(tokens_[at], "AS")) as = at;
    }
    if (as >= close || !At(SkipGaps(as + 1)) || !IsWord(*At(SkipGaps(as + 1)), "INTERVAL")) return i;
    size_t end = SkipGaps(SkipGaps(as + 1) + 1);
    const std::optional<TIntervalQualifier> qualifier = LiteralQualifier(end);
    if (!qualifier || SkipGaps(end) != close)
      throw platform::SqlError(StandinMessage(kIntervalArithmetic + WordsOf(as, close)));
    RefuseUncomputed(WordsOf(i, close + 1));
    out_ += IntervalFunction(kIntervalCastFunction, *qualifier) + "(" + Part(open + 1, as) + ", " +
            QualifierArguments(*qualifier) + ")";
    return close + 1;
  }

  // (<x> - <y>) <qualifier>: the interval between two dates, times or
  // timestamps, x and y split at the last subtraction of the parentheses.
  size_t DatetimeDifference(size_t i) {
    if (!IsOther(tokens_[i], '(')) return i;
    const size_t close = Closing(i);
    size_t end = SkipGaps(close + 1);
    if (!At(end) || At(end)->kind != TokenKind::Word || !IntervalFieldNamed(At(end)->text)) return i;
    size_t minus = close;
    for (size_t at = i + 1, depth = 0; at < close; ++at) {
      if (IsOther(tokens_[at], '(')) ++depth;
      if (IsOther(tokens_[at], ')')) --depth;
      if (depth != 0 || !IsOther(tokens_[at], '-') || at == SkipGaps(i + 1)) continue;
      const RewriteToken& before = tokens_[SkipGapsBack(at)];
      if (before.kind == TokenKind::Literal || before.kind == TokenKind::QuotedName || IsOther(before, ')') ||
          before.kind == TokenKind::Word)
        minus = at;
    }
    if (minus == close) return i;
    const std::optional<TIntervalQualifier> qualifier = LiteralQualifier(end);
    if (!qualifier) throw platform::SqlError(StandinMessage(kIntervalArithmetic + WordsOf(i, QualifierWordsEnd(close + 1))));
    const std::string written = WordsOf(i, end);
    RefuseUncomputed(written);
    // The form as written, for a result past its leading precision to be
    // refused naming it.
    out_ += IntervalFunction(kDatetimeDifferenceFunction, *qualifier) + "(" + Part(i + 1, minus) + ", " +
            Part(minus + 1, close) + ", " + QualifierArguments(*qualifier) + ", " + TextLiteral(written) + ")";
    return end;
  }

  // The parentheses that open at `p` and where they close; nothing when
  // none opens there or it never closes.
  std::optional<std::pair<size_t, size_t>> Parentheses(size_t p) const {
    if (!At(p) || !IsOther(*At(p), '(')) return std::nullopt;
    size_t close = p;
    while (At(close) && !IsOther(*At(close), ')')) ++close;
    if (!At(close)) return std::nullopt;
    return std::pair{p, close};
  }

  // The numbers in the parentheses at `p`, comma-separated digits between
  // gaps, moving `p` past them: none when no parenthesis opens there,
  // nothing when they hold anything else.
  std::optional<std::vector<int>> PrecisionsAt(size_t& p) const {
    const std::optional<std::pair<size_t, size_t>> sizes = Parentheses(p);
    if (!sizes) return std::vector<int>();
    std::vector<int> numbers;
    for (size_t at = SkipGaps(sizes->first + 1); at < sizes->second; at = SkipGaps(at + 1)) {
      if (!numbers.empty()) {
        if (!IsOther(*At(at), ',')) return std::nullopt;
        at = SkipGaps(at + 1);
      }
      int number = 0;
      const std::string_view text = At(at)->text;
      const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), number);
      if (At(at)->kind != TokenKind::Word || failed != std::errc() || end != text.data() + text.size())
        return std::nullopt;
      numbers.push_back(number);
    }
    if (numbers.empty()) return std::nullopt;
    p = SkipGaps(sizes->second + 1);
    return numbers;
  }

  // The qualifier of a literal from `p` on, moving `p` past it: a field
  // with its precisions ("SECOND(2,3)") or a range ("DAY(3) TO SECOND(2)").
  std::optional<TIntervalQualifier> LiteralQualifier(size_t& p) const {
    if (!At(p) || At(p)->kind != TokenKind::Word) return std::nullopt;
    const std::optional<TIntervalField> first = IntervalFieldNamed(At(p)->text);
    if (!first) return std::nullopt;
    TIntervalQualifier qualifier{*first, *first};
    size_t end = p + 1;
    p = SkipGaps(p + 1);
    const std::optional<std::vector<int>> leading = PrecisionsAt(p);
    if (!leading || leading->size() > (*first == TIntervalField::Second ? 2u : 1u)) return std::nullopt;
    if (!leading->empty()) {
      qualifier.leading = leading->front();
      if (leading->size() == 2) qualifier.fraction = leading->back();
      end = p;
    }
    if (At(p) && IsWord(*At(p), "TO")) {
      p = SkipGaps(p + 1);
      const std::optional<TIntervalField> last =
          At(p) && At(p)->kind == TokenKind::Word ? IntervalFieldNamed(At(p)->text) : std::nullopt;
      if (!last || leading->size() > 1) return std::nullopt;
      qualifier.last = *last;
      end = p + 1;
      p = SkipGaps(p + 1);
      const std::optional<std::vector<int>> fraction = PrecisionsAt(p);
      if (!fraction || fraction->size() > (*last == TIntervalField::Second ? 1u : 0u)) return std::nullopt;
      if (!fraction->empty()) {
        qualifier.fraction = fraction->front();
        end = p;
      }
    }
    const bool sized = qualifier.leading >= 1 && qualifier.leading <= kMostIntervalLeading &&
                       qualifier.fraction >= 0 && qualifier.fraction <= kMostIntervalFraction;
    if (!IntervalCode(qualifier.first, qualifier.last) || !sized) return std::nullopt;
    p = end;
    return qualifier;
  }

  // The tokens [begin, end) with one blank where blanks, line breaks or
  // comments stood between them: what a message names, whatever stood there.
  std::string WordsOf(size_t begin, size_t end) const {
    std::string text;
    for (size_t at = begin; at < end; ++at) {
      if (!IsGap(tokens_[at]))
        text += tokens_[at].text;
      else if (at + 1 < end && !IsGap(tokens_[at + 1]))
        text += ' ';
    }
    return text;
  }

  // The end of what may be meant as a literal's qualifier after `p`: its
  // fields' words, TO and their parentheses, to name a qualifier refused.
  size_t QualifierWordsEnd(size_t p) const {
    size_t end = p;
    for (size_t at = SkipGaps(p); At(at);) {
      if (At(at)->kind == TokenKind::Word && (IntervalFieldNamed(At(at)->text) || IsWord(*At(at), "TO"))) {
        end = at + 1;
      } else if (const std::optional<std::pair<size_t, size_t>> sizes = Parentheses(at); sizes && end > p) {
        end = sizes->second + 1;
      } else {
        break;
      }
      at = SkipGaps(end);
    }
    return end;
  }

  // Whether the words [first, end) stand beside an arithmetic operator.
  bool BesideOperator(size_t first, size_t end) const {
    const auto isOperator = [this](size_t at) {
      return At(at) && (IsOther(*At(at), '+') || IsOther(*At(at), '-') || IsOther(*At(at), '*') || IsOther(*At(at), '/'));
    };
    return (first > 0 && isOperator(SkipGapsBack(first))) || isOperator(SkipGaps(end));
  }

  // INTERVAL [+|-] '<string>' <qualifier>: its value, checked against its
  // qualifier, written as the text the stand-in keeps intervals as; beside
  // an operator, in the call that tells the arithmetic its qualifier.
  size_t IntervalLiteral(size_t i) {
    size_t p = SkipGaps(i + 1);
    bool negative = false;
    if (At(p) && (IsOther(*At(p), '+') || IsOther(*At(p), '-'))) {
      negative = IsOther(*At(p), '-');
      p = SkipGaps(p + 1);
    }
    if (!At(p) || At(p)->kind != TokenKind::Literal) return i;
    const std::optional<std::string> text = LiteralText(*At(p));
    size_t end = SkipGaps(p + 1);
    const std::optional<TIntervalQualifier> qualifier = text ? LiteralQualifier(end) : std::nullopt;
    if (!qualifier)
      throw platform::SqlError(StandinMessage(kBadIntervalLiteral + WordsOf(i, QualifierWordsEnd(p + 1))));
    const std::string written = WordsOf(i, end);
    const TIntervalRead read = ReadIntervalString(*text, *qualifier);
    if (!read.value)
      throw platform::SqlError(StandinMessage(
          (read.fault == TIntervalFault::Overflow ? kIntervalLiteralOverflow : kBadIntervalLiteral) + written));
    if (!out_.empty() && (out_.back() == '\'' || out_.back() == '"')) out_ += ' ';
    const std::string kept = TextLiteral(KeptIntervalText(negative ? NegatedInterval(*read.value) : *read.value));
    if (BesideOperator(i, end)) RefuseUncomputed(written);
    // Where the stand-in computes the statement, the literal keeps its
    // type in sight of the typing, wherever it stands.
    if (!computes_) WrittenPlain("INTERVAL " + IntervalFieldsText(*qualifier));
    out_ += computes_ ? IntervalFunction(kIntervalOfFunction, *qualifier) + "(" + kept + ")" : kept;
    return end;
  }

  // A typed literal of `type` whose plain string is written next. A
  // part's literal is no whole value of its statement.
  void WrittenPlain(std::string type) {
    if (!whole_) plainTyped_.push_back({out_.size(), std::move(type)});
  }

  // The standard forms of the string and date functions: POSITION(a IN b),
  // SUBSTRING(c FROM s [FOR n]), TRIM([BOTH|LEADING|TRAILING] [chars] FROM
  // c) and EXTRACT(field FROM d) as the stand-in's functions, which answer
  // by the standard (standardforms.h). Their operands are rewritten each
  // on its own. The comma forms stay as written.
  size_t StandardForm(size_t i) {
    const RewriteToken& word = tokens_[i];
    if (word.kind != TokenKind::Word || AfterDot(i)) return i;
    const size_t open = SkipGaps(i + 1);
    if (!At(open) || !IsOther(*At(open), '(')) return i;
    const bool position = IsWord(word, "POSITION"), substring = IsWord(word, "SUBSTRING"),
               trim = IsWord(word, "TRIM"), extract = IsWord(word, "EXTRACT");
    if (!position && !substring && !trim && !extract) return i;
    // The words of the form at the call's own level.
    size_t close = open + 1, in = 0, from = 0, forAt = 0, commas = 0;
    for (int depth = 0; At(close) && (depth > 0 || !IsOther(*At(close), ')')); ++close) {
      if (IsOther(*At(close), '(')) ++depth;
      if (IsOther(*At(close), ')')) --depth;
      if (depth != 0) continue;
      if (IsWord(*At(close), "IN") && !in) in = close;
      if (IsWord(*At(close), "FROM") && !from) from = close;
      if (IsWord(*At(close), "FOR") && from && !forAt) forAt = close;
      if (IsOther(*At(close), ',')) ++commas;
    }
    if (!At(close)) return i;
    // SUBSTRING(c, s [, n]) stays as written: the stand-in's SUBSTRING
    // answers as its standard form does (standardforms.h). TRIM(c, x) is
    // SQLite's set of characters, which no standard form writes.
    if (trim && !from && commas > 0)
      throw platform::SqlError(StandinMessage(kTrimCommaForm + WordsOf(i, close + 1)));
    const auto operand = [this](size_t begin, size_t end) {
      const std::string text = Joined(begin, end);
      if (text.find_first_not_of(" \t\r\n") == std::string::npos)
        throw platform::SqlError(StandinMessage(kSyntaxErrorText + std::string(tokens_[end].text)));
      return Part(begin, end);
    };
    if (position) {
      if (!in) return i;
      out_ += std::string(kPositionFunction) + "(" + operand(open + 1, in) + ", " + operand(in + 1, close) + ")";
    } else if (substring) {
      if (!from) return i;
      out_ += std::string(kSubstringFunction) + "(" + operand(open + 1, from) + ", " +
              operand(from + 1, forAt ? forAt : close);
      out_ += (forAt ? ", " + operand(forAt + 1, close) : std::string()) + ")";
    } else if (trim) {
      if (!from) return i;
      size_t chars = SkipGaps(open + 1);
      std::string side = "BOTH";
      for (const char* word : {"LEADING", "TRAILING", "BOTH"})
        if (IsWord(tokens_[chars], word)) {
          side = word;
          ++chars;
        }
      const bool given = Joined(chars, from).find_first_not_of(" \t\r\n") != std::string::npos;
      out_ += std::string(kTrimFunction) + "('" + side + "', " + operand(from + 1, close) +
              (given ? ", " + operand(chars, from) : std::string()) + ")";
    } else {
      const size_t field = SkipGaps(open + 1);
      if (!from || SkipGaps(field + 1) != from) return i;
      static const char* const kFields[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"};
      const auto known = std::find_if(std::begin(kFields), std::end(kFields),
                                      [&](const char* f) { return IsWord(tokens_[field], f); });
      if (known == std::end(kFields))
        throw platform::SqlError(StandinMessage(kSyntaxErrorText + FoldName(std::string(tokens_[field].text))));
      out_ += std::string(kExtractFunction) + "('" + *known + "', " + operand(from + 1, close) + ")";
    }
    return close + 1;
  }

  // The end of [begin, end) without the blanks and comments it ends with.
  size_t TrimGaps(size_t begin, size_t end) const {
    while (end > begin && IsGap(tokens_[end - 1])) --end;
    return end;
  }

  std::string Joined(size_t begin, size_t end) const {
    std::string text;
    for (size_t i = begin; i < end; ++i) text += tokens_[i].text;
    return text;
  }

  // Whether the tokens [first, end) are a whole value of a VALUES row:
  // its column's type checks it as stored.
  bool WholeRowValue(size_t first, size_t end) const {
    if (first == 0) return false;
    const size_t before = SkipGapsBack(first);
    const size_t after = SkipGaps(end);
    if (!(IsOther(tokens_[before], '(') || IsOther(tokens_[before], ',')) || !At(after) ||
        !(IsOther(*At(after), ',') || IsOther(*At(after), ')')))
      return false;
    // The parenthesis the value stands in, then the rows before its row
    // back to VALUES.
    const auto opening = [this](size_t from) -> std::optional<size_t> {
      for (int depth = 0; from > 0; --from) {
        if (IsOther(tokens_[from], ')')) ++depth;
        if (IsOther(tokens_[from], '(') && depth-- == 0) return from;
      }
      return std::nullopt;
    };
    std::optional<size_t> open = opening(before);
    while (open && *open > 0) {
      const size_t previous = SkipGapsBack(*open);
      if (IsWord(tokens_[previous], "VALUES")) return true;
      if (!IsOther(tokens_[previous], ',') || previous == 0) return false;
      const size_t row = SkipGapsBack(previous);
      if (!IsOther(tokens_[row], ')') || row == 0) return false;
      open = opening(row - 1);
    }
    return false;
  }

  // The typed-literal prefixes are dropped before a literal: N glued to it,
  // DATE, TIME and TIMESTAMP also with blanks and comments between (those
  // three, in a statement the stand-in computes and other than a whole
  // value of a VALUES row, written as the call that keeps the type and
  // checks its text). A literal that then
  // meets a literal or quoted name before it is kept apart by a blank, so
  // 'a'N'b' stays two literals.
  size_t LiteralPrefix(size_t i) {
    const RewriteToken& word = tokens_[i];
    size_t p = i + 1;
    if (IsWord(word, "DATE") || IsWord(word, "TIME") || IsWord(word, "TIMESTAMP"))
      p = SkipGaps(p);
    else if (!IsWord(word, "N"))
      return i;
    if (!At(p) || At(p)->kind != TokenKind::Literal) return i;
    if (!out_.empty() && (out_.back() == '\'' || out_.back() == '"')) out_ += ' ';
    if (!computes_ || IsWord(word, "N") || WholeRowValue(i, p + 1)) {
      if (!IsWord(word, "N")) WrittenPlain(FoldName(std::string(word.text)));
      return p;
    }
    // Where the stand-in computes the literal, it keeps its type in sight
    // of the typing.
    out_ += std::string(kDatetimeOfFunction) + '_' + FoldName(std::string(word.text)) + '(' +
            std::string(At(p)->text) + ')';
    return p + 1;
  }

  std::string_view sql_;
  std::vector<RewriteToken> tokens_;
  bool places_;  // tokens_ are of the statement's token places
  size_t sourceSize_;
  // The statement as written, read where a chain may name a sequence.
  mutable std::optional<TStatementReading> reading_;
  // A part's statement, and where the part starts in it.
  const Rewriter* whole_ = nullptr;
  size_t partAt_ = 0;
  std::string out_;
  bool making_ = false;
  std::vector<Token> made_;
  bool computes_ = false;
  // The typed literals written as plain strings: where each string starts
  // in out_, and its type.
  struct TPlainTyped {
    size_t at;
    std::string type;
  };
  std::vector<TPlainTyped> plainTyped_;
  // A row statement, where "<sequence>.NEXTVAL" names a sequence of the
  // user's schema; a definition keeps it, to be refused as a default.
  bool rowStatement_ = false;
  // A part of a query (a standard form's operand): its calls of a
  // schema's functions are the query's.
  bool inQuery_ = false;
};

}  // namespace

std::string WrittenSequenceValues(const std::string& stored) {
  const std::vector<RewriteToken> tokens = Tokenize(stored);
  std::string written;
  // The call as the rewriter writes it: NEXTVAL ( 'schema' , 'sequence' ).
  const auto call = [&tokens](size_t at, std::string& schema, std::string& sequence) -> size_t {
    size_t p = at;
    const auto next = [&tokens, &p]() -> const RewriteToken* {
      ++p;
      while (p < tokens.size() && tokens[p].kind == TokenKind::Blank) ++p;
      return p < tokens.size() ? &tokens[p] : nullptr;
    };
    if (!IsWord(tokens[at], kSequenceFunction) || (at > 0 && IsOther(tokens[at - 1], '.'))) return at;
    const RewriteToken* t = next();
    if (!t || !IsOther(*t, '(') || !(t = next())) return at;
    const std::optional<std::string> first = LiteralText(*t);
    if (!first || !(t = next()) || !IsOther(*t, ',') || !(t = next())) return at;
    const std::optional<std::string> second = LiteralText(*t);
    if (!second || !(t = next()) || !IsOther(*t, ')')) return at;
    schema = *first;
    sequence = *second;
    return p + 1;
  };
  for (size_t i = 0; i < tokens.size();) {
    std::string schema, sequence;
    if (const size_t end = call(i, schema, sequence); end != i) {
      written += (schema.empty() ? "" : ReferenceName(schema) + '.') + ReferenceName(sequence) + ".NEXTVAL";
      i = end;
    } else {
      written += tokens[i++].text;
    }
  }
  return written;
}

namespace {

TRewrittenStatement Rewritten(const std::string& sql, const std::vector<TTokenPlace>* places, bool withTokens) {
  const std::string marked = platform::ConvertMarkers(sql).text;
  // The places are those of the text as given: of no use once a marker changed it.
  Rewriter rewriter(marked, places && marked == sql ? places : nullptr);
  if (withTokens) rewriter.MakeTokens();
  TRewrittenStatement rewritten{rewriter.Run(), rewriter.MadeTokens(), {}};
  rewritten.typedLiterals = rewriter.TypedLiterals(rewritten.text);
  // Where SQLite alone computes, the stand-in types no comparison: SQLite
  // refuses the quantifier there.
  if (!rewriter.Computes()) return rewritten;
  std::string text = WithQuantifiedComparisons(rewritten.text);
  if (text != rewritten.text) {
    rewritten.text = std::move(text);
    rewritten.tokens.reset();
  }
  return rewritten;
}

}  // namespace

std::string RewriteStatement(const std::string& sql, const std::vector<TTokenPlace>* places) {
  return Rewritten(sql, places, false).text;
}

TRewrittenStatement RewriteStatementWithTokens(const std::string& sql, const std::vector<TTokenPlace>* places) {
  return Rewritten(sql, places, true);
}

}  // namespace symfoware
