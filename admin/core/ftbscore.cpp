/*
 * Reads the text reports of the rdbprt and rdbspcinf tools into a database space's definition,
 * grantees and DSIs, totals repeated DSIs, and builds the space's DDL, control texts, GRANT and
 * REVOKE ALLOCATE statements and tool command lines. Report reading works line by line on fixed
 * labels and 1-based columns and keeps no state between calls. Tool runs go through a
 * caller-supplied TToolRunner: RunWithControlFile writes a temporary control file, runs the
 * command built for its path and deletes the file. RunTbsCompile uses it to drop the space before
 * creating it, and stops after a failed drop.
 */
#include "admin/core/ftbscore.h"

#include <filesystem>
#include <stdexcept>

#include "app/core/zarur.h"
#include "platform/process.h"
#include "platform/savefile.h"

namespace {

// Report columns, counted from 1 on the untrimmed line.
constexpr size_t kDefinitionColumn = 25;
// Privilege values start at column 21. A line shorter than its column gives an empty value, not an
// error.
constexpr size_t kPrivilegeColumn = 21;
constexpr size_t kGrantorColumn = 23;
constexpr size_t kRoleColumn = 33;
constexpr size_t kUsageColumn = 12;
// Turns a "(M byte)" size into kilobytes: 10 (M byte) gives 10240.
constexpr size_t kTbsKilobytesPerMegabyte = 1024;
// Every control-file line ends in CR LF, the last one included.
constexpr const char* kControlLineBreak = "\r\n";
// A usage line that starts with this tool name ends the reading of rdbspcinf output.
constexpr const char* kTbsToolStop = "rdbspcinf";

// ReadTbsDefinition accepts the lines only if some line contains this label.
constexpr const char* kTbsSpaceLabel = "Database space name ...... ";
constexpr const char* kPrivilegeSection = "  Privilege information";
constexpr const char* kDsiSection = "  DSI information";
// ReadTbsUsage accepts the lines only if some line contains this label.
constexpr const char* kSpaceUsageLabel = "Database space :";

// Returns the trimmed text from the 1-based column to the end of the line. A line shorter than the
// column gives an empty string, so short lines never throw. Example: column 25 on a 30-character
// line yields characters 25 to 30.
std::string TbsFromColumn(const std::string& line, size_t column) {
  return line.size() >= column ? Trim(line.substr(column - 1)) : std::string();
}
// at must be the position where label was found, so at + label.size() never passes the end and
// substr cannot throw.
std::string AfterLabel(const std::string& line, size_t at, const std::string& label) {
  return Trim(line.substr(at + label.size()));
}

// Tests the label; on a match the value replaces the line.
bool Take(std::string& line, const std::string& label, size_t column, std::string& value) {
  // Column 0 reads the value just after the label, wherever the label sits. Any other column reads
  // from that fixed position, whatever precedes it.
  const size_t at = line.find(label);
  if (at == std::string::npos) return false;
  value = column == 0 ? AfterLabel(line, at, label) : TbsFromColumn(line, column);
  // Later Take calls on the same line now test only the value, so label text already consumed
  // cannot match a second label.
  line = value;
  return true;
}

bool Contains(const std::string& line, const char* text) { return line.find(text) != std::string::npos; }

// "4096K" -> "4096".
std::string WithoutUnit(const std::string& line) {
  std::string value = TbsFromColumn(line, kUsageColumn);
  // The guard keeps pop_back off an empty string when the line is shorter than column 12.
  if (!value.empty()) value.pop_back();
  return Trim(value);
}

std::string Quoted(const std::string& text) { return platform::QuoteArgument(text); }

}  // namespace

