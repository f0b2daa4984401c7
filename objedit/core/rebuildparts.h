// rebuildparts: what the reads and checks of a recorded rebuild share
// between their files: the finding (rebuildcheck), the statements a record
// may hold (rebuildstatements) and the marks and holds (rebuildmarks).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

class TovConnectionWindow;

namespace rebuildparts {

// What follows a table's name in the name of its rebuild's copy.
inline constexpr const char* kCopyStamp = "_[0-9]{10}";
// Between the fields of a row GuardRows reads.
inline constexpr char kBasisFieldSeparator = '\t';

// A name as the catalogue keeps it: a quoted one without its quotes.
std::string StoredName(const std::string& written);
// The chain after `head` (matched without regard to case or blanks) at the
// start of `text`; none when the text does not start with it.
std::optional<std::vector<std::string>> Named(const std::string& text, const std::string& head);
// Reads inside the open transaction (a stage's, a hold's), else in a
// catalogue read of its own.
void GuardRead(TovConnectionWindow& window, const std::function<void()>& read);
// Each row of `sql` its fields joined by kBasisFieldSeparator, a NULL empty.
std::vector<std::string> GuardRows(TovConnectionWindow& window, const char* sql, const std::vector<std::string>& values);

}  // namespace rebuildparts
