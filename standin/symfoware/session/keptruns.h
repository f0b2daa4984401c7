// What the stand-in decides about a statement (statementrun.h: its
// rewrite, names, refusals, exact decimals and splices) follows from its
// words, not from its plain values: a script repeating one statement with
// other values is decided once per shape and each statement gets that
// decision with its own values put in, as a server keeps the plan of a
// statement it has seen. The session forgets the shapes whenever the
// catalogue, a rollback or its own DDL may have changed a decision.
#pragma once

#include <QSqlError>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "standin/symfoware/session/insertshape.h"
#include "standin/symfoware/session/keptorders.h"
#include "standin/symfoware/session/statementrun.h"

namespace symfoware {

// The statements the sessions of this process ran through their kept runs,
// how many of them a kept shape served, and how many ran on a statement
// SQLite prepared once for their shape: figures for a benchmark.
struct TKeptRunCounts {
  unsigned long long statements = 0;
  unsigned long long kept = 0;
  unsigned long long prepared = 0;
  unsigned long long refusedBeforeWrite = 0;  // RowsRefusedBeforeWrite
};
TKeptRunCounts KeptRunCounts();
// Counts a statement that ran on its shape's prepared statement.
void CountPreparedRun();

class TKeptRuns {
 public:
  // The decision of a text, given its tokens (TokenPlaces) where they
  // were cut already.
  using TDecide = std::function<TStatementRun(const std::string&, const std::vector<TTokenPlace>*)>;

  // The run of `sql` into `run`: the kept decision of its shape with the
  // statement's values, else what `decide` makes of it (a refusal is thrown
  // by it each time, `run` left as it was). A row statement's decision is
  // learnt when its shape comes a second time, once: it is kept only when
  // one of the shape with stand-in values puts those values through
  // unchanged (a number wider than a double as the decision writes it:
  // TKept::TWide; where written too short to be found once, found where
  // the decision of a stand-in of other digits differs) and gives the
  // first statement's run back exactly (the second's, when the first's
  // wide number is written in another form). A statement seen once is
  // decided once; one whose wide number would be written in another form
  // than the stand-in's is decided in full.
  void Run(const std::string& sql, const TDecide& decide, TStatementRun& run);
  // The indexes the plan of the statement last run searches, read once
  // for its shape.
  std::vector<std::string> Indexes(const std::function<std::vector<std::string>()>& read);
  // The row statement's shape as the length checks know it (`make`), made
  // once for the shape of the statement last run.
  const std::string& RowShape(const std::function<std::string()>& make);
  // Whether the statement last run was served by its kept shape, whose
  // row shape is made once.
  bool LastKept() const { return last_ && last_->reusable; }
  // The shape of a row statement to prepare once (TShapedStatements), of
  // `text` when it is the text the last Run rebuilt from a kept run, read
  // once for its kept shape, its holes filled with this statement's values
  // into `values`; its text lasts until the next Run. An INSERT's is its
  // INSERT shape (insertshape.h), none when the kept shape's values are
  // not its holes one for one or a zero a minus negates is one of them; an
  // UPDATE's or DELETE's is its query shape (LastQueryShape). None
  // otherwise.
  const std::string* LastWriteShape(const std::string& text, std::vector<TShapedValue>& values);
  // The INSERT shape whose text LastWriteShape gave as `shapeText`; none
  // for another text.
  const TInsertShape* LastInsertShape(const std::string& shapeText) const;
  // The same for a query: the kept run's text with a numbered marker in
  // each hole (a decimal's read as its literal is, kDecimalMarker), for a
  // statement prepared once for its shape. None where a hole's value could
  // mean more than a value: after ORDER or GROUP (an integer there names a
  // column), and a zero a minus before it negates (its sign is the
  // literal's own). A value in a select list names its column there: the
  // kept queries refuse a shape whose column a marker names.
  const std::string* LastQueryShape(const std::string& text, std::vector<TShapedValue>& values);
  // SQLite's refusal to prepare a statement of a kept shape, kept with the
  // shape when the stand-ins' run is refused in the same words (its values
  // have no part in it): the statements of the shape that follow are
  // refused so at once, until the session forgets its shapes. `text` is
  // the text the last Run rebuilt from a kept run; none otherwise.
  const QSqlError* LastRefusal(const std::string& text) const;
  // The stand-ins' run's text of the shape of `text`, the text the last
  // Run rebuilt, to be refused as `text` was; none otherwise.
  const std::string* LastStandIns(const std::string& text) const;
  void KeepRefusal(const QSqlError& failure) {
    if (last_) last_->refused = failure;
  }
  void Forget() {
    kept_.clear();
    ordered_.clear();
    last_ = nullptr;
  }

