/*
 * Builds the object list's commands apart from the window: the enabled and visible state of the
 * menu actions, walks over the selected items, the DROP and recompile statements with the delete
 * question, repeated delete passes, and script output. Script output covers file paths, an order
 * that puts each object after what it reads, and writers that several objects share through
 * TScriptFiles. Paste rewrites a copied object's DDL lines for the new schema and name. User
 * commands get their placeholders filled with values escaped for where each one lands. The shared
 * state is the dialog hooks, CopiedObjects, AppOption.DefTopRecord and the innermost running
 * TScriptFiles.
 */
#include "app/core/fobjcmdcore.h"

#include <algorithm>
#include <cctype>
#include <numeric>
#include <string_view>
#include <regex>
#include <set>
#include <stdexcept>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include "app/core/ovkinds.h"
#include "app/core/zarur.h"
#include "platform/savefile.h"

// Program-wide list of copied-object records, the record type that PasteLines rewrites.
std::vector<TCopyObjectList> CopiedObjects;

namespace {

// EditorName and EditorKindOf build and parse "kind:<n>": kind 5 gives "kind:5", and "kind:5"
// gives 5 back.
constexpr const char* kEditorPrefix = "kind:";
constexpr const char* kRowCountPrompt = "レコード件数";
constexpr const char* kMakeDefault = "既定値にする";
// Used only for package and type bodies without SubDir. Then no kind folder separates a body from
// its specification, and both would otherwise take the same file name.
constexpr const char* kBodyScriptExtension = "B.SQL";
constexpr std::string_view kEndWord = "END";
// Stands in for a name part that would name no file or leave the folder.
constexpr const char* kUnusablePartPrefix = "_";

// A function-local static is built on first use, so the hooks can be set before any other global
// is ready.
TScriptOutputDialog& ScriptOutputHook() {
  static TScriptOutputDialog hook;
  return hook;
}
TGrepDialog& GrepHook() {
  static TGrepDialog hook;
  return hook;
}

bool IsRoutine(int kind) { return kind == okProcedure || kind == okFunction; }
// Relies on okProcedure through okTrigger being a contiguous range of kind values, as HasEndLine
// does.
bool RenamesNamePart(int kind) { return kind == okJavaSource || (kind >= okProcedure && kind <= okTrigger); }
bool HasEndLine(int kind) { return kind >= okProcedure && kind <= okTrigger; }

std::string Qualified(const std::string& owner, const std::string& name) {
  return QuoteIdent(owner) + "." + QuoteIdent(name);
}

// Replaces every occurrence of `from` in `text` at or after `start`.
std::string ReplaceFrom(std::string text, size_t start, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from, start); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// Renames a routine's first line in place; false when the line does not
// name the copied object.
bool RenameNamePart(std::string& line, const TCopyObjectList& record, const std::string& targetSchema,
                    const std::string& newName) {
  std::string schema;
  size_t at = std::string::npos;
  // The quoted schema is tried before the bare one, so a line that writes the schema either way is
  // found.
  for (const std::string& candidate : {QuoteIdent(record.Schema), record.Schema}) {
    at = line.find(candidate + ".");
    if (at != std::string::npos) {
      schema = candidate;
      break;
    }
  }
  if (at == std::string::npos) return false;
  const size_t partStart = at + schema.size() + 1;
  // The part ends after the first blank, or after a "(" when no blank follows, and that character
  // stays inside the part. In `"S".P IS` the part is "P ", and renaming P to Q with target T gives
  // QuoteIdent(T) + ".Q IS".
  size_t partEnd = line.find(' ', partStart);
  if (partEnd == std::string::npos) partEnd = line.find('(', partStart);
  partEnd = partEnd == std::string::npos ? line.size() : partEnd + 1;
  const std::string part = line.substr(partStart, partEnd - partStart);
  // A part that does not contain the object name means the line is not the object's header; the
  // caller then writes a new CREATE line instead.
  if (part.find(record.ObjectName) == std::string::npos) return false;
  // The copy lands in the schema the user chose, not in the copied one's.
  line = line.substr(0, at) + QuoteIdent(targetSchema) + "." + ReplaceFrom(part, 0, record.ObjectName, newName) +
         line.substr(partEnd);
  return true;
}

bool IsPlainNameChar(unsigned char c) {
  // Bytes of 0x80 and above count as name characters, so UTF-8 multibyte names pass whole.
  return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80;
}

// One plain or double-quoted name at `pos`; the position after it, or npos.
size_t NameEnd(const std::string& text, size_t pos) {
  if (pos >= text.size()) return std::string::npos;
  if (text[pos] != '"') {
    size_t end = pos;
    while (end < text.size() && IsPlainNameChar(static_cast<unsigned char>(text[end]))) ++end;
    return end == pos ? std::string::npos : end;
  }
  // Inside quotes a doubled quote stands for one character and does not end the name: `"a""b"`
  // ends after its closing quote with length 3. An empty `""` or an unclosed quote gives npos.
  size_t end = pos + 1;
  size_t length = 0;
  while (end < text.size()) {
    if (text[end] == '"') {
      if (end + 1 < text.size() && text[end + 1] == '"') {
        end += 2;
        ++length;
        continue;
      }
      return length == 0 ? std::string::npos : end + 1;
    }
    ++end;
    ++length;
  }
  return std::string::npos;
}

}  // namespace

