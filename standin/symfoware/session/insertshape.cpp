#include "standin/symfoware/session/insertshape.h"

#include <sqlite3.h>

#include <QSqlDriver>
#include <QSqlError>
#include <QSqlResult>
#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <variant>

#include "platform/sqlbackend.h"
#include "platform/sqlmarkers.h"
#include "platform/textwidth.h"
#include "standin/symfoware/reading/createtable.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/values/decimal.h"
#include "standin/symfoware/values/lengthcheck.h"

namespace symfoware {

namespace {

std::atomic<unsigned long long> refusedBeforeWrite{0};

// More shapes than a script repeats; past it the kept ones start over.
constexpr size_t kKeptShapes = 64;
// The texts of INSERT shapes whose columns are kept in another order: more
// than the shapes kept, a script's statements each naming its columns
// otherwise.
constexpr size_t kOrderedTexts = 1024;
// A statement with more values than this is one of a kind: not kept.
constexpr size_t kMostShapedValues = 1000;
// The words and marks before an INSERT shape's VALUES, and the items of
// its column list or row, it usually has at most: room made at once
// instead of growing by doubling.
constexpr size_t kUsualCodeTokens = 64;
constexpr size_t kUsualRowItems = 16;

// The marks after which a minus is a sign, not a subtraction.
constexpr std::string_view kBeforeSign = "(,=<>+-*/|";

// Builds the shape from the statement's tokens: code is copied up to
// VALUES, whose rows' literals become markers; the blanks between tokens
// pass as written.
class TShaper {
 public:
  TShaper(const std::string& sql, const std::vector<Token>& tokens) : sql_(sql), tokens_(tokens) {}

  std::optional<TInsertShape> Run() {
    if (tokens_.empty() || !IsWordToken(tokens_.front(), {"INSERT"})) return std::nullopt;
    shape_.Text.reserve(sql_.size());
    // A row's values are fewer than its tokens by half.
    shape_.Values.reserve(tokens_.size() / 2);
    shape_.Code.reserve(kUsualCodeTokens);
    size_t at = 0;  // where what is shaped ends
    for (size_t i = 0; i < tokens_.size(); ++i) {
      const Token& token = tokens_[i];
      // A piece of a decimal taken with its first.
      if (token.begin < at) {
        if (token.end > at) return std::nullopt;
        continue;
      }
      if (!Gap(at, token.begin)) return std::nullopt;
      at = Piece(i);
      if (at == std::string::npos || shape_.Values.size() > kMostShapedValues) return std::nullopt;
    }
    if (!Gap(at, sql_.size()) || !inRows_ || depth_ != 0 || !rowSeen_) return std::nullopt;
    return std::move(shape_);
  }