bool ReadTbsDefinition(const std::vector<std::string>& lines, TTbsReport& report) {
  bool named = false;
  // This first pass only decides acceptance. When no line holds the space label, the report is
  // left untouched.
  for (const std::string& line : lines) named = named || Contains(line, kTbsSpaceLabel);
  if (!named) return false;
  // The report is reset only after acceptance. Any field whose label never appears stays empty.
  report = {};
  TTbsDefinition& d = report.Definition;
  const std::array<std::pair<const char*, TTbsField>, 6> definitionLabels{{
      {"  File name       ......", tfFile},      {"  Device kind     ......", tfDevice},
      {"  Allocate size   ......", tfAllocate},  {"  Creator         ......", tfCreator},
      {"  Created date    ......", tfCreated},   {"  Loggroup        ......", tfLogGroup}}};
  bool privileges = false, dsis = false;
  std::string privilege;
  // Each line is a copy because Take overwrites it with the value it found.
  for (std::string line : lines) {
    std::string value;
    Take(line, kTbsSpaceLabel, 0, d[tfName]);
    // Definition labels are tried on every line, inside the privilege and DSI sections too, and
    // are read from column 25.
    for (const auto& [label, field] : definitionLabels) Take(line, label, kDefinitionColumn, d[field]);
    // Section headers only switch reading on and are skipped. Neither flag is cleared again, so
    // once the DSI section starts, both blocks below run for each line.
    if (Contains(line, kPrivilegeSection)) { privileges = true; continue; }
    if (Contains(line, kDsiSection)) { dsis = true; continue; }
    if (privileges) {
      // A privilege other than ALLOCATE, in any letter case, is kept as an empty string. It
      // applies to every Grantee line that follows, until the next Privilege line.
      if (Take(line, "    Privilege ......", kPrivilegeColumn, value))
        privilege = UpperCase(value) == kAllocatePrivilege ? kAllocatePrivilege : "";
      // Each Grantee line starts a new entry. Grantor and Grantable lines fill the most recent
      // entry and are dropped when none exists yet.
      if (Take(line, "Grantee ......", 0, value))
        report.Grantees.push_back({privilege, value == "*" ? kPublicGrantee : value, "", ""});
      if (Take(line, "        Grantor   ....", kGrantorColumn, value) && !report.Grantees.empty())
        report.Grantees.back().Grantor = value;
      if (Take(line, "        Grantable ....", kGrantorColumn, value) && !report.Grantees.empty())
        report.Grantees.back().Grantable = value;
    }
    if (dsis) {
      // A DSI name line opens a new entry and the detail lines below fill the latest one. Lines
      // before the first DSI are skipped by the continue.
      if (Take(line, "DSI name ......", 0, value)) report.Dsis.push_back({value, "", "", "", "", ""});
      if (report.Dsis.empty()) continue;
      TTbsDsi& dsi = report.Dsis.back();
      Take(line, "    Usage type    ......", kDefinitionColumn, dsi.Usage);
      Take(line, "    Schema name   ......", kDefinitionColumn, dsi.Schema);
      Take(line, "    Table name    ......", kDefinitionColumn, dsi.Table);
      Take(line, "    DSO name      ......", kDefinitionColumn, dsi.Dso);
      Take(line, "    Allocate size ......", kDefinitionColumn, dsi.Size);
    }
  }
  return true;
}

bool ReadTbsUsage(const std::vector<std::string>& lines, TTbsDefinition& definition) {
  bool named = false;
  // Without a "Database space :" line, the definition is left untouched.
  for (const std::string& line : lines) named = named || Contains(line, kSpaceUsageLabel);
  if (!named) return false;
  // part records which allocate-size block is open, so the block's next "total   :" line is
  // credited to the static or the dynamic field.
  enum { kNone, kStatic, kDynamic } part = kNone;
  bool freeNext = false;
  for (const std::string& line : lines) {
    // Reading stops at the first line that starts with rdbspcinf, and everything after it is
    // ignored.
    if (line.starts_with(kTbsToolStop)) break;
    // This branch is checked first, so the line right after "Free size" is taken as the free size
    // whatever it contains.
    if (freeNext) {
      definition[tfFree] = WithoutUnit(line);
      freeNext = false;
    } else if (Contains(line, "Static allocate size")) {
      part = kStatic;
    } else if (Contains(line, "Dynamic allocate size")) {
      part = kDynamic;
    } else if (Contains(line, "Free size")) {
      freeNext = true;
    } else if (part != kNone && Contains(line, "total   :")) {
      // Resetting part means only the first total of each block counts. Example: "Static allocate
      // size", then a total line reading 4096K at column 12, sets tfStatic to "4096".
      definition[part == kStatic ? tfStatic : tfDynamic] = WithoutUnit(line);
      part = kNone;
    }
  }
  return true;
}

