// A column declared with a type the server does not have ("BIGINT",
// "VARCHAR2", none at all), or with a size its type cannot have
// ("CHAR(0)", "DECIMAL(32)"), is refused rather than stored as SQLite
// takes it, a text column of no length in the catalogue.
#pragma once

#include "standin/symfoware/reading.h"

namespace symfoware {

// Followed by the type.
inline constexpr char kUnknownColumnType[] = "JYP9073E このデータ型は指定できません: ";
// A length, precision or scale outside its type's bounds; followed by the column.
inline constexpr char kBadColumnSize[] = "JYP9091E 列の長さ、精度または位取りに誤りがあります: ";

// Throws the refusal naming the type of the first such column of a CREATE
// TABLE's column list or an ALTER TABLE ADD, or naming the first column
// whose length, precision or scale its type cannot have (a CHAR of no
// character, a DECIMAL wider than the server's or scaled past its
// precision); nothing for other statements.
void RefuseUnknownColumnTypes(const TStatementReading& reading);

}  // namespace symfoware