 private:
  char Before(size_t at) const { return at > 0 ? sql_[at - 1] : ' '; }
  char After(size_t at) const { return at < sql_.size() ? sql_[at] : ' '; }
  static bool IsBlank(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  bool IsLiteral(const Token& token) const { return token.kind == Token::Word && sql_[token.begin] == '\''; }

  // The blanks and comments from `from` to `to`, between tokens: blanks
  // pass as written; comments stand only before the statement, whose
  // shape they are no part of.
  bool Gap(size_t from, size_t to) {
    for (size_t k = from; k < to;) {
      if (IsBlank(sql_[k])) {
        const size_t blanks = k;
        while (k < to && IsBlank(sql_[k])) ++k;
        shape_.Text.append(sql_, blanks, k - blanks);
        continue;
      }
      if (shape_.Text.find_first_not_of(" \t\r\n") != std::string::npos) return false;
      if (sql_.compare(k, 2, "--") == 0) {
        k = std::min(sql_.find('\n', k), to);
      } else if (sql_.compare(k, 2, "/*") == 0) {
        const size_t close = sql_.find("*/", k + 2);
        k = close == std::string::npos ? to : close + 2;
      } else {
        return false;  // a byte the locale calls a blank
      }
    }
    return true;
  }

  // Shapes the token at `i`, with the pieces of a decimal it starts:
  // where what it took ends; npos when the statement has no shape.
  size_t Piece(size_t i) {
    const Token& token = tokens_[i];
    const std::string_view text(sql_.data() + token.begin, token.end - token.begin);
    if (token.kind == Token::Quoted) {
      if (inRows_ && depth_ == 0) return std::string::npos;  // a name between rows ends them
      AppendCode(text);
      return token.end;
    }
    if (IsLiteral(token)) return Literal(token.begin, text) ? token.end : std::string::npos;
    if (const size_t decimal = DecimalEnd(i)) return Decimal(token.begin, decimal) ? decimal : std::string::npos;
    if (token.kind == Token::Word) {
      // Two words glued are one to SQLite.
      if (i > 0 && tokens_[i - 1].end == token.begin && tokens_[i - 1].kind == Token::Word && !IsLiteral(tokens_[i - 1]))
        return std::string::npos;
      return Word(token.begin, token.end) ? token.end : std::string::npos;
    }
    const char c = text.front();
    if (c == '?' || c == ';' || !Punctuation(c)) return std::string::npos;
    AppendCode(text.substr(0, 1));
    return token.end;
  }

  // A token of the code: before VALUES, its place is kept for OrderedInsert.
  void AppendCode(std::string_view text) {
    if (!inRows_) shape_.Code.emplace_back(shape_.Text.size(), shape_.Text.size() + text.size());
    shape_.Text += text;
  }

  // Where the code that holds the token at `i` ends: at the literal, the
  // quoted name or the comment after it.
  size_t CodeEnd(size_t i) const {
    for (size_t j = i + 1; j <= tokens_.size(); ++j) {
      const size_t gapEnd = j < tokens_.size() ? tokens_[j].begin : sql_.size();
      for (size_t k = tokens_[j - 1].end; k < gapEnd; ++k)
        if (!IsBlank(sql_[k])) return k;
      if (j < tokens_.size() && (tokens_[j].kind == Token::Quoted || IsLiteral(tokens_[j]))) return tokens_[j].begin;
    }
    return sql_.size();
  }

  // A literal of a row becomes a marker; one glued to a word (a blob's X)
  // stays, as does any before VALUES.
  bool Literal(size_t begin, std::string_view text) {
    if (inRows_ && depth_ == 0) return false;
    if (!inRows_) literalInCode_ = true;
    if (!inRows_ || platform::IsSqlNameChar(Before(begin)) || platform::IsSqlNameChar(After(begin + text.size()))) {
      shape_.Text += text;
      return true;
    }
    shape_.Text += '?';
    shape_.Values.push_back(ShapedValue(text));
    return true;
  }

  // Parentheses nest; between rows only a comma and blanks stand, within
  // them and before VALUES anything but a query (checked by word).
  bool Punctuation(char c) {
    if (c == '(') {
      rowSeen_ = rowSeen_ || (inRows_ && depth_ == 0);
      ++depth_;
      return true;
    }
    if (c == ')') return depth_-- > 0;
    return !inRows_ || depth_ > 0 || c == ',' || std::isspace(static_cast<unsigned char>(c));
  }

  bool Word(size_t begin, size_t end) {
    const std::string_view word(sql_.data() + begin, end - begin);
    if (platform::SameSqlWord(word, "SELECT")) return false;
    if (!inRows_) {
      if (platform::SameSqlWord(word, "VALUES")) {
        if (depth_ != 0) return false;
        if (!literalInCode_) shape_.ValuesAt = shape_.Text.size();
        inRows_ = true;
      }
      AppendCode(word);  // names and keywords pass as written
      return true;
    }
    if (depth_ == 0) return false;  // ON CONFLICT, RETURNING and the like
    if (platform::SameSqlWord(word, "NULL")) {
      shape_.Text += '?';
      shape_.Values.emplace_back(std::monostate());
      return true;
    }
    int64_t number = 0;
    bool integer = IsDigitByte(word.front()) && !PartOfNumber(begin, end);
    if (integer) {
      const std::from_chars_result read = std::from_chars(word.data(), word.data() + word.size(), number);
      integer = read.ec == std::errc() && read.ptr == word.data() + word.size();
    }
    if (!integer) {
      shape_.Text += word;
      return true;
    }
    shape_.Text += '?';
    shape_.Values.emplace_back(static_cast<long long>(number));
    return true;
  }

  // The end of a number of a row written with a point or an exponent
  // (1.5, .5, 2., 1e5, 1.5E-3) that starts at the token at `i`, not glued
  // to a name or another point, of no more digits than a double holds (a
  // longer one is the exact splice's); 0 for anything else.
  size_t DecimalEnd(size_t i) const {
    const size_t begin = tokens_[i].begin;
    const char first = sql_[begin];
    if (!inRows_ || depth_ == 0 || Before(begin) == '.' || platform::IsSqlNameChar(Before(begin)) ||
        !(IsDigitByte(first) || (first == '.' && IsDigitByte(After(begin + 1)))))
      return 0;
    const size_t stop = NumberLiteralEnd(sql_, begin);
    const std::string_view number(sql_.data() + begin, stop - begin);
    const std::string_view mantissa = number.substr(0, number.find_first_of("eE"));
    if (number.find_first_of(".eE") == std::string_view::npos || After(stop) == '.' ||
        platform::IsSqlNameChar(After(stop)) ||
        static_cast<size_t>(std::count_if(mantissa.begin(), mantissa.end(), IsDigitByte)) > static_cast<size_t>(kDoubleDigits) ||
        stop > CodeEnd(i))
      return 0;
    return stop;
  }

  // A decimal becomes its marker; a minus before it that is its sign goes
  // into its value, as SQLite reads "-0.0" as a negative zero. A zero
  // another minus negates is no value of a shape: its sign is the literal's.
  bool Decimal(size_t begin, size_t end) {
    TShapedDecimal value{std::string(sql_, begin, end - begin)};
    std::string& text = shape_.Text;
    if (TakeSign(text)) {
      value.Text.insert(0, 1, '-');
    } else if (Negated(text)) {
      if (IsZeroLiteral(value.Text)) return false;
      shape_.Negated.push_back(shape_.Values.size());
    }
    text += kDecimalMarker;
    shape_.Values.emplace_back(std::move(value));
    return true;
  }

  // Digits that are a piece of a wider number: beside a decimal point, or
  // an exponent's after "1e+".
  bool PartOfNumber(size_t begin, size_t end) const {
    if (Before(begin) == '.' || After(end) == '.') return true;
    const char sign = Before(begin);
    if ((sign != '+' && sign != '-') || begin < 2) return false;
    const char mantissa = sql_[begin - 2];
    return platform::IsSqlNameChar(mantissa) || mantissa == '.';
  }

  const std::string& sql_;
  const std::vector<Token>& tokens_;
  TInsertShape shape_;
  bool literalInCode_ = false;
  bool inRows_ = false;
  bool rowSeen_ = false;
  int depth_ = 0;
};

// The failure the row check's run on `values` gives, as the row's run
// would give it, when it refuses them; none when it takes them or fails
// for a reason of its own (the run decides then).
std::optional<QSqlError> RowCheckRefusal(const TRowCheck& check, const std::vector<TShapedValue>& values) {
  sqlite3_stmt* stmt = check.stmt.get();
  sqlite3* db = sqlite3_db_handle(stmt);
  const int markers = sqlite3_bind_parameter_count(stmt);
  bool bound = true;
  for (int at = 1; at <= markers && bound; ++at)
    bound = BindShapedValue(stmt, at, values[static_cast<size_t>(at - 1)], false) == SQLITE_OK;
  const int rc = bound ? sqlite3_step(stmt) : SQLITE_MISUSE;
  std::optional<QSqlError> refusal;
  if (rc == SQLITE_ERROR && check.refuses(sqlite3_errmsg(db)))
    refusal = DriverFailure(db, kDriverFetchFailure, QSqlError::ConnectionError, sqlite3_reset(stmt));
  else
    sqlite3_reset(stmt);
  sqlite3_clear_bindings(stmt);
  return refusal;
}

}  // namespace

// A result that gives no rows: what a row write or a refusal leaves Qt's
// query to read.
class TRowlessResult : public QSqlResult {
 public:
  explicit TRowlessResult(const QSqlDriver* driver) : QSqlResult(driver) {}