 private:
  struct TKept {
    // The statement that first had the shape, until the shape is learnt:
    // its text, the length of its comments before the first word and its
    // holes. Its run is decided again when the shape comes back: most
    // shapes of a script written by hand never do.
    struct TFirst {
      std::string sql;
      size_t prefix = 0;
      std::vector<std::pair<size_t, size_t>> holes;
    };
    std::optional<TFirst> first;
    bool reusable = false;
    TStatementRun run;  // decided with the stand-in values of the holes
    std::vector<std::string> standIns;
    std::vector<size_t> holeAt;      // where each stand-in is in run.text
    std::vector<size_t> holeTokens;  // and which of run.tokens it starts at
    std::vector<bool> folded;  // whether the rewrite writes the hole's exponent letter upper case
    // How the decision writes a number of more digits than a double holds
    // (decimal.h, rowkeyfit.h): as written, as its exact text (its sign
    // with it), or rounded to a column's scale from its exact digits,
    // plain or as text when still that wide. A plain one's minus (kept
    // when rounded to zero) is no part of its hole, its form (AppendForm)
    // is the stand-in's.
    struct TWide {
      enum THow : char { kAsWritten, kExactText, kRounded } how = kAsWritten;
      bool minus = false;
      size_t scale = 0;
      bool bounded = false;  // the stand-in had no more digits after the point than `scale`
      std::string form;
    };
    std::vector<TWide> wide;
    bool wides = false;  // whether a hole's decision is not as written
    std::vector<size_t> byText, byToken;  // the holes in the order of each
    size_t prefix = 0;  // the blanks and comments before the first word it was decided with
    std::optional<std::vector<std::string>> indexes;
    std::optional<std::string> rowShape;
    // The INSERT shape of the stand-ins' run and, for each hole, which of
    // its values the hole's literal is.
    struct TInsert {
      TInsertShape shape;
      std::vector<size_t> valueOfHole;
    };
    std::optional<std::optional<TInsert>> insert;
    // The query shape of the stand-ins' run; which of its holes' values
    // take the minus before them as their sign, and which a minus before
    // them negates.
    struct TQuery {
      std::string text;
      std::vector<bool> takesSign, negated;
    };
    std::optional<std::optional<TQuery>> query;
    std::optional<QSqlError> refused;
  };
  // What RowShape gives when the statement's run is not kept.
  std::string unkeptRowShape_;
  // The statement's shape: its text from the first word on with each plain
  // literal a hole, and whether comments came before it. Made again for
  // each statement in the room of the last one's.
  struct TShape {
    std::string key;
    std::string holesAt;      // each hole's kind and place in the key
    std::string_view prefix;  // of the statement
    std::vector<std::pair<size_t, size_t>> holes;  // byte ranges in the statement
    std::string kinds;  // each hole's kind
    // Where each token's blanks before it and its text start in the key
    // (one more for the end), each hole's description in holesAt but for
    // its place, and its first token.
    std::vector<size_t> gapAt, textAt;
    std::vector<std::pair<size_t, size_t>> described;
    std::vector<size_t> holeTokens;
  };
  // The INSERTs naming one set of columns, each with its value, in any
  // order: the first of them until a decision of one of them is learnt,
  // then that decision (of its columns in `order`, TRowLists' items of
  // its run at `lists`) and, for each of its holes, its column's place in
  // that order and which hole of that column it is (none: outside the
  // lists, the place among those). One column order is kept for the others
  // once a statement of another order got from it the run a decision of
  // its own gave.
  // The INSERT shape of a kept run (TKept::TInsert) with its tokens and
  // lists, each value one marker: moved as the run is.
  struct TMovableInsert {
    TKept::TInsert insert;
    std::vector<Token> tokens;
    TRowLists lists;
  };
  // `order`: the kept run's columns in one order (TRowLists' items).
  static std::optional<TMovableInsert> MovableInsert(const TKept& kept, const std::vector<size_t>& order);
  struct TOrdered {
    std::optional<TKept::TFirst> first;
    std::optional<TKept> kept;
    std::optional<TMovableInsert> insert;
    std::vector<size_t> order;
    TRowLists lists;
    std::vector<std::pair<size_t, size_t>> holePlaces;
    std::vector<size_t> byPlace;  // the kept holes in the order of their places
    // The decision moved for the statement last served by it, and the
    // places of the tokens of its INSERT shape.
    TKept moved;
    std::vector<Token> movedTokens;
    // The room Moved works in, kept from one statement to the next.
    struct TScratch {
      std::vector<size_t> moved, at, hole, tokenAt, valueAt;
      // Which of the kept run's tokens each of the moved run's is, when
      // the moved one's keep their places alone (none otherwise).
      std::vector<size_t> textOf;
      // Two rooms for the moved assigned literals: the last statement's
      // run holds one.
      std::array<std::shared_ptr<TAssignedLiterals>, 2> assigned;
    } scratch;
    bool verified = false;
    bool dead = false;  // no decision of it is kept for another order
  };
  // The statement's column list and values, its order and key of them,
  // and each hole's place (TOrdered::holePlaces); none for a statement
  // not of them alone.
  struct TColumnSet {
    TRowLists lists;
    std::vector<size_t> order;
    std::string key;
    std::vector<std::pair<size_t, size_t>> holePlaces;
  };
  // Into set_: false for such a statement.
  bool ColumnSetOf(const std::string& sql, const std::vector<TTokenPlace>& tokens);
  // The kept decision of `ordered` with its columns and values moved into
  // the order of `set`, into its `moved`; false when its holes are not
  // those of `set`.
  static bool Moved(TOrdered& ordered, const TColumnSet& set);

