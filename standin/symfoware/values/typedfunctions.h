// The functions typed values and the standard forms go through, as the
// server answers them: a date, time or timestamp literal checked and kept
// in its type's text, a CAST to one of those types, EXTRACT of a field
// from a date, time, timestamp or interval, SUBSTRING with the standard's
// start and length, and TRIM of one character.
#pragma once

#include <string>

struct sqlite3;

namespace symfoware {

// A value no date, time or timestamp of the type asked for; the value
// follows.
inline constexpr char kBadDatetimeLiteral[] = "JYP5017E 日時リテラルに誤りがあります: ";
inline constexpr char kNotADatetime[] = "JYP5017E 日時に変換できない値です: ";
// A string compared with a date, time or timestamp that holds no value of
// it; the form to write, then the string.
inline constexpr char kComparedText[] = "JYP5017E 日時と比較する文字列が日時の値ではありません(";
inline constexpr char kComparedTextTail[] = " の形で指定してください): ";
// A field the value does not have; the field follows.
inline constexpr char kNotExtractable[] = "JYP5017E 日時の値から取り出せないフィールドです: ";
// A SUBSTRING of a negative length, and a TRIM whose character to take
// off is not one character; the value follows.
inline constexpr char kSubstringLength[] = "JYP5026E SUBSTRING の長さに負の値は指定できません: ";
inline constexpr char kTrimCharacter[] = "JYP5027E TRIM で取り除く文字は1文字で指定してください: ";

// A string compared with an interval that holds no value of its fields;
// the form to write, then the string, as kComparedText.
inline constexpr char kComparedIntervalText[] = "JYP5017E 時間隔と比較する文字列が時間隔の値ではありません(";

// Registers the functions on a connection.
void RegisterTypedFunctions(sqlite3* db);

// Refuses a statement (its text as the stand-in runs it) whose literal one
// of the functions above reads as a date, time, timestamp or interval
// (its literal, a string compared with it, a CAST of a string to it) and
// refuses, with that function's refusal: as the server reads it, when the
// statement is read, whether a row ever reaches it or not.
void RefuseLiteralValues(const std::string& text);

}  // namespace symfoware
