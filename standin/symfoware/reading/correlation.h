// A searched UPDATE or DELETE may name its table's rows by a correlation
// name, with or without AS: UPDATE <table> [[AS] <name>] SET ... and
// DELETE FROM <table> [[AS] <name>] [WHERE ...]. SQLite takes the name
// after AS alone, so one written without it is given AS.
#pragma once

#include <optional>
#include <vector>

#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/reading/splices.h"

namespace symfoware {

// The token of the table a searched UPDATE or DELETE writes: UPDATE [OR
// <conflict>] <table> or DELETE FROM <table>.
std::optional<size_t> WrittenTableToken(const TStatementReading& reading);

// Whether the tokens from `i` on, right after the written table of an
// UPDATE or DELETE of `kind`, are its correlation name, with or without AS.
bool CorrelationAt(const std::vector<Token>& tokens, size_t i, TStatementKind kind);

// Adds the AS a correlation name written without it needs.
void AddCorrelationAs(const TStatementReading& reading, std::vector<TSplice>& splices);

}  // namespace symfoware
