// The calls a user's statement may make: the server's functions the
// stand-in gives a type to (typing.h), and the functions of users' schemas
// the catalogue holds. Any other call would run as SQLite's own function,
// with SQLite's meaning: it is refused as the server refuses a function it
// does not have, naming the call as written (and the server's form where
// SQLite's function has one). A window's OVER, which the server lacks, is
// refused as a syntax error. The stand-in's own functions are called by
// its rewriting alone: a statement that names one is refused (kOwnFunction).
// The stand-in's set-up writes the catalogue's rows with functions of its
// own: a statement writing them is no user's to check here (a user's is
// refused for the write).
#pragma once

#include <functional>
#include <string>

#include "standin/symfoware/reading/reading.h"

namespace symfoware {

// A call of one of the stand-in's own functions in a user's statement or
// definition; the call follows.
inline constexpr char kOwnFunction[] = "JYP3513E この関数は利用者の文からは呼び出せません: ";

// Whether the catalogue holds a function of the schema and name.
using TFunctionFound = std::function<bool(const std::string& schema, const std::string& name)>;

// Throws the refusal (kOwnFunction) of the first call the statement (as
// the user wrote it) makes of one of the stand-in's own functions.
void RefuseOwnCalls(const std::string& sql);

// Throws the refusal of the first call the statement (as the user wrote
// it) makes of the function the rewriting takes a sequence's value
// through: a user writes "<sequence>.NEXTVAL", as the server reads it, and
// the call is refused as a function the server does not have, naming it
// and the reference to write. CREATE PROCEDURE, FUNCTION or TRIGGER and
// CALL are kept as written (IsWrittenStatement).
void RefuseSequenceFunctionCalls(const std::string& sql);

// Throws the refusal of the first call the statement (its reading as the
// rewriting leaves it) makes of a function neither the server's typed
// functions nor `found` know, or of the first OVER or WINDOW. Row
// statements are read whole; a definition where it holds values: a view's
// query, a table's CHECK conditions, DEFAULT values and query, an index's
// keys.
void RefuseUnknownCalls(const std::string& text, const TStatementReading& reading, const TFunctionFound& found);

}  // namespace symfoware
