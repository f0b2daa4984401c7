/*
 * Checks and places user commands in a list whose names are compared without regard to case
 * through QString. CheckUserCommand tests the name and then the SQL, giving the first problem with
 * the field it concerns. PlaceSavedCommand and CommandFileName find an entry by that same
 * case-blind match.
 */
#include "tools/core/fusrcmdcore.h"

#include <QString>

#include <algorithm>

#include "app/core/zarur.h"

namespace {

bool UsrcmdSameName(const std::string& a, const std::string& b) {
  return QString::fromStdString(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

std::optional<TUserCommandProblem> CheckUserCommand(const std::string& name, const std::string& sql) {
  const std::string trimmed = Trim(name);
  // Emptiness is judged on the trimmed name, but IsDocumentName then gets the name as given.
  if (trimmed.empty()) return TUserCommandProblem{kNoCommandName, TUserCommandField::Name};
  if (!IsDocumentName(name)) return TUserCommandProblem{kInvalidNameMessage, TUserCommandField::Name};
  if (TrimBlanks(sql).empty()) return TUserCommandProblem{kNoCommandSQL, TUserCommandField::SQL};
  return std::nullopt;
}

// The entry at `selected` is skipped, so a command kept under its own name in other case is no
// clash; -1 skips none.
bool CommandNameTaken(const std::vector<TUserCommandEntry>& entries, int selected, const std::string& name) {
  for (size_t i = 0; i < entries.size(); ++i)
    if (static_cast<int>(i) != selected && UsrcmdSameName(entries[i].Name, name)) return true;
  return false;
}

int PlaceSavedCommand(std::vector<TUserCommandEntry>& entries, const std::string& name, int32_t seq) {
  const auto listed =
      std::find_if(entries.begin(), entries.end(), [&name](const TUserCommandEntry& e) { return UsrcmdSameName(e.Name, name); });
  if (listed == entries.end())
    entries.push_back({name, seq});
  else
    listed->Seq = seq;
  // Sorting moves entries, so the placed command's index is searched for again afterwards.
  SortUserCommands(entries);
  for (size_t i = 0; i < entries.size(); ++i)
    if (UsrcmdSameName(entries[i].Name, name)) return static_cast<int>(i);
  return -1;
}

std::string CommandFileName(const std::vector<TUserCommandEntry>& entries, const std::string& name) {
  for (const TUserCommandEntry& e : entries)
    if (UsrcmdSameName(e.Name, name)) return e.Name;
  // With no listed match, the name is returned as given.
  return name;
}
