// A column declared with a type the server does not have ("BIGINT",
// "VARCHAR2", none at all) is refused rather than stored as SQLite takes
// it, a text column of no length in the catalogue.
#pragma once

#include "standin/symfoware/reading.h"

namespace symfoware {

// Followed by the type.
inline constexpr char kUnknownColumnType[] = "JYP9073E このデータ型は指定できません: ";

// Throws the refusal naming the type of the first such column of a CREATE
// TABLE's column list or an ALTER TABLE ADD; nothing for other statements.
void RefuseUnknownColumnTypes(const TStatementReading& reading);

}  // namespace symfoware