 protected:
  QVariant data(int) override { return {}; }
  bool isNull(int) override { return true; }
  bool reset(const QString&) override { return false; }
  bool fetch(int) override { return false; }
  bool fetchFirst() override { return false; }
  bool fetchLast() override { return false; }
  int size() override { return -1; }
  int numRowsAffected() override { return -1; }
};

// A kept statement the stand-in steps itself: Qt's binding makes a name
// for each value and converts each text twice, more than the step costs.
// Its failures read as those of Qt's own query.
class TShapedResult : public TRowlessResult {
 public:
  TShapedResult(const QSqlDriver* driver, sqlite3_stmt* stmt, const std::string& text)
      : TRowlessResult(driver), stmt_(stmt), shown_(text) {
    setQuery(QString::fromStdString(text));
  }
  ~TShapedResult() override { sqlite3_finalize(stmt_); }
  TShapedResult(const TShapedResult&) = delete;
  TShapedResult& operator=(const TShapedResult&) = delete;

  QVariant handle() const override { return QVariant::fromValue(static_cast<void*>(stmt_)); }

  // `text` is the statement's shape as written, which its query shows.
  bool Run(const std::string& text, const std::vector<TShapedValue>& values, const TRowCheck* check) {
    if (text != shown_) {
      shown_ = text;
      setQuery(QString::fromStdString(text));
    }
    setActive(false);
    setLastError(QSqlError());
    if (check && Refused(values, *check)) {
      setSelect(false);
      return false;
    }
    for (size_t i = 0; i < values.size(); ++i) {
      const int rc = Bind(static_cast<int>(i) + 1, values[i]);
      if (rc != SQLITE_OK) {
        setLastError(Failure("Unable to bind parameters", QSqlError::StatementError, rc));
        sqlite3_clear_bindings(stmt_);
        return false;
      }
    }
    const int rc = sqlite3_step(stmt_);
    bool ok = rc == SQLITE_DONE || rc == SQLITE_ROW;
    if (ok) {
      sqlite3_reset(stmt_);
    } else if (rc == SQLITE_CONSTRAINT || rc == SQLITE_ERROR) {
      // The reset gives the step's own failure and its message.
      setLastError(Failure(kDriverFetchFailure, QSqlError::ConnectionError, sqlite3_reset(stmt_)));
    } else {
      setLastError(Failure(kDriverFetchFailure, QSqlError::ConnectionError, rc));
      sqlite3_reset(stmt_);
    }
    // The texts bound are the caller's, gone after it.
    sqlite3_clear_bindings(stmt_);
    // Active as Qt's query is once run: its count of rows is read then.
    setSelect(false);
    setActive(ok);
    return ok;
  }

