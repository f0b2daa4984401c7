#include "standin/symfoware/insertshape.h"

#include <QString>

#include <cctype>
#include <charconv>
#include <cstdint>
#include <string_view>
#include <system_error>

#include "platform/sqlmarkers.h"
#include "standin/symfoware/createtable.h"
#include "standin/symfoware/parser.h"

namespace symfoware {

namespace {

// More shapes than a script repeats; past it the kept ones start over.
constexpr size_t kKeptShapes = 64;
// A statement with more values than this is one of a kind: not kept.
constexpr size_t kMostShapedValues = 1000;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Builds the shape span by span: code is copied up to VALUES, whose rows'
// literals become markers.
class TShaper {
 public:
  explicit TShaper(const std::string& sql) : sql_(sql) {}

  std::optional<TInsertShape> Run() {
    if (!StartsWithWord(std::string_view(sql_).substr(StatementStart(sql_)), "INSERT")) return std::nullopt;
    for (const platform::SqlSpan& span : platform::SplitSqlSpans(sql_)) {
      const std::string_view text(sql_.data() + span.begin, span.end - span.begin);
      bool ok = true;
      switch (span.kind) {
        case platform::SqlSpanKind::Code:
          ok = Code(span.begin, span.end);
          break;
        case platform::SqlSpanKind::Literal:
          ok = Literal(span.begin, text);
          break;
        case platform::SqlSpanKind::QuotedName:
          ok = !inRows_ || depth_ > 0;  // a name between rows ends them
          shape_.Text += text;
          break;
        case platform::SqlSpanKind::Comment:
          // Comments before the statement are no part of its shape.
          ok = shape_.Text.find_first_not_of(" \t\r\n") == std::string::npos;
          break;
      }
      if (!ok || shape_.Values.size() > kMostShapedValues) return std::nullopt;
    }
    if (!inRows_ || depth_ != 0 || !rowSeen_) return std::nullopt;
    return std::move(shape_);
  }

 private:
  char Before(size_t at) const { return at > 0 ? sql_[at - 1] : ' '; }
  char After(size_t at) const { return at < sql_.size() ? sql_[at] : ' '; }

  // A literal of a row becomes a marker; one glued to a word (a blob's X)
  // stays, as does any before VALUES.
  bool Literal(size_t begin, std::string_view text) {
    const bool closed = text.size() >= 2 && text.back() == '\'';
    if (!closed) return false;
    if (inRows_ && depth_ == 0) return false;
    if (!inRows_ || platform::IsSqlNameChar(Before(begin)) || platform::IsSqlNameChar(After(begin + text.size()))) {
      shape_.Text += text;
      return true;
    }
    std::string value;
    value.reserve(text.size() - 2);
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      value += text[i];
      if (text[i] == '\'') ++i;  // '' stands for one quote
    }
    shape_.Text += '?';
    shape_.Values.emplace_back(QString::fromStdString(value));
    return true;
  }

  bool Code(size_t begin, size_t end) {
    for (size_t i = begin; i < end;) {
      const char c = sql_[i];
      if (platform::IsSqlNameChar(c)) {
        size_t stop = i + 1;
        while (stop < end && platform::IsSqlNameChar(sql_[stop])) ++stop;
        if (!Word(i, stop)) return false;
        i = stop;
        continue;
      }
      if (c == '?' || c == ';' || !Punctuation(c)) return false;
      shape_.Text += c;
      ++i;
    }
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
        inRows_ = true;
      }
      shape_.Text += word;  // names and keywords pass as written
      return true;
    }
    if (depth_ == 0) return false;  // ON CONFLICT, RETURNING and the like
    int64_t number = 0;
    bool integer = IsDigit(word.front()) && !PartOfNumber(begin, end);
    if (integer) {
      const std::from_chars_result read = std::from_chars(word.data(), word.data() + word.size(), number);
      integer = read.ec == std::errc() && read.ptr == word.data() + word.size();
    }
    if (!integer) {
      shape_.Text += word;
      return true;
    }
    shape_.Text += '?';
    shape_.Values.emplace_back(static_cast<qlonglong>(number));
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
  TInsertShape shape_;
  bool inRows_ = false;
  bool rowSeen_ = false;
  int depth_ = 0;
};

}  // namespace

std::optional<TInsertShape> InsertShape(const std::string& sql) { return TShaper(sql).Run(); }

std::optional<bool> TShapedStatements::Exec(QSqlQuery*& query, const std::string& sql) {
  std::optional<TInsertShape> shape = InsertShape(sql);
  if (!shape) return std::nullopt;
  auto kept = kept_.find(shape->Text);
  if (kept == kept_.end()) {
    if (kept_.size() >= kKeptShapes) kept_.clear();
    QSqlQuery prepared(db_);
    prepared.setForwardOnly(true);
    if (!prepared.prepare(QString::fromStdString(shape->Text))) return std::nullopt;
    kept = kept_.emplace(std::move(shape->Text), std::move(prepared)).first;
  }
  query = &kept->second;
  for (size_t i = 0; i < shape->Values.size(); ++i) query->bindValue(static_cast<int>(i), shape->Values[i]);
  return query->exec();
}

}  // namespace symfoware
