// sql_window_cut: the statements the SQL window cuts a text into, for the
// formatter's tests and fuzz harness: a layout must leave them as they were.
#pragma once

#include <string>
#include <vector>

#include "bench/sql_corpus.h"
#include "sqlwork/core/fsqlcore.h"
#include "sqlwork/core/ovsqlbld.h"

namespace sql_corpus {

// The statements holding code, cut at the window's separator lines, each as
// what formatting must keep of it.
inline std::vector<Kept> Cut(const std::string& text, const std::string& separator) {
  std::vector<Kept> statements;
  TStatementSplitter splitter(separator);
  std::string statement;
  const auto flush = [&](bool code) {
    if (code) statements.push_back(Keep(statement));
    statement.clear();
  };
  for (const std::string& line : SQLTextLines(text)) {
    const bool code = splitter.HasCode();
    if (splitter.EndsStatement(line))
      flush(code);
    else
      statement += line + "\r\n";
  }
  flush(splitter.HasCode());
  return statements;
}

}  // namespace sql_corpus
