// A user's function as the catalogue declares it: how many values a call
// of it passes, and the type it returns (its precision, scale and an
// interval's fields among them), read in one query wherever a call is
// typed or answered.
#pragma once

#include <optional>
#include <string>

#include "standin/symfoware/reading/routinedef.h"

struct sqlite3;

namespace symfoware {

struct TFunctionShape {
  long long inputs = 0;
  // Its mode is kModeReturn where the catalogue holds the function's result.
  TRoutineParam result;
};

// Read on `db`; nothing where the catalogue holds no function of the schema
// and name. SqlError where the catalogue cannot be read.
std::optional<TFunctionShape> FunctionShape(sqlite3* db, const std::string& schema, const std::string& name);

}  // namespace symfoware
