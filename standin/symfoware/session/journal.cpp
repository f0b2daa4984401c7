/*
 * Keeps one journal of the statements run, shared by the whole process and capped at kJournalLimit
 * entries, together with the failures tests ask for, all guarded by one mutex. Journalize appends
 * each statement and counts it. InjectedFailure checks the requested failures in the order they
 * were added, either against that count or against the statement's text. The hook set by
 * SetJournalHook gets a copy of each new entry after the lock is released, so it may call back
 * into these functions without deadlocking.
 */
#include "standin/symfoware/session/journal.h"

#include <QRegularExpression>
#include <QString>

#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "standin/symfoware/session/standin.h"

namespace symfoware {

namespace {

// A failure a test asked for: at a journal position, or for a pattern.
struct TInjectedFailure {
  std::optional<size_t> position;
  QRegularExpression pattern;
  std::string message;
  size_t times = 0;  // how many more statements fail; 0: every one
};

struct TJournal {
  std::mutex lock;
  std::deque<TJournalEntry> entries;
  size_t journalled = 0;  // since the last clear
  std::vector<TInjectedFailure> failures;
};

// A function-local static is built on first use, and C++ makes that first construction
// thread-safe.
TJournal& Journal() {
  static TJournal journal;
  return journal;
}

std::function<void(const TJournalEntry&)>& JournalHook() {
  static std::function<void(const TJournalEntry&)> hook;
  return hook;
}

}  // namespace

void Journalize(const std::string& statement, const std::vector<QVariant>& values, int rowsAffected,
                const std::string& error) {
  TJournal& journal = Journal();
  std::function<void(const TJournalEntry&)> hook;
  std::optional<TJournalEntry> hooked;
  {
    const std::lock_guard<std::mutex> hold(journal.lock);
    // The hook is copied under the lock, so a SetJournalHook call on another thread cannot swap it
    // out partway through a call.
    hook = JournalHook();
    // The oldest entry's room takes the new one: every statement of a
    // script passes here.
    TJournalEntry entry;
    if (journal.entries.size() >= kJournalLimit) {
      entry = std::move(journal.entries.front());
      journal.entries.pop_front();
    }
    entry.Statement.assign(statement);
    entry.Values.assign(values.begin(), values.end());
    entry.RowsAffected = rowsAffected;
    entry.Error.assign(error);
    journal.entries.push_back(std::move(entry));
    ++journal.journalled;
    // The copy is taken while the lock is held, because once it is released another thread may
    // recycle that deque slot as its oldest entry.
    if (hook) hooked = journal.entries.back();
  }
  if (hook) hook(*hooked);
}

std::optional<std::string> InjectedFailure(const std::string& sql) {
  TJournal& journal = Journal();
  const std::lock_guard<std::mutex> hold(journal.lock);
  for (auto f = journal.failures.begin(); f != journal.failures.end(); ++f) {
    // A position failure N hits while exactly N statements have been journalled since the last
    // clear. A pattern failure hits wherever the pattern matches inside the statement,
    // case-insensitively.
    const bool hit = f->position ? *f->position == journal.journalled
                                 : f->pattern.match(QString::fromStdString(sql)).hasMatch();
    if (!hit) continue;
    const std::string message = f->message;
    // With times 2, the first hit leaves 1 and the second erases the failure. With times 0 it is
    // never erased. The function returns at once, so the erased iterator is never used again.
    if (f->times > 0 && --f->times == 0) journal.failures.erase(f);
    return message;
  }
  return std::nullopt;
}

namespace {

void AddFailure(TInjectedFailure failure) {
  TJournal& journal = Journal();
  const std::lock_guard<std::mutex> hold(journal.lock);
  journal.failures.push_back(std::move(failure));
}

}  // namespace

std::vector<TJournalEntry> StatementJournal() {
  TJournal& journal = Journal();
  const std::lock_guard<std::mutex> hold(journal.lock);
  return {journal.entries.begin(), journal.entries.end()};
}

void ClearStatementJournal() {
  TJournal& journal = Journal();
  const std::lock_guard<std::mutex> hold(journal.lock);
  journal.entries.clear();
  // Resetting the count makes position failures count from the next statement, while the failures
  // themselves are kept.
  journal.journalled = 0;
}

void SetJournalHook(std::function<void(const TJournalEntry&)> hook) {
  const std::lock_guard<std::mutex> hold(Journal().lock);
  JournalHook() = std::move(hook);
}

// Its times is 0, so hits never remove it; only ClearStatementFailures does.
void FailStatementAt(size_t position, const std::string& message) { AddFailure({position, {}, message}); }

void FailStatementsMatching(const std::string& pattern, const std::string& message, size_t times) {
  AddFailure({std::nullopt,
              QRegularExpression(QString::fromStdString(pattern), QRegularExpression::CaseInsensitiveOption),
              message, times});
}

void ClearStatementFailures() {
  TJournal& journal = Journal();
  const std::lock_guard<std::mutex> hold(journal.lock);
  journal.failures.clear();
}

}  // namespace symfoware
