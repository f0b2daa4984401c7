#include "standin/symfoware/catalogue/storage.h"

#include "standin/symfoware/reading/createtable.h"

#include <cctype>

#include "platform/sqlbackend.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/reading/reading.h"
#include "standin/symfoware/files/sqlite.h"

namespace symfoware {

namespace {

using platform::SqlError;



// The settings inside TYPE <structure>( ... ).
void ReadStructure(Parser& p, TCreateDso& dso) {
  // The structure decides which settings are taken: BTREE and RANDOM use PAGESIZE1 and PAGESIZE2,
  // the others use a single PAGESIZE; ORDER and PRECEDENCE are only for SEQUENTIAL, and CLUSTER
  // and RULE only for RANDOM, so OBJECT takes only PAGESIZE.
  const bool sequential = dso.structure == "SEQUENTIAL";
  const bool random = dso.structure == "RANDOM";
  const bool twoPages = random || dso.structure == "BTREE";
  p.Expect('(');
  do {
    if (!twoPages && p.Accept("PAGESIZE")) {
      dso.pageSize1 = p.Number();
    } else if (twoPages && p.Accept("PAGESIZE1")) {
      dso.pageSize1 = p.Number();
    } else if (twoPages && p.Accept("PAGESIZE2")) {
      dso.pageSize2 = p.Number();
    } else if (sequential && p.Accept("ORDER")) {
      dso.order = p.Number();
    } else if (sequential && p.Accept("PRECEDENCE")) {
      // Compared as text: "0" leaves precedence off and "1" turns it on.
      dso.precedence = p.Number() != "0";
    } else if (random && p.Accept("CLUSTER")) {
      dso.cluster = p.NameList();
      if (p.Accept("NOT")) {
        p.Expect("UNIQUE");
        dso.notUnique = true;
      }
    } else if (random && p.Accept("RULE")) {
      dso.rule = p.Parenthesised();
    } else if (dso.index && (p.AtKeyword("REALIGNMENT") || p.AtKeyword("DEGENERATE"))) {
      dso.indexOption = p.Name();
    } else {
      // A setting the structure does not take fails the statement; a setting given twice keeps its
      // later value.
      p.Fail();
    }
  } while (p.Accept(','));
  p.Expect(')');
  // Page sizes are required after the parenthesis closes: TYPE BTREE(PAGESIZE1 ...) without
  // PAGESIZE2 fails here.
  if (dso.pageSize1.empty() || (twoPages && dso.pageSize2.empty())) p.Fail();
}

TCreateDso ReadCreateDso(Parser& p) {
  TCreateDso dso;
  dso.dso = p.Name();
  // The index form fixes BTREE as its structure; the table form must name SEQUENTIAL, RANDOM or
  // OBJECT, checked by peeking before Name() takes it.
  if (p.Accept("INDEX")) {
    dso.index = true;
    p.Expect("ON");
    dso.table = p.QualifiedName();
    dso.keys = IndexKeyList(p.Parenthesised());
    p.Expect("TYPE");
    p.Expect("BTREE");
    dso.structure = "BTREE";
    ReadStructure(p, dso);
  } else {
    p.Expect("FROM");
    dso.table = p.QualifiedName();
    p.Expect("TYPE");
    if (!p.AtKeyword("SEQUENTIAL") && !p.AtKeyword("RANDOM") && !p.AtKeyword("OBJECT")) p.Fail();
    dso.structure = p.Name();
    ReadStructure(p, dso);
    // OBJECT takes no divide clause. With "=" one list of marks follows; with BETWEEN two lists
    // follow and must be the same length. Either way the count must equal the divide columns: two
    // columns need two marks on each side of AND.
    if (dso.structure != "OBJECT" && p.Accept("WHERE")) {
      dso.divideColumns = p.NameList();
      size_t marks = 0;
      if (p.Accept('=')) {
        marks = p.Marks();
      } else {
        p.Expect("BETWEEN");
        marks = p.Marks();
        p.Expect("AND");
        if (p.Marks() != marks) p.Fail();
        dso.rangeDivided = true;
      }
      if (marks != dso.divideColumns.size()) p.Fail();
    }
  }
  p.End();
  return dso;
}

// "<space> SIZE <size>", then further ones under it.
void ReadSpaces(Parser& p, TCreateDsi& dsi, const std::string& kind) {
  // The loop goes on while a name is followed by SIZE, so "ON SP1 SIZE 10M SP2 SIZE 5M" gives two
  // spaces of the same kind.
  do {
    TDsiSpace space{kind, p.Name(), {}};
    p.Expect("SIZE");
    space.size = p.Size();
    dsi.spaces.push_back(space);
  } while (p.AtName() && p.AtKeyword("SIZE", 1));
}

TCreateDsi ReadCreateDsi(Parser& p) {
  TCreateDsi dsi;
  dsi.dsi = p.Name();
  // The INDEX word decides which clauses are allowed: USING only without it, OPTION and BASE only
  // with it.
  dsi.index = p.Accept("INDEX");
  p.Expect("DSO");
  dsi.dso = p.Name();
  if (!dsi.index && p.Accept("USING")) dsi.divideValue = p.Parenthesised();
  if (dsi.index && p.Accept("OPTION")) {
    p.Expect('(');
    if (!p.AtKeyword("REALIGNMENT") && !p.AtKeyword("DEGENERATE")) p.Fail();
    dsi.option = p.Name();
    p.Expect(')');
  }
  if (dsi.index && p.Accept("BASE")) dsi.baseDsi = p.Name();
  if (p.Accept("ALLOCATE")) {
    // BASE is accepted only for an index DSI, and DATA or PRIME only for a table DSI; when none of
    // them matches, kind stays empty and the statement fails.
    const char* const kinds[] = {"DATA", "PRIME", "BASE"};
    std::string kind;
    for (const char* k : kinds)
      if ((std::string(k) == "BASE") == dsi.index && p.Accept(k)) kind = k;
    if (kind.empty()) p.Fail();
    p.Expect("ON");
    ReadSpaces(p, dsi, kind);
  }
  // This peeks two tokens, so a comma followed by FORMAT is left for the next step.
  const char* further = dsi.index ? "INDEX" : "OVERFLOW";
  while (p.AtPunct(',') && p.AtKeyword(further, 1)) {
    p.Expect(',');
    p.Expect(further);
    p.Expect("ON");
    ReadSpaces(p, dsi, further);
  }
  // Any remaining comma must begin FORMAT EXPAND. OFF records nothing; ON adds each space as an
  // EXPAND row with an empty size.
  if (p.Accept(',')) {
    p.Expect("FORMAT");
    p.Expect("EXPAND");
    if (!p.Accept("OFF")) {
      p.Expect("ON");
      do dsi.spaces.push_back({"EXPAND", p.Name(), {}});
      while (p.Accept(','));
      if (p.Accept("ALARM")) dsi.alarm = p.Size();
      if (p.Accept("CAPACITY")) dsi.capacity = p.Size();
      p.Expect("SIZE");
      dsi.expandSize = p.Size();
    }
  }
  p.End();
  return dsi;
}

// "CREATE INDEX [<schema>.]<table>.<index> KEY(<keys>) [ON <space>]".
TCreateDso ReadCreateIndex(Parser& p) {
  TCreateDso index;
  index.index = true;
  // Two or three dotted parts: "T.I" gives table T with no schema and index I, "S.T.I" adds schema
  // S, and one or four parts fail.
  std::vector<std::string> parts{p.Name()};
  while (p.Accept('.')) parts.push_back(p.Name());
  if (parts.size() < 2 || parts.size() > 3) p.Fail();
  index.dso = parts.back();
  index.table = {parts.size() == 3 ? parts[0] : std::string(), parts[parts.size() - 2]};
  p.Expect("KEY");
  index.keys = IndexKeyList(p.Parenthesised());
  // The space after ON is read and dropped.
  if (p.Accept("ON")) p.Name();
  p.End();
  return index;
}

}  // namespace

std::optional<TStorageStatement> ParseStorageStatement(const std::string& sql, const std::vector<Token>& tokens) {
  const auto word = [&](size_t i, std::initializer_list<const char*> words) {
    return i < tokens.size() && IsWordToken(tokens[i], words);
  };
  // Anything not starting with CREATE or DROP is not a storage statement; returning nullopt leaves
  // it to the caller.
  if (!word(0, {"CREATE", "DROP"})) return std::nullopt;
  // SQLite's own CREATE INDEX (ON before the keys) is no storage statement:
  // the server's names KEY before its first parenthesis.
  if (word(0, {"CREATE"}) && word(1, {"INDEX"})) {
    // The scan stops at the first "(". In "CREATE INDEX S.T.I KEY(A)" the word before it is KEY,
    // while in "CREATE INDEX I ON T(A)" it is T and nullopt is returned.
    size_t open = 2;
    while (open < tokens.size() && !(tokens[open].kind == Token::Punct && tokens[open].text[0] == '(')) ++open;
    if (open >= tokens.size() || !word(open - 1, {"KEY"})) return std::nullopt;
    Parser p(sql, tokens);
    p.Expect("CREATE");
    p.Expect("INDEX");
    return ReadCreateIndex(p);
  }
  // DROP INDEX, DROP TABLE and the like fall out here.
  if (!word(1, {"DSO", "DSI", "SCOPE"})) return std::nullopt;
  Parser p(sql, tokens);
  const bool create = p.Accept("CREATE");
  if (!create) p.Expect("DROP");
  // DROP SCOPE takes just the name; CREATE SCOPE also needs DSI and a list of DSI names.
  if (p.Accept("SCOPE")) {
    const std::string scope = p.Name();
    if (!create) {
      p.End();
      return TDropScope{scope};
    }
    p.Expect("DSI");
    TCreateScope s{scope, p.NameList()};
    p.End();
    return s;
  }
  const bool dso = p.Accept("DSO");
  if (!dso) p.Expect("DSI");
  if (create) {
    if (dso) return ReadCreateDso(p);
    return ReadCreateDsi(p);
  }
  // DROP DSO and DROP DSI share one record; CASCADE is accepted but not kept.
  TDropStorage drop{dso, p.QualifiedName()};
  p.Accept("CASCADE");
  p.End();
  return drop;
}

}  // namespace symfoware