 protected:
  int numRowsAffected() override { return sqlite3_changes(sqlite3_db_handle(stmt_)); }

 private:
  int Bind(int at, const TShapedValue& value) { return BindShapedValue(stmt_, at, value, false); }

  // Whether the row check refuses the values, its failure set as the run's
  // would be; a failure of the check's own lets the run decide.
  bool Refused(const std::vector<TShapedValue>& values, const TRowCheck& check) {
    std::optional<QSqlError> refusal = RowCheckRefusal(check, values);
    if (!refusal) return false;
    setLastError(*std::move(refusal));
    CountRowRefusedBeforeWrite();
    return true;
  }

  // The failure as Qt's SQLite driver words it.
  QSqlError Failure(const char* what, QSqlError::ErrorType type, int code) const {
    return DriverFailure(sqlite3_db_handle(stmt_), what, type, code);
  }

  sqlite3_stmt* stmt_;
  std::string shown_;
};

// A statement SQLite refused to prepare, as Qt's query reports one: the
// failure given, the statement's text as the query was given it.
class TRefusedResult : public TRowlessResult {
 public:
  explicit TRefusedResult(const QSqlDriver* driver) : TRowlessResult(driver) {}

  bool Refuse(const QString& text, const QSqlError& failure) {
    setQuery(text.trimmed());
    setActive(false);
    setAt(QSql::BeforeFirstRow);
    setLastError(failure);
    return false;
  }
};

bool TakeSign(std::string& text) {
  const size_t minus = text.find_last_not_of(" \t\r\n");
  if (minus == std::string::npos || minus == 0 || text[minus] != '-') return false;
  const size_t before = text.find_last_not_of(" \t\r\n", minus - 1);
  if (before == std::string::npos || kBeforeSign.find(text[before]) == std::string_view::npos) return false;
  text.erase(minus);
  return true;
}

bool Negated(std::string_view text) {
  const size_t before = text.find_last_not_of(" \t\r\n(");
  return before != std::string_view::npos && text[before] == '-';
}

bool IsZeroLiteral(std::string_view literal) {
  const std::string_view mantissa = literal.substr(0, literal.find_first_of("eE"));
  return mantissa.find_first_of("123456789") == std::string_view::npos;
}

void ReadShapedValue(std::string_view literal, TShapedValue& value) {
  if (literal.empty() || literal.front() != '\'') {
    if (platform::SameSqlWord(literal, "NULL")) {
      value = std::monostate();
    } else if (literal.find_first_of(".eE") != std::string_view::npos) {
      // Read into the room of the value it replaces, keeping its sign.
      TShapedDecimal* decimal = std::get_if<TShapedDecimal>(&value);
      if (!decimal) decimal = &value.emplace<TShapedDecimal>();
      const bool negative = !decimal->Text.empty() && decimal->Text.front() == '-';
      decimal->Text.assign(negative ? "-" : "");
      decimal->Text.append(literal);
    } else {
      long long number = 0;
      std::from_chars(literal.data(), literal.data() + literal.size(), number);
      value = number;
    }
    return;
  }
  // Read into the room of the value it replaces: a kept shape's holes are
  // read again for each statement.
  std::string* text = std::get_if<std::string>(&value);
  if (!text) text = &value.emplace<std::string>();
  text->clear();
  // The runs between quotes; '' stands for one quote.
  std::string_view rest = literal.substr(1, literal.size() - 2);
  for (size_t quote = rest.find('\''); quote != std::string_view::npos; quote = rest.find('\'')) {
    text->append(rest.substr(0, quote + 1));
    rest.remove_prefix(std::min(quote + 2, rest.size()));
  }
  text->append(rest);
}

bool SameLiteral(const TShapedValue& shaped, const TShapedValue& literal) {
  const auto* decimal = std::get_if<TShapedDecimal>(&shaped);
  const auto* written = std::get_if<TShapedDecimal>(&literal);
  if (!decimal || !written) return shaped == literal;
  const std::string_view text(decimal->Text);
  return (text.starts_with('-') ? text.substr(1) : text) == written->Text;
}

int BindShapedValue(sqlite3_stmt* stmt, int at, const TShapedValue& value, bool copy) {
  if (const long long* number = std::get_if<long long>(&value)) return sqlite3_bind_int64(stmt, at, *number);
  if (std::holds_alternative<std::monostate>(value)) return sqlite3_bind_null(stmt, at);
  const std::string& text =
      std::holds_alternative<TShapedDecimal>(value) ? std::get<TShapedDecimal>(value).Text : std::get<std::string>(value);
  if (IsValidUtf8(text))
    return BindText(stmt, at, text, copy ? SQLITE_TRANSIENT : SQLITE_STATIC);
  // Bytes that are no UTF-8 go in as Qt reads them in the statement.
  // A byte order mark at its start is kept as within the statement.
  QStringDecoder decoder(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
  const QByteArray read = QString(decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())))).toUtf8();
  return sqlite3_bind_text(stmt, at, read.constData(), static_cast<int>(read.size()), SQLITE_TRANSIENT);
}

