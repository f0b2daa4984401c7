// The values of sequences handed out, kept in a file of the data source
// apart from every schema: a session writes it in a transaction of its
// own, on the disk before a value is handed out, so that no ROLLBACK of
// the transaction that took a value, and no crash after it, hands it out
// again. The catalogue's current value (RDBII_OBJECT_SEQ) is read from
// here, so it shows every value handed out at once, whatever became of
// the transaction that took it.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

struct sqlite3;

namespace symfoware {

class TSequenceValues {
 public:
  // Opened on the folder's file at the first value taken.
  explicit TSequenceValues(std::string folder);
  ~TSequenceValues();
  TSequenceValues(const TSequenceValues&) = delete;
  TSequenceValues& operator=(const TSequenceValues&) = delete;

  // Under the file's lock, `next` is given the last value handed out of
  // the sequence (none when none was kept) and answers the value to hand
  // out or its refusal; the value is kept and on the disk before it comes
  // back. A failure of the file comes back as its text.
  using TNext = std::function<std::variant<long long, std::string>(std::optional<long long> last)>;
  std::variant<long long, std::string> Take(long long code, const std::string& schema, const std::string& name,
                                            const TNext& next);

  // The last value handed out of the sequence, none when none was kept
  // (nor the file made); a failure of the file as its text.
  std::variant<std::optional<long long>, std::string> Last(long long code, const std::string& schema,
                                                           const std::string& name);

 private:
  // `make`: the file is made where it is missing; otherwise a missing file
  // leaves the connection closed.
  std::optional<std::string> Open(bool make = true);

  std::string folder_;
  sqlite3* db_ = nullptr;
};

}  // namespace symfoware
