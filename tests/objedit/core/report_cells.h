// The placements and columns the table and view definition report tests
// build their reports from.
#pragma once

#include <cstdint>
#include <string>

#include "app/core/ovconst.h"
#include "app/core/ovdoc.h"
#include "objedit/core/ftablecore.h"

namespace testing_objedit {

inline TReportPlacement At(int32_t row, int32_t col, const char* key) {
  return {row, col, FindReportItem(key, kReportItemKey)};
}

inline TTableColumn Column(const std::string& name, const std::string& type, const std::string& size, bool notNull,
                           const std::string& comment = "") {
  TTableColumn c;
  c.Name = name;
  c.Type = type;
  c.Size = size;
  c.NotNull = notNull;
  c.Comment = comment;
  return c;
}

}  // namespace testing_objedit
