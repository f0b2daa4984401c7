/*
 * Parses the rdblkinf -l -e report into lock rows. The DSI named by the latest "DSI-name" line is
 * carried onto each lock line after it, and lock lines before any DSI line get an empty DSI.
 */
#include "admin/core/flockcore.h"

#include <algorithm>

#include "admin/core/admincore.h"
#include "app/core/zarur.h"

namespace {

// These are the word positions on a lock line. kLockWords is also the length each line is padded
// to.
enum TLockWord { wState, wUser, wPid, wSid, wType, wModule, wUnit, wPurpose, kLockWords };
// A DSI line: "DSI-name : <DSI>".
constexpr int kDsiNameWord = 2;

bool Is(const TAryStr& w, const char* first, const char* second) { return w[0] == first && w[1] == second; }

}  // namespace

std::vector<TLockRow> ParseLocks(const std::vector<std::string>& lines) {
  std::vector<TLockRow> rows;
  std::string dsi;
  for (TAryStr w : SplitListToArray(lines, ' ')) {
    const bool empty = std::all_of(w.begin(), w.end(), [](const std::string& word) { return word.empty(); });
    if (empty) continue;
    // Padding lets short lines be indexed safely: missing words read as empty strings.
    w.resize(kLockWords);
    if (Is(w, "RDBII", "rdblkinf") || Is(w, "Status", "Uid")) continue;
    if (w[0] == "DSI-name") {
      dsi = ReportName(w[kDsiNameWord]);
      continue;
    }
    rows.push_back({dsi, w[wPid], w[wSid], w[wState], ReportName(w[wUser]), w[wType], ReportName(w[wModule]), w[wUnit],
                    w[wPurpose]});
  }
  return rows;
}

bool WaitsForLock(const TLockRow& row) { return row.State == kLockWaitState; }
