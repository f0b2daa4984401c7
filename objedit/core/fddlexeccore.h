// fddlexeccore: the plain rules of the DDL preview and execution windows:
// how a statement list falls into batches, and the texts the windows show
// and write.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/core/ovabort.h"

// The silent abort of a run stopped at a failed statement: the window has
// shown the server's message; a rollback that fails after it names it
// first.
class EStatementAbort : public EAbort {
 public:
  explicit EStatementAbort(std::string cause) : cause_(std::move(cause)) {}
  const std::string& Cause() const { return cause_; }

 private:
  std::string cause_;
};

// A list with nothing but blanks, TABs, CRs and LFs in its lines.
bool StatementsEmpty(const std::vector<std::string>& lines);

// Takes the next batch off the head of `list`: its entries up to the first
// separator line, which goes with it. The list is cut as the SQL window
// cuts a script: a separator line (its blanks aside, case counts) inside a
// literal, a quoted name or a block comment is the statement's text. An
// entry holding line breaks (a statement its generator made whole) is one
// unit and never a separator. Batches with no lines are passed over, and so
// are batches of blank lines only: sent, the empty text fails on the
// server. None once the list holds no batch any more (it is then empty).
std::optional<std::vector<std::string>> TakeDDLBatch(std::vector<std::string>& list, const std::string& separator);

// The texts of every batch of the list, each as it is sent.
std::vector<std::string> DDLBatchTexts(std::vector<std::string> list, const std::string& separator);

// A writer's lines as a statement list that keeps each statement whole:
// every batch one entry (its lines joined by CR LF), then the separator.
std::vector<std::string> StatementEntries(std::vector<std::string> lines, const std::string& separator);
// An object that one statement makes (a view, a trigger), its text as the
// catalogue holds it: every line up to its last separator line joined into
// one entry, then the separator; no line of it, a separator line included,
// ever runs as a statement of its own. Empty for a blank text.
std::vector<std::string> OneStatement(const std::vector<std::string>& lines, const std::string& separator);

// A message as log lines (split at LF, CRs dropped).
std::vector<std::string> MessageLines(const std::string& message);

inline constexpr const char* kDDLSucceeded = "《正常終了》";
inline constexpr const char* kDDLFailed = "《エラー》";
inline constexpr const char* kDDLCompleted = "スクリプト実行が完了しました。";
// "エラー: %.d 件" with the count of failed batches.
std::string DDLErrorCountLine(int count);

// The preview's caption "<schema>.<name> のコンパイル" ("<name> のコンパイル"
// without a schema) and the default name of its saved file.
std::string DDLPreviewCaption(const std::string& schema, const std::string& name);
std::string DDLPreviewFileName(const std::string& schema, const std::string& name);
// Lines as one text, each followed by CR LF: a batch as it is sent, and
// the statements as the preview saves them.
std::string CrLfText(const std::vector<std::string>& lines);