TShapedValue ShapedValue(std::string_view literal) {
  TShapedValue value;
  ReadShapedValue(literal, value);
  return value;
}

std::optional<TInsertShape> InsertShape(const std::string& sql, const std::vector<Token>& tokens) {
  return TShaper(sql, tokens).Run();
}

std::optional<TInsertShape> InsertShape(const std::string& sql) {
  std::vector<Token> tokens;
  try {
    tokens = Tokens(sql);
  } catch (const platform::SqlError&) {
    return std::nullopt;  // an open quote: no statement of a shape
  }
  return InsertShape(sql, tokens);
}

void CountRowRefusedBeforeWrite() { refusedBeforeWrite.fetch_add(1, std::memory_order_relaxed); }

unsigned long long RowsRefusedBeforeWrite() { return refusedBeforeWrite.load(); }

namespace {

// The code of an INSERT shape before its VALUES (the first such word of
// its code, insertshape's own) cut into its words, marks and quoted names,
// views of `text`, into `tokens`: where VALUES stands; npos when none does
// or a literal comes before it.
size_t CodeBeforeValues(std::string_view text, std::vector<std::string_view>& tokens) {
  for (const platform::SqlSpan& span : platform::SplitSqlSpans(text)) {
    const std::string_view part = text.substr(span.begin, span.end - span.begin);
    if (span.kind == platform::SqlSpanKind::Literal) return std::string::npos;
    if (span.kind == platform::SqlSpanKind::QuotedName) tokens.push_back(part);
    if (span.kind != platform::SqlSpanKind::Code) continue;
    for (size_t i = 0; i < part.size();) {
      size_t stop = i + 1;
      if (platform::IsSqlNameChar(part[i]))
        while (stop < part.size() && platform::IsSqlNameChar(part[stop])) ++stop;
      const std::string_view token = part.substr(i, stop - i);
      if (platform::SameSqlWord(token, "VALUES")) return span.begin + i;
      if (!std::isspace(static_cast<unsigned char>(part[i]))) tokens.push_back(token);
      i = stop;
    }
  }
  return std::string::npos;
}

bool IsQuotedColumn(std::string_view token) { return token.size() >= 2 && token.front() == '"' && token.back() == '"'; }

// Whether a token of a column list is a column's name.
bool IsColumnName(std::string_view token) {
  return IsQuotedColumn(token) ||
         (!token.empty() && platform::IsSqlNameChar(token.front()) && !IsDigitByte(token.front()));
}

// A column's name as written in a column list, as SQLite reads it.
std::optional<std::string> ColumnName(std::string_view token) {
  if (!IsColumnName(token)) return std::nullopt;
  if (!IsQuotedColumn(token)) return std::string(token);
  std::string name;
  for (size_t i = 1; i + 1 < token.size(); ++i) {
    name += token[i];
    if (token[i] == '"') ++i;  // "" stands for one
  }
  return name;
}

// The items of the one row after VALUES at `values`, each a plain marker or
// a decimal's; none when the row is not of holes alone.
std::optional<std::vector<std::string_view>> RowHoles(const std::string& text, size_t values) {
  std::string_view rest = std::string_view(text).substr(values + std::char_traits<char>::length("VALUES"));
  const size_t open = rest.find_first_not_of(" \t\r\n");
  const size_t close = rest.find_last_not_of(" \t\r\n");
  if (open == std::string_view::npos || rest[open] != '(' || rest[close] != ')') return std::nullopt;
  rest = rest.substr(open + 1, close - open - 1);
  std::vector<std::string_view> holes;
  holes.reserve(kUsualRowItems);
  int depth = 0;
  size_t itemStart = 0;
  for (size_t i = 0; i <= rest.size(); ++i) {
    const char c = i < rest.size() ? rest[i] : ',';
    depth += (c == '(') - (c == ')');
    if (c != ',' || depth != 0) continue;
    std::string_view item = rest.substr(itemStart, i - itemStart);
    const size_t first = item.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return std::nullopt;
    item = item.substr(first, item.find_last_not_of(" \t\r\n") - first + 1);
    if (item != "?" && item != kDecimalMarker) return std::nullopt;
    holes.push_back(item);
    itemStart = i + 1;
  }
  return holes;
}

// The column list at the end of `tokens` (the code before VALUES), its
// names as written, into `names`; `tokens` keeps what comes before it.
// False when the code ends with no list or one not of names and commas.
bool TakeColumnList(std::vector<std::string_view>& tokens, std::vector<std::string_view>& names) {
  if (tokens.empty() || tokens.back() != ")") return false;
  const auto opening = std::find(tokens.rbegin(), tokens.rend(), "(");
  if (opening == tokens.rend()) return false;
  for (auto at = opening.base(); at != tokens.end() - 1; ++at) {
    const bool name = (at - opening.base()) % 2 == 0;
    if (name ? !IsColumnName(*at) : *at != ",") return false;
    if (name) names.push_back(*at);
  }
  tokens.erase(opening.base() - 1, tokens.end());
  return true;
}

}  // namespace