namespace {

// std::stoll skips leading blanks and accepts a sign, so " 12" and "-3" pass. "12 " and "12K" fail
// because not every character is used. Non-numbers and overflowing values both raise logic_error
// subclasses, so they give false.
bool IsInteger(const std::string& text) {
  if (text.empty()) return false;
  size_t used = 0;
  try {
    std::stoll(text, &used);
  } catch (const std::logic_error&) {
    return false;
  }
  return used == text.size();
}

// Converts only text that IsInteger accepts. Otherwise it throws invalid_argument naming the text,
// and MergeDsiSizes lets that reach its caller.
long long ToInteger(const std::string& text) {
  if (!IsInteger(text)) throw std::invalid_argument("'" + text + "' is not a valid integer value");
  return std::stoll(text);
}

// "10 (M byte)" becomes "10240", and a megabyte count that is not an integer becomes "0". A "(K
// byte)" size keeps its number unchecked, a "(  byte)" size becomes "1", and text with none of
// these markers is returned unchanged.
std::string InKilobytes(const std::string& size) {
  if (const size_t at = size.find("(M byte)"); at != std::string::npos) {
    const std::string number = Trim(size.substr(0, at));
    return IsInteger(number) ? std::to_string(std::stoll(number) * static_cast<long long>(kTbsKilobytesPerMegabyte))
                             : "0";
  }
  if (const size_t at = size.find("(K byte)"); at != std::string::npos) return Trim(size.substr(0, at));
  if (size.find("(  byte)") != std::string::npos) return "1";
  return size;
}

// Size is left out of the comparison because it is the value that gets summed.
bool SameDsi(const TTbsDsi& a, const TTbsDsi& b) {
  return a.Name == b.Name && a.Usage == b.Usage && a.Schema == b.Schema && a.Table == b.Table && a.Dso == b.Dso;
}

}  // namespace

void MergeDsiSizes(std::vector<TTbsDsi>& dsis) {
  // All sizes are converted before any sum, so entries reported in different units add up as
  // kilobytes.
  for (TTbsDsi& dsi : dsis) dsi.Size = InKilobytes(dsi.Size);
  for (size_t i = 0; i < dsis.size(); ++i) {
    // An unnamed entry has already been merged into an earlier one.
    if (dsis[i].Name.empty()) continue;
    // j runs from the end down to 0 and skips i. Each equal, named DSI adds its size to entry i
    // and loses its name, which keeps it out of later passes as either i or j. Example: A 10, B 5,
    // A 20 gives A 30, B 5 and an unnamed third entry.
    for (size_t j = dsis.size(); j-- > 0;) {
      if (j == i || dsis[j].Name.empty() || !SameDsi(dsis[i], dsis[j])) continue;
      // ToInteger throws when either size is not an integer. Entries merged before that point keep
      // their changes.
      dsis[i].Size = std::to_string(ToInteger(dsis[i].Size) + ToInteger(dsis[j].Size));
      dsis[j].Name.clear();
    }
  }
}

