// Statements sent to the stand-in are read once, and a comment or a line
// break where blanks stand between two words changes nothing of that
// reading: the same kind, words, tables and declared column types after
// the rewrite, the same grouping decision, or the same refusal.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sqlbackend.h"
#include "standin/symfoware/catalogue/columntypes.h"
#include "standin/symfoware/reading/grouping.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/rewriter.h"

namespace {

// What may stand between two words besides the blanks already there.
const char* const kGapFillers[] = {" /* c */ ", " -- c\n", "\n", "\r\n\t/* a */ /* b */"};
// The gaps tried of one statement: the cost of an input stays bounded.
constexpr size_t kMostGapsTried = 64;

// The statement's reading as the stand-in makes it, written out to compare.
std::string ReadingOf(const std::string& sql) {
  std::string out;
  try {
    const symfoware::TStatementReading reading =
        symfoware::ReadStatement(symfoware::WithoutTrailingComments(symfoware::RewriteStatement(sql)));
    out += std::to_string(static_cast<int>(reading.kind)) + '\n';
    for (const symfoware::Token& t : reading.tokens) out += std::to_string(t.kind) + t.text + '\n';
    for (const symfoware::TTableReference& table : reading.tables)
      out += "table " + table.name.schema + '.' + table.name.name + '\n';
    out += "index " + reading.index.name.schema + '.' + reading.index.name.name + '\n';
    for (const symfoware::TDeclaredColumn& column : symfoware::DeclaredColumns(reading))
      out += "column " + column.name + ' ' + column.text + '\n';
    symfoware::RefuseUngroupedColumns(reading);
  } catch (const platform::SqlError& e) {
    out += std::string("refused ") + e.what();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  std::vector<symfoware::Token> tokens;
  try {
    tokens = symfoware::Tokens(sql);
  } catch (const platform::SqlError&) {
    return 0;  // an open quote: no words to put anything between
  }
  const std::string read = ReadingOf(sql);
  size_t tried = 0;
  for (size_t i = 0; i + 1 < tokens.size() && tried < kMostGapsTried; ++i) {
    const size_t from = tokens[i].end, to = tokens[i + 1].begin;
    if (from == to || sql.find_first_not_of(" \t\r\n", from) != to) continue;  // glued, or a comment there already
    ++tried;
    for (const char* filler : kGapFillers)
      if (ReadingOf(sql.substr(0, from) + filler + sql.substr(from)) != read) std::abort();
  }
  return 0;
}