std::optional<TInsertColumns> InsertColumns(const std::string& text) {
  std::vector<std::string_view> tokens, written;
  const size_t values = CodeBeforeValues(text, tokens);
  if (values == std::string::npos) return std::nullopt;
  const std::optional<std::vector<std::string_view>> holes = RowHoles(text, values);
  if (!holes) return std::nullopt;
  TInsertColumns row;
  for (const std::string_view hole : *holes) row.decimal.push_back(hole != "?");
  // The column list, when the code before VALUES ends with one.
  if (tokens.empty() || tokens.back() != ")") return row;
  if (!TakeColumnList(tokens, written)) return std::nullopt;
  row.named = true;
  for (const std::string_view name : written) row.names.push_back(*ColumnName(name));
  if (row.names.size() != row.decimal.size()) return std::nullopt;
  return row;
}

std::optional<std::string> OrderedInsert(const std::string& text, std::vector<size_t>& order,
                                         const TInsertShape* shape) {
  std::vector<std::string_view> tokens, written;
  tokens.reserve(kUsualCodeTokens);
  written.reserve(kUsualRowItems);
  size_t values = std::string::npos;
  if (!shape) {
    values = CodeBeforeValues(text, tokens);
  } else if ((values = shape->ValuesAt) != std::string::npos) {
    for (const auto& [begin, end] : shape->Code) tokens.emplace_back(text.data() + begin, end - begin);
  }
  if (values == std::string::npos) return std::nullopt;
  const std::optional<std::vector<std::string_view>> holes = RowHoles(text, values);
  if (!holes || !TakeColumnList(tokens, written) || written.size() != holes->size()) return std::nullopt;
  // SQLite reads a column's name with its ASCII letters in either case.
  std::vector<std::string> keys;
  keys.reserve(written.size());
  for (const std::string_view name : written) {
    std::string key = *ColumnName(name);
    for (char& c : key) c = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    keys.push_back(std::move(key));
  }
  order.resize(written.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  for (size_t i = 1; i < order.size(); ++i)
    if (keys[order[i - 1]] == keys[order[i]]) return std::nullopt;
  std::string ordered;
  ordered.reserve(text.size());
  for (const std::string_view token : tokens) ordered.append(token).append(1, ' ');
  for (size_t i = 0; i < order.size(); ++i) ordered.append(i == 0 ? "(" : ", ").append(written[order[i]]);
  ordered += ") VALUES ";
  for (size_t i = 0; i < order.size(); ++i) ordered.append(i == 0 ? "(" : ", ").append((*holes)[order[i]]);
  ordered += ')';
  return ordered;
}

TPassed PassedBy(std::string_view declared) {
  std::string type(declared);
  for (char& c : type) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const auto has = [&](std::string_view part) { return type.find(part) != std::string::npos; };
  if (has("INT")) return TPassed::Integer;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return TPassed::Text;
  if (has("BLOB") || type.empty()) return TPassed::Both;
  if (has("REAL") || has("FLOA") || has("DOUB")) return TPassed::Neither;
  return TPassed::Integer;  // NUMERIC keeps an integer as it is, reads a text as a number
}

TShapedStatements::TShapedStatements(const QSqlDatabase& db)
    : db_(db), refused_(new TRefusedResult(db_.driver())), refusedQuery_(std::make_unique<QSqlQuery>(refused_)) {}

TShapedStatements::~TShapedStatements() = default;

namespace {

// SQLite's reading of a name: its ASCII letters in either case.
bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

// A table's column as SQLite hands its value to the row's triggers.
struct TTableColumn {
  std::string name;
  TPassed passed;
  bool nullDefault;  // a row without it has NULL
  std::optional<size_t> value;  // the row's value that fills it
};

// The columns of `schema`.`table`; none when one is generated.
std::optional<std::vector<TTableColumn>> TableColumns(sqlite3* db, const QString& schema, const QString& table) {
  sqlite3_stmt* info = nullptr;
  sqlite3_prepare_v2(db, "SELECT name, type, dflt_value IS NULL, hidden FROM pragma_table_xinfo(?1, ?2)", -1, &info,
                     nullptr);
  const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(info, sqlite3_finalize);
  const QByteArray tableName = table.toUtf8(), schemaName = schema.toUtf8();
  sqlite3_bind_text(info, 1, tableName.constData(), static_cast<int>(tableName.size()), SQLITE_STATIC);
  sqlite3_bind_text(info, 2, schemaName.constData(), static_cast<int>(schemaName.size()), SQLITE_STATIC);
  std::vector<TTableColumn> columns;
  int rc = SQLITE_ROW;
  while ((rc = sqlite3_step(info)) == SQLITE_ROW) {
    if (sqlite3_column_int(info, 3) != 0) return std::nullopt;
    const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(info, 1));
    columns.push_back({reinterpret_cast<const char*>(sqlite3_column_text(info, 0)), PassedBy(type ? type : ""),
                       sqlite3_column_int(info, 2) != 0, std::nullopt});
  }
  if (rc != SQLITE_DONE || columns.empty()) return std::nullopt;
  return columns;
}

// Whether a failure is one of the row's refusals the checks word.
bool ValueRefused(std::string_view message) {
  return std::any_of(std::begin(kValueRefusals), std::end(kValueRefusals),
                     [&](const char* refusal) { return message.starts_with(refusal); });
}

}  // namespace