std::vector<std::string> ReadRoleGrants(const std::vector<std::string>& lines, const std::string& dataSource,
                                        const std::string& space) {
  std::vector<std::string> roles;
  // role, type and database keep their last values across lines, so each Database space name line
  // is judged against the Type and Database name read above it.
  std::string role, type, database;
  const std::string roleLabel = "Role name ...... ";
  for (const std::string& line : lines) {
    if (const size_t at = line.find(roleLabel); at != std::string::npos) role = AfterLabel(line, at, roleLabel);
    if (Contains(line, "      Type                ......")) type = TbsFromColumn(line, kRoleColumn);
    if (Contains(line, "      Database name       ......")) database = TbsFromColumn(line, kRoleColumn);
    // A role is added once per matching line, in report order.
    if (Contains(line, "      Database space name ......") && type == "DBSPACE" && database == dataSource &&
        TbsFromColumn(line, kRoleColumn) == space)
      roles.push_back(role);
  }
  return roles;
}

std::string SpaceControlText(const std::string& space) { return "DBSPACE(" + QuoteIdent(space) + ")"; }

// Example: roles R1 and R2 give "ROLE(" + QuoteIdent("R1") + "," + QuoteIdent("R2") + ")".
std::string RoleControlText(const std::vector<std::string>& roles) {
  if (roles.empty()) return {};
  std::string text = "ROLE(";
  for (size_t i = 0; i < roles.size(); ++i) {
    if (i > 0) text += ',';
    text += QuoteIdent(roles[i]);
  }
  return text + ")";
}

// The checks run in this order and the first failure is returned. Text that is only blanks counts
// as missing, and the size is required only when SizeEnabled is set.
TTbsCheck CheckTbsInput(const TTbsInput& input) {
  if (Trim(input.Name).empty()) return TTbsCheck::NameMissing;
  if (Trim(input.Device).empty()) return TTbsCheck::DeviceMissing;
  if (input.SizeEnabled && Trim(input.Size).empty()) return TTbsCheck::SizeMissing;
  return TTbsCheck::Ok;
}

// The size text is used as typed, with M or K appended: Size "100" with Megabytes gives "
// ATTRIBUTE SPACE (100M)". The Network flag only changes the ALLOCATE wording.
std::vector<std::string> TbsCreateLines(const TTbsInput& input) {
  return {"CREATE DBSPACE " + QuoteTypedIdent(input.Name),
          std::string(input.Network ? "  ALLOCATE NETWORK FILE " : "  ALLOCATE FILE ") + input.Device,
          "  ATTRIBUTE SPACE (" + input.Size + (input.Megabytes ? "M" : "K") + ")"};
}

std::string TbsDropLine(const std::string& name) { return "DROP DBSPACE " + QuoteIdent(name); }

bool TbsNeedsDrop(bool isNew, bool scriptMode, bool sourcePage, bool definitionChanged) {
  return isNew || scriptMode || sourcePage || definitionChanged;
}

std::vector<std::string> TbsScriptLines(const TTbsInput& input, const std::string& separator) {
  std::vector<std::string> lines = TbsCreateLines(input);
  lines.push_back(separator);
  return lines;
}

std::vector<std::string> TbsGrantStatements(const std::string& space, const std::vector<TTbsCheckItem>& users,
                                            const std::vector<TTbsCheckItem>& roles) {
  std::vector<std::string> statements;
  const std::string on = " ALLOCATE ON DBSPACE " + QuoteIdent(space);
  for (const TTbsCheckItem& u : users) {
    // Left is the ALLOCATE box and Right the grant-option box. A disabled user, or one whose two
    // boxes both match their loaded state, gives no statement.
    if (!u.Enabled || (u.Left == u.LoadedLeft && u.Right == u.LoadedRight)) continue;
    const std::string user = QuoteIdent(Trim(u.Name));
    // At most one statement is written per user, chosen in this order, so any change of Left
    // decides alone and Right only shapes that GRANT. Example: loaded false/false, now true/true
    // gives one GRANT ... WITH GRANT OPTION.
    if (!u.LoadedLeft && u.Left)
      statements.push_back("GRANT" + on + " TO " + user + (u.Right ? " WITH GRANT OPTION" : ""));
    else if (u.LoadedLeft && !u.Left)
      statements.push_back("REVOKE" + on + " FROM " + user + " CASCADE");
    else if (!u.LoadedRight && u.Right)
      statements.push_back("GRANT" + on + " TO " + user + " WITH GRANT OPTION");
    else if (u.LoadedRight && !u.Right)
      statements.push_back("REVOKE GRANT OPTION FOR" + on + " FROM " + user + " CASCADE");
  }
  for (const TTbsCheckItem& r : roles) {
    // Roles have only the ALLOCATE box, so Right is never read for them.
    if (!r.Enabled || r.Left == r.LoadedLeft) continue;
    const std::string role = QuoteIdent(Trim(r.Name));
    statements.push_back(r.Left ? "GRANT" + on + " TO ROLE " + role : "REVOKE" + on + " FROM ROLE " + role);
  }
  return statements;
}

