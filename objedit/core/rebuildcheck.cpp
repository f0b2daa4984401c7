#include "objedit/core/rebuildcheck.h"

#include <algorithm>
#include <stdexcept>

#include "app/core/ovconnwin.h"
#include "app/core/zarur.h"
#include "objedit/core/ftablecatalog.h"

namespace {

constexpr const char* kTriggerSql =
    "SELECT TRIG_NAME FROM RDBII_SYSTEM.RDBII_TRIGGER WHERE TRIG_SCHEMA_NAME = :SCHEMA AND TRIG_NAME = :NAME";

bool TriggerExists(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  bool found = false;
  CatalogueRead(window, [&] { found = !window.OpenSQLParams(kTriggerSql, {schema, name}).Eof(); });
  return found;
}

bool NamedTableExists(TovConnectionWindow& window, const std::string& schema, const std::string& name) {
  std::string code;
  CatalogueRead(window, [&] { code = window.GetTableCode(window.Module().Connection.DataSource, schema, name); });
  return !code.empty();
}

// A name as the catalogue keeps it: a quoted one without its quotes.
std::string StoredName(const std::string& written) {
  if (written.size() < 2 || written.front() != '"' || written.back() != '"') return written;
  std::string name;
  for (size_t i = 1; i + 1 < written.size(); ++i) {
    name += written[i];
    if (written[i] == '"' && written[i + 1] == '"') ++i;
  }
  return name;
}

}  // namespace

std::optional<long long> CountTableRows(TovConnectionWindow& window, const std::string& qualified) {
  std::optional<long long> rows;
  try {
    CatalogueRead(window, [&] {
      TovSQLQuery& q = window.OpenSQL("SELECT COUNT(*) FROM " + qualified);
      if (!q.Eof()) rows = std::stoll(q.AsString(size_t{0}));
    });
  } catch (const std::exception&) {
    // Not counted: the callers keep the rows where they are.
    rows.reset();
  }
  return rows;
}

TRebuildFinding FindRebuildState(TovConnectionWindow& window, const TRebuildRecord& r) {
  TRebuildFinding found;
  found.TableExists = NamedTableExists(window, r.Schema, r.Table);
  found.CopyExists = NamedTableExists(window, r.Schema, StoredName(r.Copy));
  if (found.TableExists) found.TableRows = CountTableRows(window, QuoteIdent(r.Schema) + "." + QuoteIdent(r.Table));
  if (found.CopyExists) found.CopyRows = CountTableRows(window, QuoteIdent(r.Schema) + "." + r.Copy);
  const std::vector<std::string> indexes =
      found.TableExists ? ReadTableIndexNames(window, r.Schema, r.Table) : std::vector<std::string>();
  for (const TRebuildObject& o : r.Objects) {
    bool there = false;
    if (o.Kind == kRebuildIndex)
      there = std::find(indexes.begin(), indexes.end(), o.Name) != indexes.end();
    else if (o.Kind == kRebuildTrigger)
      there = TriggerExists(window, o.Schema, o.Name);
    else
      there = NamedTableExists(window, o.Schema, o.Name);
    if (!there) found.Missing.push_back(o.Schema + "." + o.Name);
  }
  return found;
}

TRebuildVerdict JudgeRebuild(const TRebuildRecord& r, const TRebuildFinding& f) {
  if (!f.CopyExists) return f.TableExists ? TRebuildVerdict::Gone : TRebuildVerdict::Lost;
  // Only a second stage that committed brings the rows and dependents back
  // together; a record written just before that commit is judged by them.
  const bool committed = r.Stage == TRebuildStage::SecondCommitted ||
                         (r.Stage == TRebuildStage::SecondCommitting && f.TableExists && f.TableRows &&
                          f.CopyRows && *f.TableRows == *f.CopyRows && *f.CopyRows > 0 && f.Missing.empty());
  return committed ? TRebuildVerdict::Finished : TRebuildVerdict::Unfinished;
}
