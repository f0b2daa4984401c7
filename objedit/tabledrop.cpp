/*
 * Drops a table inside RunHoldingTables on its quoted name; a non-empty refusal from
 * TableDeleteHeldElsewhere throws ETableDeleteRefused before drop runs.
 */
#include "objedit/tabledrop.h"

#include "app/core/ovlogonhook.h"
#include "app/core/zarur.h"
#include "objedit/core/rebuildcheck.h"
#include "objedit/objeditor.h"

void DropTableUnderItsLock(TovConnectionWindow& window, const std::string& schema, const std::string& table,
                           const std::function<void()>& drop) {
  RunHoldingTables(window, {QuoteIdent(schema) + "." + QuoteIdent(table)}, [&] {
    if (const std::string refusal = TableDeleteHeldElsewhere(window, schema, table); !refusal.empty())
      throw ETableDeleteRefused(refusal);
    drop();
  });
}