std::optional<TRowCheck> MakeRowCheck(sqlite3* db, TLengthChecks& lengths, const QString& schema,
                                      const QString& table, const std::string& text) {
  const std::optional<TInsertColumns> row = InsertColumns(text);
  // A file SQLite may not write fails the run before its triggers.
  if (!row || sqlite3_db_readonly(db, schema.toUtf8().constData()) != 0) return std::nullopt;
  std::optional<std::vector<TTableColumn>> columns = TableColumns(db, schema, table);
  if (!columns || (!row->named && row->decimal.size() != columns->size())) return std::nullopt;
  for (size_t i = 0; i < row->decimal.size(); ++i) {
    const auto column = row->named ? std::find_if(columns->begin(), columns->end(),
                                                  [&](const TTableColumn& c) { return SameName(c.name, row->names[i]); })
                                   : columns->begin() + static_cast<std::ptrdiff_t>(i);
    if (column == columns->end() || column->value) return std::nullopt;
    column->value = i;
  }
  TRowCheck check;
  const std::optional<std::string> select = lengths.InsertCheck(schema, table, [&](const QString& name) -> std::optional<QString> {
    const std::string wanted = name.toStdString();
    const auto column = std::find_if(columns->begin(), columns->end(),
                                     [&](const TTableColumn& c) { return SameName(c.name, wanted); });
    if (column == columns->end()) return std::nullopt;
    if (!column->value) return column->nullDefault ? std::optional<QString>(QStringLiteral("NULL")) : std::nullopt;
    if (row->decimal[*column->value]) return std::nullopt;
    check.holes.emplace_back(*column->value, column->passed);
    return '?' + QString::number(*column->value + 1);
  });
  if (!select) return std::nullopt;
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v3(db, select->c_str(), static_cast<int>(select->size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                         nullptr) != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return std::nullopt;
  }
  check.stmt.reset(stmt, sqlite3_finalize);
  check.refuses = ValueRefused;
  return check;
}

namespace {

// Whether each hole the check reads holds a value its column passes on as bound.
bool PassedAsBound(const TRowCheck& check, const std::vector<TShapedValue>& values) {
  return std::all_of(check.holes.begin(), check.holes.end(), [&](const std::pair<size_t, TPassed>& hole) {
    const TShapedValue& value = values[hole.first];
    if (std::holds_alternative<std::monostate>(value)) return true;
    const TPassed passed = hole.second;
    if (std::holds_alternative<std::string>(value)) return passed == TPassed::Text || passed == TPassed::Both;
    if (std::holds_alternative<long long>(value)) return passed == TPassed::Integer || passed == TPassed::Both;
    return false;
  });
}

}  // namespace

const TRowCheck* TShapedStatements::CheckOf(TKept& shaped, const std::string& text,
                                           const std::vector<TShapedValue>& values, const TMakeRowCheck* check,
                                           unsigned long long checkAt) {
  if (!check || !shaped.checksRows) return nullptr;
  if (shaped.checkAt != checkAt) {
    shaped.check = (*check)(text);
    shaped.checkAt = checkAt;
  }
  return shaped.check && PassedAsBound(*shaped.check, values) ? &*shaped.check : nullptr;
}