void SetScriptOutputDialog(TScriptOutputDialog dialog) { ScriptOutputHook() = std::move(dialog); }
const TScriptOutputDialog& ScriptOutputDialog() { return ScriptOutputHook(); }
void SetGrepDialog(TGrepDialog dialog) { GrepHook() = std::move(dialog); }
const TGrepDialog& GrepDialog() { return GrepHook(); }

std::optional<int> AskRowCount(const std::string& caption) {
  // The dialog starts at the stored default.
  std::string value = std::to_string(AppOption.DefTopRecord);
  TCheckList checks = {{kMakeDefault, false}};
  if (!InputDialog(caption, kRowCountPrompt, value, true, checks)) return std::nullopt;
  // An empty answer gives 0.
  const int count = value.empty() ? 0 : std::stoi(value);
  // Only a positive count becomes the new default when the checkbox is ticked; the count itself is
  // returned either way.
  if (checks.front().checked && count > 0) AppOption.DefTopRecord = count;
  return count;
}

// ---- availability ----

const std::vector<TNewObjectEntry>& NewObjectEntries() {
  // Built once on first call; the order here is the order of the new-object menu.
  static const std::vector<TNewObjectEntry> entries = {
      {"actNewTable", "テーブル(&T)", okTable},       {"actNewIndex", "インデックス(&I)", okIndex},
      {"actNewView", "ビュー(&V)", okView},           {"actNewProc", "プロシージャ(&P)", okProcedure},
      {"actNewFunc", "ファンクション(&F)", okFunction}, {"actNewTrigger", "トリガー(&R)", okTrigger},
      {"actNewSequence", "順序(&S)", okSequence},     {"actNewConstraint", "制約(&C)", okConstraint},
  };
  return entries;
}

std::string EditorName(int kind) { return kEditorPrefix + std::to_string(kind); }

