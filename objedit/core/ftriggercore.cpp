/*
 * Builds the text of CREATE and DROP TRIGGER statements from a trigger definition, and converts
 * update-column lists between text and names. Whether OLD or NEW applies follows from the event,
 * and TriggerCreateLines uses that to choose which correlation names it writes.
 */
#include "objedit/core/ftriggercore.h"

#include "app/core/zarur.h"

namespace {

// The correlation name when the event uses it and it is not the plain one.
std::string Correlation(bool used, const std::string& name, const char* plain) {
  // An update with OldName "o" gives " OLD AS o". A name of "old", an empty name, or an insert's
  // old name gives nothing.
  if (!used || name.empty() || UpperCase(name) == plain) return "";
  return std::string(" ") + plain + " AS " + name;
}

}  // namespace

bool TriggerUsesOld(TTriggerEvent event) { return event == TTriggerEvent::Delete || event == TTriggerEvent::Update; }

bool TriggerUsesNew(TTriggerEvent event) { return event == TTriggerEvent::Insert || event == TTriggerEvent::Update; }

std::vector<std::string> TriggerCreateLines(const TTriggerDef& def, const std::string& separator) {
  std::vector<std::string> lines{"CREATE TRIGGER " + def.SchemaPrefix + QuoteTypedIdent(def.Name)};
  std::string event;
  // A timing other than Before or After writes no timing word; each event word keeps a trailing
  // space.
  if (def.Timing == TTriggerTiming::Before) event = "BEFORE ";
  else if (def.Timing == TTriggerTiming::After) event = "AFTER ";
  if (def.Event == TTriggerEvent::Insert) event += "INSERT ";
  else if (def.Event == TTriggerEvent::Delete) event += "DELETE ";
  else if (def.Event == TTriggerEvent::Update) {
    event += "UPDATE ";
    if (!def.UpdateColumns.empty()) event += "OF " + def.UpdateColumns;
  }
  lines.push_back(event);
  lines.push_back("ON " + def.TablePrefix + QuoteIdent(def.Table));
  const bool usesOld = TriggerUsesOld(def.Event);
  const bool usesNew = TriggerUsesNew(def.Event);
  // With Row off and only plain or unused names, referencing is empty and neither line is written.
  if ((usesOld && !def.OldName.empty()) || (usesNew && !def.NewName.empty()) || def.Row) {
    const std::string referencing = Correlation(usesOld, def.OldName, "OLD") + Correlation(usesNew, def.NewName, "NEW");
    if (!referencing.empty()) lines.push_back("REFERENCING" + referencing);
    if (def.Row) lines.push_back("FOR EACH ROW " + (def.When.empty() ? std::string() : "WHEN (" + def.When + ")"));
  }
  lines.insert(lines.end(), def.Body.begin(), def.Body.end());
  // The separator is added unless the body's last line, once trimmed, already equals it.
  if (def.Body.empty() || Trim(def.Body.back()) != separator) lines.push_back(separator);
  return lines;
}

std::vector<std::string> SplitColumnList(const std::string& text) {
  std::vector<std::string> names;
  std::string::size_type start = 0;
  // Using <= also reads the segment after the last comma: "a, ,b," yields {"a","b"}, and empty
  // text yields none.
  while (start <= text.size()) {
    std::string::size_type comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    const std::string name = Trim(text.substr(start, comma - start));
    if (!name.empty()) names.push_back(name);
    start = comma + 1;
  }
  return names;
}

std::string JoinChosenColumns(const std::vector<std::string>& names, const std::string& oldText) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ", ";
    text += QuoteIdent(name);
  }
  // An empty choice keeps the old text; chosen names are joined with ", ", whereas
  // LoadedColumnList uses ",".
  return text.empty() ? oldText : text;
}

std::string LoadedColumnList(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) {
    if (!text.empty()) text += ',';
    text += QuoteIdent(name);
  }
  return text;
}

std::string DropTriggerStatement(const std::string& schema, const std::string& name) {
  return "DROP TRIGGER " + QuoteIdent(schema) + "." + QuoteIdent(name);
}