TShapedStatements::TKept* TShapedStatements::FindWritten(const std::string& text, bool prepare) {
  if (const auto kept = kept_.find(text); kept != kept_.end()) return &kept->second;
  // Names that are no UTF-8 are read as Qt reads the statement's text.
  if (!prepare || !IsValidUtf8(text)) return nullptr;
  sqlite3* db = SqliteHandle(db_);
  sqlite3_stmt* stmt = nullptr;
  const int rc =
      sqlite3_prepare_v3(db, text.c_str(), static_cast<int>(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
  if (kept_.size() >= kKeptShapes) kept_.clear();
  if (rc != SQLITE_OK || !stmt) {
    sqlite3_finalize(stmt);
    // Kept refused until the schemas may have changed (Forget): each
    // failed compile reads every schema's version again.
    return &kept_.emplace(text, TKept{nullptr, nullptr, std::nullopt, std::nullopt, false}).first->second;
  }
  auto* result = new TShapedResult(db_.driver(), stmt, text);
  return &kept_.emplace(text, TKept{std::make_unique<QSqlQuery>(result), result, std::nullopt, std::nullopt, false})
              .first->second;
}

TShapedStatements::TKept* TShapedStatements::Find(const std::string& text, const std::vector<TShapedValue>*& values,
                                                  const std::string*& key, bool prepare, const TInsertShape* shape) {
  key = &text;
  const auto ordered = [&](const TOrdered& alias, TKept& shaped) {
    if (alias.order.size() != values->size()) return static_cast<TKept*>(nullptr);
    orderedValues_.resize(alias.order.size());
    for (size_t i = 0; i < alias.order.size(); ++i) orderedValues_[i] = (*values)[alias.order[i]];
    values = &orderedValues_;
    key = &alias.key;
    return &shaped;
  };
  // One whose order is known is found in it.
  if (shape && !shape->Ordered.empty() && shape->OrderedHoles.size() == values->size()) {
    if (TKept* shaped = FindWritten(shape->Ordered, prepare); shaped && shaped->result) {
      orderedValues_.resize(values->size());
      for (size_t i = 0; i < orderedValues_.size(); ++i) orderedValues_[i] = (*values)[shape->OrderedHoles[i]];
      values = &orderedValues_;
      key = &shape->Ordered;
      return shaped;
    }
    return FindWritten(text, prepare);
  }
  // A text seen before is found at once, in the order it was kept in.
  if (const auto alias = ordered_.find(text); alias != ordered_.end()) {
    if (const auto kept = kept_.find(alias->second.key); kept != kept_.end() && kept->second.result)
      if (TKept* shaped = ordered(alias->second, kept->second)) return shaped;
  } else if (const auto kept = kept_.find(text); kept != kept_.end()) {
    return &kept->second;
  }
  // One that SQLite refuses in that order is prepared as written: its
  // refusal names what the statement wrote first.
  TOrdered alias;
  if (std::optional<std::string> columns = OrderedInsert(text, alias.order, shape)) {
    alias.key = *std::move(columns);
    if (TKept* shaped = FindWritten(alias.key, prepare); shaped && shaped->result) {
      if (ordered_.size() >= kOrderedTexts) ordered_.clear();
      return ordered(ordered_.insert_or_assign(text, std::move(alias)).first->second, *shaped);
    }
  }
  return FindWritten(text, prepare);
}

std::optional<bool> TShapedStatements::Exec(QSqlQuery*& query, const std::string& text,
                                            const std::vector<TShapedValue>& values, const TMakeRowCheck* check,
                                            unsigned long long checkAt, const TInsertShape* shape) {
  const std::vector<TShapedValue>* bound = &values;
  const std::string* key = nullptr;
  TKept* found = Find(text, bound, key, true, shape);
  if (!found || !found->result) return std::nullopt;
  TKept& shaped = *found;
  query = shaped.query.get();
  const bool ran = shaped.result->Run(text, *bound, CheckOf(shaped, *key, *bound, check, checkAt));
  // A shape SQLite refused a row of for a value checks its rows first from
  // then on: a script repeating refused rows takes no lock for them, one
  // whose rows are taken pays no check.
  if (!ran && ValueRefused(shaped.query->lastError().databaseText().toStdString())) shaped.checksRows = true;
  return ran;
}

std::optional<QSqlError> TShapedStatements::RowRefusal(const std::string& text, const std::vector<TShapedValue>& values,
                                                       const TMakeRowCheck& check, unsigned long long checkAt) {
  const std::vector<TShapedValue>* bound = &values;
  const std::string* key = nullptr;
  TKept* shaped = Find(text, bound, key, false);
  if (!shaped || !shaped->result) return std::nullopt;
  const TRowCheck* rowCheck = CheckOf(*shaped, *key, *bound, &check, checkAt);
  return rowCheck ? RowCheckRefusal(*rowCheck, *bound) : std::nullopt;
}

bool TShapedStatements::Refuse(QSqlQuery*& query, const std::string& text, const QSqlError& failure) {
  query = refusedQuery_.get();
  return refused_->Refuse(QString::fromStdString(text), failure);
}

}  // namespace symfoware