std::optional<int> EditorKindOf(const std::string& name) {
  const std::string prefix = kEditorPrefix;
  if (name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
  try {
    // std::stoi takes leading digits, so "kind:5x" gives 5, while "kind:" or "kind:x" gives none.
    return std::stoi(name.substr(prefix.size()));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool IsKindNode(const TTreeSelection& node, int treeSort) {
  // In the by-kind tree any node below the root is a kind node; in the other sort only level 2 is.
  return treeSort == kTreeByKind ? node.Level >= 1 : node.Level == 2;
}

std::map<std::string, TActionState> ObjectMenuState(const TObjectMenuInput& in) {
  std::map<std::string, TActionState> state;
  // With no Registered callback nothing counts as registered, and every action that needs a
  // handler is disabled.
  const auto registered = [&](const std::string& name) { return in.Registered && in.Registered(name); };
  const bool selected = !in.SelectedKinds.empty();
  // Remote connections at or below kLastLevelWithoutRemoteRoutines cannot create or comment
  // routines, so those actions are turned off for procedures and functions.
  const bool oldRemote = in.Remote && in.CatalogLevel <= kLastLevelWithoutRemoteRoutines;
  const auto anyEditor = [&](const std::vector<int>& kinds) {
    return std::any_of(kinds.begin(), kinds.end(), [&](int kind) { return registered(EditorName(kind)); });
  };

  const bool kindNode = IsKindNode(in.Node, in.TreeSort);
  // mnuNew1 and actNew are shown in turn: the plain menu away from kind nodes, the kind-specific
  // action on them.
  state["mnuNew1"] = {true, !kindNode};
  state["actNew"] = {kindNode && registered(EditorName(in.NodeImage)) && !(oldRemote && IsRoutine(in.NodeImage)),
                     kindNode};
  for (const TNewObjectEntry& entry : NewObjectEntries())
    state[entry.Name] = {registered(EditorName(entry.Kind)) && !(oldRemote && IsRoutine(entry.Kind)),
                         entry.Kind != okConstraint};

  // Opening needs an editor registered for at least one selected kind, not for all of them.
  const bool openable = selected && anyEditor(in.SelectedKinds);
  for (const char* name : {"actOpen", "actOpenDefine", "actOpenSource", "actOpenData", "actOpenDataTop"})
    state[name] = {openable, true};
  std::vector<int> crossKinds;
  for (int kind : in.SelectedKinds)
    if (kind == okTable || kind == okView || IsRoutine(kind) || kind == okTrigger) crossKinds.push_back(kind);
  state["actCross"] = {selected && anyEditor(crossKinds), true};
  for (const char* name : {"actCompile", "actPrint", "actSynonym", "actCopy", "actDelete", "actAddWorkSpace"})
    state[name] = {selected, true};
  state["actScript"] = {selected && registered(kScriptOutputHook), true};
  state["actExec"] = {selected && registered(kExecProcCommand), true};
  state["actMatrix"] = {selected && registered(kCrossMatrixCommand), true};
  state["actGrant"] = {selected && registered(kObjectGrantCommand), true};
  state["actAnalyze"] = {selected && !in.Remote && registered(kStatisticsCommand), true};
  state["actExport"] = {selected && !in.Remote && !in.LevelReduced && registered(kAdminExportAction), true};
  state["actLoad"] = {selected && !in.Remote && !in.LevelReduced && registered(kAdminLoadAction), true};
  state["mnuReport"] = {selected && in.ReportEntries, true};
  state["actPaste"] = {in.Copied && registered(kPasteWindows), true};
  state["mnuCommand"] = {in.CommandEntries, true};
  // Only the first selected kind is checked; `selected` comes first, so front() is never read on
  // an empty list.
  state["actComment"] = {selected && IsRoutine(in.SelectedKinds.front()) && !oldRemote &&
                             registered(kCommentCheckCommand),
                         true};
  state["actGrep"] = {registered(kGrepHook), true};

  const bool root = in.Node.Level == 0;
  const std::vector<std::pair<const char*, const char*>> treeCommands = {
      {"actUser", kAdminUserAction},         {"actStorage", kAdminStorageAction},
      {"actSession", kAdminSessionAction},   {"actLock", kAdminLockAction},
      {"actDatabase", kAdminDatabaseAction}, {"actDBExport", kAdminExportAction}};
  for (const auto& [name, handler] : treeCommands) {
    const std::string command = name;
    const bool reduced = in.LevelReduced && (command == "actStorage" || command == "actDatabase" ||
                                             command == "actDBExport");
    // Each tree-wide admin command is visible only on the root node and enabled only for local
    // connections with a registered handler. A reduced level also turns off storage, database and
    // database export.
    state[name] = {!in.Remote && !reduced && registered(handler), root};
  }
  return state;
}

// ---- the walk over the selection ----

void WalkSelection(TSelectionList& list, bool makeVisible, const TWalkHooks& hooks,
                   const std::function<void(const TObjectItem&)>& work) {
  // The total is taken once at the start, so progress reads done of the original count.
  const int total = list.SelectedCount();
  int done = 0;
  for (int index = list.NextSelected(0); index >= 0; index = list.NextSelected(index + 1)) {
    // Escape is checked before each item, and every item not yet handled stays selected.
    if (hooks.EscapePressed && hooks.EscapePressed()) return;
    if (makeVisible) list.MakeVisible(index);
    if (hooks.Progress) hooks.Progress(++done, total);
    work(list.Item(index));
    // Deselecting after the work moves the walk on; an item whose work throws stays selected, and
    // the walk ends there.
    list.Deselect(index);
  }
}

int TOrderedSelection::SelectedCount() const { return list_.SelectedCount(); }

// Positions index order_, which holds list indices in the wanted sequence. A position counts while
// its list item is still selected, which the list's own NextSelected confirms when it returns that
// very index.
int TOrderedSelection::NextSelected(int from) const {
  for (int at = std::max(from, 0); at < static_cast<int>(order_.size()); ++at)
    if (list_.NextSelected(order_[static_cast<size_t>(at)]) == order_[static_cast<size_t>(at)]) return at;
  return -1;
}

TObjectItem TOrderedSelection::Item(int index) const { return list_.Item(order_[static_cast<size_t>(index)]); }
void TOrderedSelection::Deselect(int index) { list_.Deselect(order_[static_cast<size_t>(index)]); }
void TOrderedSelection::MakeVisible(int index) { list_.MakeVisible(order_[static_cast<size_t>(index)]); }

void TOrderedSelection::Remove(int index) {
  const int removed = order_[static_cast<size_t>(index)];
  list_.Remove(removed);
  // The list's later items moved up by one.
  for (int& at : order_) at -= at > removed ? 1 : 0;
}

// ---- statements ----

std::optional<std::string> DropStatement(const TObjectItem& item, bool cascade) {
  const std::string object = Qualified(item.Schema, item.Name);
  const std::string option = cascade ? " CASCADE" : "";
  // Only tables, views, procedures and functions take the cascade option, the same kinds
  // OffersCascade reports; other kinds without a statement give none.
  switch (item.Kind) {
    case okTable:
      return "DROP TABLE " + object + option;
    // Qualified: a bare name resolves in the login schema and could drop
    // another schema's index of that name.
    case okIndex:
      return "DROP DSO " + object + " CASCADE";
    case okView:
      return "DROP VIEW " + object + option;
    case okProcedure:
      return "DROP PROCEDURE " + object + option;
    case okFunction:
      return "DROP FUNCTION " + object + option;
    case okTrigger:
      return "DROP TRIGGER " + object;
    case okSequence:
      return "DROP SEQUENCE " + object;
    default:
      return std::nullopt;
  }
}

bool OffersCascade(const std::vector<int>& kinds) {
  return std::any_of(kinds.begin(), kinds.end(),
                     [](int kind) { return kind == okTable || kind == okView || IsRoutine(kind); });
}

std::optional<std::string> RecompileStatement(const TObjectItem& item) {
  const std::string object = Qualified(item.Schema, item.Name);
  // Kinds without a recompile statement give none.
  switch (item.Kind) {
    case okView:
      return "ALTER VIEW " + object + " COMPILE";
    case okJavaSource:
      return "ALTER JAVA SOURCE " + object + " COMPILE";
    case okJavaClass:
      return "ALTER JAVA CLASS  " + object + " COMPILE";
    case okProcedure:
      return "ALTER PROCEDURE " + object + " COMPILE";
    case okFunction:
      return "ALTER FUNCTION " + object + " COMPILE";
    case okPackage:
      return "ALTER PACKAGE " + object + " COMPILE PACKAGE";
    case okPackageBody:
      return "ALTER PACKAGE " + object + " COMPILE BODY";
    case okType:
      return "ALTER TYPE " + object + " COMPILE SPECIFICATION";
    case okTypeBody:
      return "ALTER TYPE " + object + " COMPILE BODY";
    default:
      return std::nullopt;
  }
}

namespace {

constexpr const char* kQuestionIndent = "  ";
constexpr const char* kMoreLinesBefore = "  ... 他 ";
constexpr const char* kMoreLinesAfter = " 件";

// The lines of one list of the question, cut at its limit.
std::string QuestionList(const std::vector<std::string>& lines) {
  std::string text;
  // Each line goes on its own indented row. Past kDeleteListLimit the rest is summed up: three
  // lines more than the limit end with "  ... 他 3 件".
  for (size_t i = 0; i < lines.size() && i < kDeleteListLimit; ++i) text += "\n" + std::string(kQuestionIndent) + lines[i];
  if (lines.size() > kDeleteListLimit)
    text += "\n" + std::string(kMoreLinesBefore) + std::to_string(lines.size() - kDeleteListLimit) + kMoreLinesAfter;
  return text;
}

}  // namespace

std::string DropTakesLine(const std::string& kind, const std::string& schema, const std::string& name) {
  return kind + " " + Qualified(schema, name);
}

std::string DropTakesGrantLine(const std::string& privilege, const std::string& schema, const std::string& name,
                               const std::string& grantee) {
  return "GRANT " + privilege + " ON " + Qualified(schema, name) + " TO " + QuoteIdent(grantee);
}

std::string DeleteQuestionText(const std::vector<TObjectItem>& items, const TDropTakes& takes) {
  std::vector<std::string> named;
  for (const TObjectItem& item : items) named.push_back(DropTakesLine(ObjectKindName(item.Kind), item.Schema, item.Name));
  // The question lists the selected objects, then what dropping them also removes, then what
  // cascade adds; empty sections are left out.
  std::string text = std::string(kDeleteQuestion) + "\n" + QuestionList(named);
  if (!takes.WithObject.empty()) text += "\n\n" + std::string(kDropTakesHeading) + QuestionList(takes.WithObject);
  if (!takes.WithCascade.empty())
    text += "\n\n" + std::string(kCascadeTakesHeading) + QuestionList(takes.WithCascade);
  return text;
}

TDeleteOutcome DeletePasses(TSelectionList& list, bool ignoreErrors, const TWalkHooks& hooks,
                            const std::function<void(const TObjectItem&)>& drop) {
  std::string lastError;
  // Each pass walks what is still selected. Since a successful drop removes the item and moves the
  // later ones up, the next search starts at the same index.
  while (list.SelectedCount() > 0) {
    const int total = list.SelectedCount();
    int done = 0;
    int removed = 0;
    for (int index = list.NextSelected(0); index >= 0;) {
      if (hooks.EscapePressed && hooks.EscapePressed()) return {TDeleteEnd::Stopped, ""};
      list.MakeVisible(index);
      if (hooks.Progress) hooks.Progress(++done, total);
      try {
        drop(list.Item(index));
        list.Remove(index);
        ++removed;
        index = list.NextSelected(index);
      } catch (const std::exception& e) {
        lastError = e.what();
        // Without ignoreErrors the first failure ends the delete. A lone remaining object also
        // ends it, since no other drop in a later pass could free it.
        if (!ignoreErrors || list.SelectedCount() == 1) return {TDeleteEnd::Failed, lastError};
        // A failed item stays selected for the next pass, and the walk goes on after it.
        index = list.NextSelected(index + 1);
      }
    }
    // Objects that failed for a dependency are tried again once their
    // dependants are gone; a pass that drops nothing leaves them for good.
    if (removed == 0) return {TDeleteEnd::Failed, lastError};
  }
  return {TDeleteEnd::Deleted, ""};
}

// ---- script output ----

TFileMode ScriptFileMode(bool exists, bool sameName) {
  // A new file is created when it does not exist yet or when sameName is set; otherwise text is
  // added at its end.
  return sameName || !exists ? TFileMode::Create : TFileMode::Append;
}

namespace {

// The file's folders; one that cannot be made fails the file's save with
// the system's reason.
void MakeScriptFolder(const std::string& path) {
  QDir().mkpath(QFileInfo(QString::fromStdString(path)).absolutePath());
}

}  // namespace

void WriteScriptFile(const std::string& path, TFileMode mode, const std::string& text) {
  // Writes and commits at once; a failed commit throws EScriptFileError with the system's reason.
  MakeScriptFolder(path);
  platform::WholeFileWriter file(path, mode == TFileMode::Append);
  file.Append(text);
  CommitScriptFile(file, path);
}

namespace {
// The innermost TScriptFiles alive. Each constructor saves the previous one and each destructor
// restores it, so objects form a stack and must end in reverse order of creation.
TScriptFiles* RunningOutput = nullptr;
}  // namespace

TScriptFiles::TScriptFiles() : outer_(RunningOutput) { RunningOutput = this; }
TScriptFiles::~TScriptFiles() { RunningOutput = outer_; }

TScriptFiles* TScriptFiles::Running() { return RunningOutput; }

void CheckScriptFile(const platform::WholeFileWriter& file, const std::string& path) {
  // A full disk ends the output at once, not at its end.
  if (const int error = file.Error(); error != 0) throw EScriptFileError(platform::CannotWriteText(path, error));
}

void CommitScriptFile(platform::WholeFileWriter& file, const std::string& path) {
  if (const int error = file.Commit(); error != 0) throw EScriptFileError(platform::CannotWriteText(path, error));
}

platform::WholeFileWriter& TScriptFiles::Shared(const std::string& path, TFileMode mode) {
  // One writer per path for the object's life: the mode and the folder creation apply only on the
  // first request for a path, and later calls reuse that writer.
  std::unique_ptr<platform::WholeFileWriter>& file = shared_[path];
  if (!file) {
    MakeScriptFolder(path);
    file = std::make_unique<platform::WholeFileWriter>(path, mode == TFileMode::Append);
  }
  return *file;
}

void TScriptFiles::Write(const std::string& path, TFileMode mode, const std::string& text, bool shared) {
  // Unshared text is written and committed at once. Shared text is appended and checked for errors
  // at once, but committed only in Finish.
  if (!shared) {
    WriteScriptFile(path, mode, text);
    return;
  }
  platform::WholeFileWriter& file = Shared(path, mode);
  file.Append(text);
  CheckScriptFile(file, path);
}

void TScriptFiles::Finish() {
  // Every writer is committed even after a failure; the first failure is reported once all are
  // done.
  std::string firstFailure;
  for (auto& [path, file] : shared_) {
    if (const int error = file->Commit(); error != 0 && firstFailure.empty())
      firstFailure = platform::CannotWriteText(path, error);
  }
  // Clearing drops the writers, so a later Write to the same path starts a new one.
  shared_.clear();
  if (!firstFailure.empty()) throw EScriptFileError(firstFailure);
}

std::string SafePathPart(const std::string& name) {
  const std::string part = SanitizeFileName(name);
  // Names that would leave or name no folder get the prefix: "" becomes "_", "." becomes "_." and
  // ".." becomes "_..".
  if (part.empty() || part == "." || part == "..") return kUnusablePartPrefix + part;
  return part;
}

bool ValidNameTable(const std::string& table) {
  // Accepts one name or schema.name and nothing more: `"A"."B"` passes, while `A.B C` or `A.`
  // fails.
  const size_t first = NameEnd(table, 0);
  if (first == std::string::npos) return false;
  if (first == table.size()) return true;
  if (table[first] != '.') return false;
  return NameEnd(table, first + 1) == table.size();
}

std::string ScriptNameSQL(const std::string& table) {
  // The table is spliced into the SQL text, so only a validated name reaches it; the schema,
  // object and type go in as bind parameters.
  if (!ValidNameTable(table)) throw std::runtime_error(kInvalidNameTable);
  return "SELECT SCRIPT_NAME FROM " + table +
         " WHERE SCHEMA_NAME = :OWNER AND OBJECT_NAME = :OBJECT_NAME AND OBJECT_TYPE = :OBJECT_TYPE";
}

namespace {

// The steps of a script, in the order it runs them.
enum class TScriptStep { Owners, Tables, Indexes, Views, Routines, Triggers };

// Kinds not named go with the routines.
TScriptStep ScriptStepOf(int kind) {
  switch (kind) {
    case okUser:
    case okUser2:
    case okRole:
    case okTablespace:
      return TScriptStep::Owners;
    case okTable:
    case okSequence:
      return TScriptStep::Tables;
    case okIndex:
      return TScriptStep::Indexes;
    case okView:
      return TScriptStep::Views;
    case okTrigger:
      return TScriptStep::Triggers;
    default:
      return TScriptStep::Routines;
  }
}

// Whether `item` reads itself back through the items still waiting.
bool OnCycle(int item, const std::set<int>& waiting, const std::vector<std::vector<int>>& reads) {
  // A depth-first walk over reads that follows only items still waiting, each at most once. Reads
  // past the end of `reads` count as none.
  std::set<int> seen;
  std::vector<int> next{item};
  while (!next.empty()) {
    const int at = next.back();
    next.pop_back();
    if (static_cast<size_t>(at) >= reads.size()) continue;
    for (int used : reads[static_cast<size_t>(at)]) {
      if (used == item) return true;
      if (waiting.count(used) && seen.insert(used).second) next.push_back(used);
    }
  }
  return false;
}

// Puts the items of [from, to) each after what it reads among them: each
// time the first in list order whose reads there are all written goes
// next. When none can go, the first that lies on a cycle goes, and its
// reads not yet written, like a read of itself, are the closing ones.
void AfterWhatTheyRead(std::vector<int>::iterator from, std::vector<int>::iterator to,
                       const std::vector<std::vector<int>>& reads, std::vector<std::pair<int, int>>& closing) {
  std::vector<int> left(from, to);
  std::set<int> waiting(left.begin(), left.end());
  const auto readsOf = [&](int item) {
    return static_cast<size_t>(item) < reads.size() ? reads[static_cast<size_t>(item)] : std::vector<int>{};
  };
  for (auto out = from; !left.empty(); ++out) {
    auto next = std::find_if(left.begin(), left.end(), [&](int item) {
      const std::vector<int> read = readsOf(item);
      // A read of the item itself does not hold it back.
      return std::none_of(read.begin(), read.end(), [&](int used) { return used != item && waiting.count(used); });
    });
    if (next == left.end())
      next = std::find_if(left.begin(), left.end(), [&](int item) { return OnCycle(item, waiting, reads); });
    // Reads still waiting when the item goes are recorded as (item, read) pairs. With reads[0]={1}
    // and reads[1]={0}, neither can go; 0 lies on the cycle, goes first and records (0, 1), after
    // which 1 can go.
    for (int used : readsOf(*next))
      if (waiting.count(used)) closing.emplace_back(*next, used);
    *out = *next;
    waiting.erase(*next);
    left.erase(next);
  }
}

}  // namespace

std::vector<int> ScriptOrder(const std::vector<TObjectItem>& items, const std::vector<std::vector<int>>& reads,
                             std::vector<std::pair<int, int>>* closing) {
  std::vector<std::pair<int, int>> closed;
  const int count = static_cast<int>(items.size());
  std::vector<int> order(static_cast<size_t>(count));
  std::iota(order.begin(), order.end(), 0);
  const auto stepOf = [&](int i) { return ScriptStepOf(items[static_cast<size_t>(i)].Kind); };
  // The stable sort groups items by step and keeps list order within each step.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return stepOf(a) < stepOf(b); });
  for (auto step = order.begin(); step != order.end();) {
    const auto stepEnd = std::find_if(step, order.end(), [&](int i) { return stepOf(i) != stepOf(*step); });
    // Each step is ordered on its own: reads outside the step are never waiting there, so they
    // hold nothing back. The result is a list of indices into `items`.
    AfterWhatTheyRead(step, stepEnd, reads, closed);
    step = stepEnd;
  }
  if (closing) *closing = std::move(closed);
  return order;
}

namespace {

std::string ScriptFileName(const TScriptOption& option, const TScriptTarget& target) {
  // A script name read from the name table takes precedence over the object name.
  if (!target.ScriptName.empty()) return SafePathPart(target.ScriptName);
  const bool body = target.Kind == okPackageBody || target.Kind == okTypeBody;
  return SafePathPart(target.Name + (body && !option.SubDir ? kBodyScriptExtension : kScriptExtension));
}

std::string Folder(const std::string& base, const std::vector<std::string>& parts) {
  std::string path = base;
  // Every part is made safe and ends with the separator, so the file name can be appended
  // directly.
  for (const std::string& part : parts) path += SafePathPart(part) + kPathSeparator;
  return path;
}

}  // namespace

std::string ScriptFilePath(const TScriptOption& option, const TScriptTarget& target) {
  // With one script the folder already names the single output file, and it is returned unchanged.
  if (option.OneScript) return target.Folder;
  const std::string kind = ObjectKindName(target.Kind);
  std::vector<std::string> parts;
  // The kind and owner folders follow the tree's order: kind then owner in the by-kind tree, owner
  // then kind otherwise.
  if (option.SubDir)
    parts = target.TreeSort == kTreeByKind ? std::vector<std::string>{kind, target.Owner}
                                           : std::vector<std::string>{target.Owner, kind};
  return Folder(target.Folder, parts) + ScriptFileName(option, target);
}

std::optional<std::string> GrantFilePath(const TScriptOption& option, const TScriptTarget& target) {
  constexpr int kSameStream = 0;
  constexpr int kFilePerObject = 1;
  // No separate grant file when grants are off, when everything goes into one script, or when
  // grants go into the object's own stream.
  if (!option.Grant || option.OneScript || option.GrantMode == kSameStream) return std::nullopt;
  const bool byKind = target.TreeSort == kTreeByKind;
  if (option.GrantMode == kFilePerObject) {
    const std::vector<std::string> parts = byKind ? std::vector<std::string>{kGrantFolder, target.Owner}
                                                  : std::vector<std::string>{target.Owner, kGrantFolder};
    return Folder(target.Folder, parts) + ScriptFileName(option, target);
  }
  std::vector<std::string> parts;
  if (option.SubDir) parts = {byKind ? ObjectKindName(target.Kind) : target.Owner};
  // For the other modes there is one shared grant file per kind or owner folder with SubDir, or
  // one in the base folder without it.
  return Folder(target.Folder, parts) + kGrantFileName;
}

// ---- paste ----

std::string PasteTargetSchema(const TTreeSelection& node, bool schemaNode, int treeSort, const std::string& userName) {
  // A schema node names itself. The root and every node of the by-kind tree fall back to the login
  // user; other nodes take their parent's text.
  if (schemaNode) return node.Text;
  if (node.Level <= 0 || treeSort == kTreeByKind) return userName;
  return node.ParentText;
}

std::string NewObjectSchema(const TTreeSelection& node, bool schemaNode, int treeSort, const std::string& userName,
                            const std::vector<std::string>& schemas) {
  std::string schema = PasteTargetSchema(node, schemaNode, treeSort, userName);
  // The login user's name becomes empty when it is not among the known schemas.
  if (schema == userName && std::find(schemas.begin(), schemas.end(), schema) == schemas.end()) schema.clear();
  return schema;
}

std::vector<std::string> PasteLines(std::vector<std::string> lines, const TCopyObjectList& record,
                                    const std::string& targetSchema, const std::string& newName, bool withData) {
  if (lines.empty()) return lines;
  const int kind = record.ObjectType;
  // Kinds whose header cannot be renamed, or whose header does not name the copied object, get a
  // new plain CREATE line.
  if (!RenamesNamePart(kind) || !RenameNamePart(lines.front(), record, targetSchema, newName))
    lines.front() = "CREATE " + ObjectKindName(kind) + " " + Qualified(targetSchema, newName);
  if (HasEndLine(kind) && lines.size() >= 2) {
    // The END line is taken to be the second to last one. Only text after the END word is renamed,
    // so "END P;" becomes "END Q;" while the word itself stays.
    std::string& endLine = lines[lines.size() - 2];
    const size_t end = endLine.find(kEndWord);
    if (end != std::string::npos)
      endLine = ReplaceFrom(endLine, end + kEndWord.size(), record.ObjectName, newName);
  }
  // With data, a table copy ends with an INSERT that fills it from the original.
  if (kind == okTable && withData)
    lines.push_back("INSERT INTO " + Qualified(targetSchema, newName) + " SELECT * FROM " +
                    Qualified(record.Schema, record.ObjectName));
  return lines;
}

// ---- full-text search ----

// UTF-8 never matches inside another character, so a byte search is a
// character search.
bool GrepMatches(const std::string& ddl, const std::string& text, bool caseSensitive) {
  // Only the DDL is upper-cased; in the case-insensitive search the caller must pass `text`
  // already in upper case.
  return (caseSensitive ? ddl : UpperCase(ddl)).find(text) != std::string::npos;
}

// ---- user commands ----

namespace {

constexpr char kPlaceholderMark = '&';
constexpr char kLiteralQuote = '\'';
constexpr char kNameQuote = '"';
constexpr std::string_view kLiteralMark(&kLiteralQuote, 1);
constexpr std::string_view kNameMark(&kNameQuote, 1);
constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kLineComment = "--";
constexpr std::string_view kBlockCommentStart = "/*";
constexpr std::string_view kBlockCommentEnd = "*/";
constexpr std::string_view kBlockCommentEndBroken = "* /";

// Where a placeholder stands in the statement built.
enum class TCommandPlace { Statement, Literal, QuotedName, LineComment, BlockComment };

bool StartsWithNoCase(std::string_view text, size_t at, std::string_view word) {
  // Only the text side is upper-cased, so `word` must already be in upper case.
  if (text.size() - at < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i]) return false;
  return true;
}

std::string Doubled(const std::string& value, char quote) {
  // It's becomes It''s for a literal.
  std::string out;
  for (char c : value) {
    if (c == quote) out += quote;
    out += c;
  }
  return out;
}

std::string ReplacedAll(std::string text, std::string_view from, std::string_view to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

// The value as it may stand at `place` without ending it: quotes doubled in
// a literal or a quoted name, line breaks made blanks in a line comment, the
// comment's end broken in a block comment; a name in the statement itself
// through QuoteIdent, any other value as it is.
std::string PlacedValue(const std::string& value, TCommandPlace place, bool isName) {
  switch (place) {
    case TCommandPlace::Literal:
      return Doubled(value, kLiteralQuote);
    case TCommandPlace::QuotedName:
      return Doubled(value, kNameQuote);
    case TCommandPlace::LineComment: {
      std::string out = value;
      std::replace(out.begin(), out.end(), '\n', ' ');
      std::replace(out.begin(), out.end(), '\r', ' ');
      return out;
    }
    case TCommandPlace::BlockComment:
      return ReplacedAll(value, kBlockCommentEnd, kBlockCommentEndBroken);
    case TCommandPlace::Statement:
      break;
  }
  return isName ? QuoteIdent(value) : value;
}

// A value placed in a block comment cannot end it with the "*" before it or
// the "/" after it either: a blank keeps them apart.
void KeepFromCommentEnd(std::string& placed, std::string_view before, std::string_view after) {
  // When the text ends with "*" and the value starts with "/", a blank goes between them; the same
  // applies at the value's end against the following text.
  if (before.ends_with(kBlockCommentEnd.front()) && placed.starts_with(kBlockCommentEnd.back())) placed.insert(0, 1, ' ');
  if (placed.ends_with(kBlockCommentEnd.front()) && after.starts_with(kBlockCommentEnd.back())) placed += ' ';
}

struct TPlaceholderMatch {
  size_t Length = 0;  // of the placeholder after "&"; 0 for none
  std::string Value;
  bool IsName = false;
};

// The placeholder after the "&" at `at`: a word, or the highest sub-item
// number the digits there begin with.
TPlaceholderMatch MatchPlaceholder(std::string_view text, size_t at, const std::string& name,
                                   const std::vector<std::string>& subItems) {
  const std::string none;
  // Missing sub-items give empty values.
  const std::string& owner = subItems.empty() ? none : subItems[0];
  const std::string& type = subItems.size() < 2 ? none : subItems[1];
  const std::pair<std::string_view, TPlaceholderMatch> words[] = {
      {"NAME", {0, name, true}}, {"0", {0, name, true}}, {"OWNER", {0, owner, true}}, {"TYPE", {0, type, false}}};
  // Words are checked before numbers, so "&0" always takes the name. A match is a prefix: "&NAMES"
  // takes NAME and leaves "S".
  for (const auto& [word, match] : words)
    if (StartsWithNoCase(text, at, word)) return {word.size(), match.Value, match.IsName};
  // Numbers are tried from the highest down, so with 12 sub-items "&12" takes 12 before 1. "&n"
  // gives sub-item n-1, so "&1" is the owner; fewer than two sub-items allow no number.
  for (size_t k = subItems.empty() ? 0 : subItems.size() - 1; k >= 1; --k) {
    const std::string number = std::to_string(k);
    if (text.compare(at, number.size(), number) == 0) return {number.size(), subItems[k - 1], false};
  }
  return {};
}

// Where the end of a growing text stands: read on from where it stopped
// each time it is asked.
class TPlaceTracker {
 public:
  TCommandPlace Follow(std::string_view text) {
    while (at_ < text.size()) {
      const size_t step = Step(text.substr(at_));
      // The last character may begin a two-character mark; alone it
      // changes nothing, so the place stands until more text follows.
      if (step == 0) break;
      at_ += step;
    }
    return place_;
  }

 private:
  // The characters the place's next mark (or one plain character) takes
  // at the start of `rest`; 0 when `rest` may be the first half of a mark.
  size_t Step(std::string_view rest) {
    const auto mark = [&](std::string_view m, TCommandPlace next) {
      if (!rest.starts_with(m)) return false;
      place_ = next;
      return true;
    };
    const auto halfOf = [&](std::string_view m) { return rest.size() < m.size() && m.starts_with(rest); };
    switch (place_) {
      case TCommandPlace::Statement:
        if (mark(kLiteralMark, TCommandPlace::Literal)) return 1;
        if (mark(kNameMark, TCommandPlace::QuotedName)) return 1;
        if (mark(kLineComment, TCommandPlace::LineComment)) return kLineComment.size();
        if (mark(kBlockCommentStart, TCommandPlace::BlockComment)) return kBlockCommentStart.size();
        if (halfOf(kLineComment) || halfOf(kBlockCommentStart)) return 0;
        return 1;
      case TCommandPlace::Literal:
        // A doubled quote inside stays inside: the second one opens again.
        mark(kLiteralMark, TCommandPlace::Statement);
        return 1;
      case TCommandPlace::QuotedName:
        mark(kNameMark, TCommandPlace::Statement);
        return 1;
      case TCommandPlace::LineComment:
        // A line comment ends at "\n" and falls back to the statement.
        mark(kLineEnd, TCommandPlace::Statement);
        return 1;
      case TCommandPlace::BlockComment:
        if (mark(kBlockCommentEnd, TCommandPlace::Statement)) return kBlockCommentEnd.size();
        // A lone trailing "*" waits for the next character, which may close the comment.
        return halfOf(kBlockCommentEnd) ? 0 : 1;
    }
    return 1;
  }

  TCommandPlace place_ = TCommandPlace::Statement;
  size_t at_ = 0;
};

}  // namespace

std::string ReplaceCommandPlaceholders(const std::string& text, const std::string& name,
                                       const std::vector<std::string>& subItems) {
  // One pass over the command's own text: a value put in is never read
  // again for placeholders. Where a value lands is read from the output
  // as it stands, values included: a quote or comment mark inside a value
  // pasted as written moves the later placeholders with it, and they are
  // placed for where they really stand.
  std::string out;
  TPlaceTracker tracker;
  const std::string_view source(text);
  for (size_t at = 0; at < source.size();) {
    if (source[at] == kPlaceholderMark) {
      const TPlaceholderMatch match = MatchPlaceholder(source, at + 1, name, subItems);
      if (match.Length > 0) {
        // Placement is decided before the value is appended, from the output built so far.
        const TCommandPlace place = tracker.Follow(out);
        std::string placed = PlacedValue(match.Value, place, match.IsName);
        at += 1 + match.Length;
        // The text before is the output so far; the text after is the command's unread rest.
        if (place == TCommandPlace::BlockComment) KeepFromCommentEnd(placed, out, source.substr(at));
        out += placed;
        continue;
      }
    }
    out += source[at];
    ++at;
  }
  return out;
}

// Any "&" counts, even one that starts no known placeholder.
bool HasCommandPlaceholders(const std::string& text) { return text.find(kPlaceholderMark) != std::string::npos; }

std::string UserCommandErrorText(const std::string& message, const std::string& statement) {
  // The statement follows the message after a blank line.
  return message + "\n\n" + statement;
}