  // The decision of the statement with the stand-ins in its holes, the
  // `changed`th's `standIn` in its place.
  using TProbe = std::function<TStatementRun(size_t changed, std::string_view standIn)>;
  static bool Learn(TKept& kept, const TStatementRun& probe, std::string_view prefix, std::string_view kinds,
                    const TProbe& probeWith);
  // The texts the decision writes for the holes not written as they are
  // (TKept::TWide) into `texts`; false when one's form is not the
  // stand-in's, the statement then being decided in full.
  static bool WideTexts(const TKept& kept, const std::string& sql, const std::vector<std::pair<size_t, size_t>>& holes,
                        std::vector<std::string>& texts);
  // Where each hole's literal went in the rebuilt text into `holesAt`.
  // `textsOf`, when given, are the tokens whose texts kept.run's tokens
  // have, the `i`th's at `textOf[i]` (a moved run's: TScratch::textOf).
  static void Rebuild(const TKept& kept, const std::string& sql, const TShape& shape,
                      const std::vector<std::string>& wideTexts, TStatementRun& run,
                      std::vector<std::pair<size_t, size_t>>& holesAt, const std::vector<Token>* textsOf = nullptr,
                      const std::vector<size_t>* textOf = nullptr);
  static std::optional<TKept::TInsert> InsertOf(const TKept& kept);
  static std::optional<TKept::TQuery> QueryOf(const TKept& kept);

  std::unordered_map<std::string, TKept> kept_;
  std::unordered_map<std::string, TOrdered> ordered_;
  TShape shape_;
  // The column set of the statement last read, and what making it takes.
  TColumnSet set_;
  std::vector<size_t> rank_, firstHole_, holesAt_, described_;
  std::vector<std::string> columnKeys_;
  TKept* last_ = nullptr;
  // The text last rebuilt from a kept run, empty when the last run was
  // not, and the byte ranges of its literals.
  std::string lastRebuilt_;
  std::vector<std::pair<size_t, size_t>> lastHoles_;
  std::vector<std::string> wideTexts_;
};

}  // namespace symfoware
