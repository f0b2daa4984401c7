// The SQL builder's text rules over any text: the checks end, and a
// condition cell made of any text keeps every single-quoted literal
// exactly as written and in its order.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/zarur.h"
#include "sqlwork/core/ovsqlbldtext.h"

namespace {

// The single-quoted literals outside double-quoted names, a doubled quote
// inside its literal; an unclosed one runs to the end.
std::vector<std::string> Literals(const std::string& text) {
  std::vector<std::string> literals;
  for (size_t i = 0; i < text.size();) {
    const char quote = text[i];
    if (quote != '\'' && quote != '"') {
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && !(text[end] == quote && (end + 1 == text.size() || text[end + 1] != quote)))
      end += text[end] == quote ? 2 : 1;
    end = std::min(end + 1, text.size());
    if (quote == '\'') literals.push_back(text.substr(i, end - i));
    i = end;
  }
  return literals;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  BuilderCanShow(text);
  WithoutAs(text);
  if (Literals(OneLine(text)) != Literals(TrimBlanks(text))) std::abort();
  return 0;
}
