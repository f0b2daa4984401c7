// Statements sent to the stand-in: any text is rewritten, and the result
// grows at most by the bounded factor of its longest rewrite; an INSERT's
// shape grows only by its decimals' markers and leaves a marker for every
// value it takes out.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "platform/sqlbackend.h"
#include "standin/symfoware/session/insertshape.h"
#include "standin/symfoware/reading/rewriter.h"

namespace {
// The longest growth: the interval between two one-byte names "(a-b)DAY"
// (8 bytes) becomes "STANDIN_DATETIME_DIFFERENCE_3(A, B, 2, 6)" (41), and
// each such parenthesis around it adds as much again.
constexpr size_t kGrowthFactor = 6;
// The shortest decimal a shape takes out ("1.5"), whose marker is longer.
constexpr size_t kShortestDecimal = 3;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string sql(reinterpret_cast<const char*>(data), size);
  std::string rewritten;
  try {
    rewritten = symfoware::RewriteStatement(sql);
  } catch (const platform::SqlError&) {
    return 0;  // a refusal the server words (an option clause inside parentheses)
  }
  if (rewritten.size() > kGrowthFactor * size + 1) std::abort();
  if (const std::optional<symfoware::TInsertShape> shape = symfoware::InsertShape(rewritten)) {
    const auto markers = static_cast<size_t>(std::count(shape->Text.begin(), shape->Text.end(), '?'));
    const auto decimals = static_cast<size_t>(
        std::count_if(shape->Values.begin(), shape->Values.end(),
                      [](const symfoware::TShapedValue& v) { return std::holds_alternative<symfoware::TShapedDecimal>(v); }));
    const size_t growth = decimals * (std::string_view(symfoware::kDecimalMarker).size() - kShortestDecimal);
    if (shape->Text.size() > rewritten.size() + growth || markers < shape->Values.size()) std::abort();
  }
  return 0;
}
