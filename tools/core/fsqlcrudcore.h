// fsqlcrudcore: the table-access matrix without its window: literals of a
// traced statement made alike, the kind a statement's first word names,
// the tables chosen in the check list, and the matrix of the chosen tables
// against the traced statements.
#pragma once

#include <QDateTime>

#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

// Every number becomes "0" and every string literal "''", so that
// statements differing only in their values read alike. Digits that follow
// a letter, digit, "_", "$", "#" or any non-ASCII letter belong to a name
// and stay; comments and quoted names stay as written; a wide character is
// never taken for a quote, digit or comment mark.
// `out` is written over and its room used again.
void NormaliseLiterals(const std::string& sql, std::string& out);

// The statement's first word, upper-cased ("SELECT" for a word that starts
// "SELECT*"); empty when the text starts with a blank or holds none.
std::string StatementKind(const std::string& sql);

// The kinds of statement the matrix shows, one column each.
enum class TAccessKind { Insert, Select, Update, Delete };
// The kind of a statement the matrix shows; none for any other.
std::optional<TAccessKind> AccessKindOf(const std::string& sql);

// An entry of the table check list: "*" first, then the schema's tables.
struct TTableEntry {
  std::string Name;
  bool Ticked = false;
};
inline constexpr char kAllTablesEntry[] = "*";
// The tables a reading looks for, trimmed and upper-cased: every table when
// the first entry ("*") is ticked, else the ticked ones.
std::vector<std::string> ChosenTables(const std::vector<TTableEntry>& entries);
// No entry ticked at all.
bool NoTableTicked(const std::vector<TTableEntry>& entries);
inline constexpr char kNoTableTicked[] = "対象テーブルを選択して下さい。";

// An accepted trace record: its statement upper-cased, and whether the
// record names an index.
struct TTracedStatement {
  std::string SQL;
  bool Index = false;
};
// The distinct statements of the records read, folded as they are read:
// each text once, with the index mark of its first record, in the order of
// first reading. Memory grows with the distinct statements, not the records.
class TAccessStatements {
 public:
  TAccessStatements() = default;
  TAccessStatements(std::initializer_list<TTracedStatement> records);
  TAccessStatements(const TAccessStatements&) = delete;
  TAccessStatements& operator=(const TAccessStatements&) = delete;
  // Nothing when the text was read before.
  void Add(TTracedStatement record);
  bool Holds(std::string_view sql) const { return seen_.count(sql) != 0; }
  size_t Size() const { return statements_.size(); }
  const TTracedStatement& operator[](size_t at) const { return statements_[at]; }
  std::deque<TTracedStatement>::const_iterator begin() const { return statements_.begin(); }
  std::deque<TTracedStatement>::const_iterator end() const { return statements_.end(); }

 private:
  std::deque<TTracedStatement> statements_;  // stable, so that the views below stay valid
  std::unordered_set<std::string_view> seen_;
};
// A matrix row: the table, the marks of C, R, U and D, the statement.
struct TAccessRow {
  std::string Table;
  std::string C;
  std::string R;
  std::string U;
  std::string D;
  std::string SQL;

  friend bool operator==(const TAccessRow&, const TAccessRow&) = default;
};
// A read through an index, and one without.
inline constexpr char kIndexRead[] = "*";
inline constexpr char kFullRead[] = "F";
inline constexpr char kAccessMark[] = "*";
// One row per chosen table and distinct statement that contains
// "<owner>.<table>" (a substring test), tables in the given order,
// statements in reading order. An INSERT, UPDATE or DELETE marks its kind
// only for the table it writes (the one its text names first, after INTO,
// UPDATE or FROM); another table it names, as in INSERT ... SELECT, is read.
std::vector<TAccessRow> BuildAccessMatrix(const std::string& owner, const std::vector<std::string>& tables,
                                          const TAccessStatements& statements);

// The records of one trace file that the matrix shows, in order: the
// statement (literals made alike when `normalise`) upper-cased, and whether
// a line between its "Total Time" and "SQL TRACE END" lines names an index.
// Records of other kinds are passed over.
void ParseAccessRecords(const std::vector<std::string>& lines, bool normalise, TAccessStatements& statements);
// The same over the trace files of `folder` last written at or after
// `threshold`; `step` runs before each entry. False when no entry matches
// "*.trc".
bool ReadAccessFolder(const std::string& folder, const QDateTime& threshold, bool normalise,
                      TAccessStatements& statements, const std::function<void()>& step);
