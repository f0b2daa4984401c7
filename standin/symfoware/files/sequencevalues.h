// The values of sequences handed out, kept in a file of the data source
// apart from every schema: a session writes it in a transaction of its
// own, on the disk before a value is handed out, so that no ROLLBACK of
// the transaction that took a value, and no crash after it, hands it out
// again. The catalogue's current value (RDBII_OBJECT_SEQ) follows as the
// taking transaction sees it.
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

 private:
  std::optional<std::string> Open();

  std::string folder_;
  sqlite3* db_ = nullptr;
};

}  // namespace symfoware