std::string RdbddlexCommand(const std::string& dataSource, const std::string& path) {
  return "rdbddlex -d " + Quoted(dataSource) + " " + platform::QuotePathArgument(path);
}
// Data source and space name are joined by a dot into one quoted argument.
std::string RdbspcinfPCommand(const std::string& dataSource, const std::string& name) {
  return "rdbspcinf -p " + Quoted(dataSource + "." + name);
}
std::string RdbprtSpaceCommand(const std::string& dataSource, const std::string& path) {
  return "rdbprt -m DEF -d " + Quoted(dataSource) + " -p -f " + platform::QuotePathArgument(path);
}
std::string RdbprtRoleCommand(const std::string& path) { return "rdbprt -m DEF -f " + platform::QuotePathArgument(path); }

bool RunWithControlFile(const std::string& workFolder, const std::string& fileName,
                        const std::vector<std::string>& lines,
                        const std::function<std::string(const std::string& path)>& commandFor,
                        const TToolRunner& run) {
  // The path is a plain concatenation, so workFolder must already end in a path separator.
  const std::string path = workFolder + fileName;
  std::error_code ignored;
  // A file left from an earlier run is removed first. This error_code overload does not throw when
  // the file is absent.
  std::filesystem::remove(path, ignored);
  std::string text;
  for (const std::string& line : lines) text += line + kControlLineBreak;
  platform::WriteWorkFile(path, text);
  bool ok = false;
  // The file is removed on both the normal and the exception path. An exception from the command
  // builder or the runner is rethrown after the removal.
  try {
    ok = run(commandFor(path));
  } catch (...) {
    std::filesystem::remove(path, ignored);
    throw;
  }
  std::filesystem::remove(path, ignored);
  return ok;
}

bool RunRdbddlex(const std::string& workFolder, const std::string& fileName, const std::vector<std::string>& lines,
                 const std::string& dataSource, const TToolRunner& run) {
  // The lambda holds dataSource by reference and is called only within RunWithControlFile, while
  // dataSource is still alive.
  return RunWithControlFile(
      workFolder, fileName, lines, [&](const std::string& path) { return RdbddlexCommand(dataSource, path); }, run);
}

TTbsCompileOutcome RunTbsCompile(const std::string& workFolder, const TTbsInput& input, bool drop, bool create,
                                 const std::string& dataSource, const TToolRunner& run) {
  // Chosen from the statements built, never from words in their text: a
  // space named DROPZONE is no drop.
  if (drop && !RunRdbddlex(workFolder, kDropControlFile, {TbsDropLine(input.Name)}, dataSource, run))
    return TTbsCompileOutcome::DropFailed;
  // A create that follows a successful drop reports only Created or CreateFailed.
  if (create) {
    return RunRdbddlex(workFolder, kCreateControlFile, TbsCreateLines(input), dataSource, run)
               ? TTbsCompileOutcome::Created
               : TTbsCompileOutcome::CreateFailed;
  }
  // Reached only without a create: Dropped when the drop ran and succeeded, NothingToRun when both
  // flags are false.
  return drop ? TTbsCompileOutcome::Dropped : TTbsCompileOutcome::NothingToRun;
}
