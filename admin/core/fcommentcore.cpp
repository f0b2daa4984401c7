/*
 * Reads and shows the stored comment of a procedure or function. CommentSQL builds the catalogue
 * query for an object kind, and the caller binds its named parameters. CommentRows turns the
 * fetched values into grid rows and CommentCells into their cells. CommentPieces splits a row's
 * comment into coloured runs for drawing, with kNoComment drawn wholly red.
 */
#include "admin/core/fcommentcore.h"

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "platform/textwidth.h"

namespace {

// The outer join keeps a procedure that has no comment: it still yields a row, whose comment value
// is null. "WHERE 0 = 0" lets each later filter begin with AND.
constexpr char kBaseSql[] =
    " SELECT B.COMMENT_VALUE COMMENT_VALUE  FROM RDBII_SYSTEM.RDBII_PROC A  LEFT OUTER JOIN "
    "RDBII_SYSTEM.RDBII_COMMENT B  ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND "
    "A.PROCEDURE_CODE = B.TABLE_CODE  WHERE 0 = 0 ";
constexpr char kProcedureSql[] = " AND A.PROCEDURE_TYPE = 1 AND ROUTINE_TYPE = 0 ";
// The catalogue stores functions with routine type 0 like the object lists
// read them, so the procedure type alone tells a function.
constexpr char kFunctionSql[] = " AND A.PROCEDURE_TYPE = 2 ";
constexpr char kObjectSql[] = " AND DB_NAME = :DB_NAME  AND SCHEMA_NAME = :SCHEMA  AND PROCEDURE_NAME = :NAME ";

constexpr char32_t kCommentTab = U'\t';
constexpr char32_t kCr = U'\r';
constexpr char32_t kLf = U'\n';
constexpr char32_t kDoubleQuote = U'"';
constexpr char32_t kCommentSingleQuote = U'\'';
constexpr char kCommentStart[] = "--";
constexpr int kWideColumns = 2;

enum class TQuoted { None, Double, Single };

// Joins text to the last piece when the colours match, so two neighbouring pieces never share a
// colour.
void AddPiece(std::vector<TCommentPiece>& pieces, const std::string& text, TCommentColour colour) {
  if (!pieces.empty() && pieces.back().Colour == colour)
    pieces.back().Text += text;
  else
    pieces.push_back({text, colour});
}

}  // namespace

std::vector<std::string> CommentHeader() { return {"プログラム名", "スキーマ", "タイプ", "コメント"}; }

std::string CommentSQL(int kind) {
  std::string sql = kBaseSql;
  // Any other kind gets no type filter and matches on the names alone.
  if (kind == okProcedure) sql += kProcedureSql;
  if (kind == okFunction) sql += kFunctionSql;
  return sql + kObjectSql;
}

std::vector<TCommentRow> CommentRows(const TCommentObject& object, const std::vector<std::string>& values) {
  std::vector<TCommentRow> rows;
  auto add = [&](const std::string& comment) {
    rows.push_back({object.Name, object.Schema, object.TypeText, comment, object.Kind});
  };
  // One row per fetched value. A blank value and an empty result both show as kNoComment, so the
  // object always has at least one row.
  for (const std::string& value : values) add(Trim(value).empty() ? kNoComment : value);
  if (values.empty()) add(kNoComment);
  return rows;
}

std::vector<std::string> CommentCells(const TCommentRow& row) { return {row.Name, row.Schema, row.TypeText, row.Comment}; }

std::string CommentEditorCaption(int kind, const std::string& schema, const std::string& name,
                                 const std::string& dataSource) {
  return ObjectKindName(kind) + " - " + schema + "." + name + " @ " + dataSource;
}

std::vector<TCommentPiece> CommentPieces(const std::string& text, int tabSize) {
  if (text == kNoComment) return {{text, TCommentColour::Red}};
  std::vector<TCommentPiece> pieces;
  TCommentColour colour = TCommentColour::Black;
  TQuoted quoted = TQuoted::None;
  bool comment = false;
  int column = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t code = 0;
    size_t length = DecodeUtf8(text, pos, code);
    if (length == 0) {  // a stray byte draws as one narrow character
      length = 1;
      code = static_cast<unsigned char>(text[pos]);
    }
    const std::string piece = text.substr(pos, length);
    // Only the first line is drawn; everything from the first CR or LF on is dropped.
    if (code == kCr || code == kLf) break;
    // A tab fills to the next stop: with tabSize 4 at column 6 it adds 2 blanks and column becomes
    // 8. A size of zero or less makes each tab one blank.
    if (code == kCommentTab) {
      const int stop = tabSize > 0 ? tabSize : 1;
      const int blanks = stop - column % stop;
      column += blanks;
      AddPiece(pieces, std::string(static_cast<size_t>(blanks), ' '), colour);
      pos += length;
      continue;
    }
    // Quotes toggle only outside a comment, and one kind of quote inside the other is plain text.
    // "--" starts a comment only outside quotes, and from its first dash to the line's end every
    // piece is green.
    if (!comment) {
      if (code == kDoubleQuote && quoted != TQuoted::Single)
        quoted = quoted == TQuoted::Double ? TQuoted::None : TQuoted::Double;
      else if (code == kCommentSingleQuote && quoted != TQuoted::Double)
        quoted = quoted == TQuoted::Single ? TQuoted::None : TQuoted::Single;
      else if (quoted == TQuoted::None && text.compare(pos, 2, kCommentStart) == 0) {
        comment = true;
        colour = TCommentColour::Green;
      }
    }
    column += IsWideChar(code) ? kWideColumns : 1;
    AddPiece(pieces, piece, colour);
    pos += length;
  }
  return pieces;
}
