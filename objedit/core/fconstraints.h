// fconstraints: a table's CHECK and FOREIGN KEY constraints as the
// catalogue keeps them, and their reading, apart from the rest of the table
// so that any window may read them.
#pragma once

#include <string>
#include <vector>

class TovConnectionWindow;

// A CHECK constraint: its name ("" for none), its condition as the
// catalogue holds it, and its code.
struct TCheckConstraint {
  std::string Name;
  std::string Condition;
  std::string Code;
  friend bool operator==(const TCheckConstraint&, const TCheckConstraint&) = default;
};
// A FOREIGN KEY constraint: its name, its columns, the table it references
// with that table's columns, what an update or a delete of a referenced
// row does ("" for the server's default), and its code.
struct TForeignKey {
  std::string Name;
  std::vector<std::string> Columns;
  std::string RefSchema;
  std::string RefTable;
  std::vector<std::string> RefColumns;
  std::string UpdateRule;
  std::string DeleteRule;
  std::string Code;
  friend bool operator==(const TForeignKey&, const TForeignKey&) = default;
};
// The table's CHECK and FOREIGN KEY constraints (`codes`: its database,
// schema and table codes) in the order they were made, in the open
// transaction of the connection; none where the catalogue keeps no such
// constraints.
std::vector<TCheckConstraint> ReadCheckConstraints(TovConnectionWindow& window,
                                                   const std::vector<std::string>& codes);
std::vector<TForeignKey> ReadForeignKeys(TovConnectionWindow& window, const std::vector<std::string>& codes);

// A foreign key of another table that references a table: that other
// table's schema and name, and the key.
struct TReferencingKey {
  std::string Schema;
  std::string Table;
  TForeignKey Key;
};
// The foreign keys of the other tables that reference `schema`.`table`
// (`codes`: its database, schema and table codes), each table's in the
// order they were made, in the open transaction of the connection; none
// where the catalogue keeps no such constraints.
std::vector<TReferencingKey> ReadReferencingKeys(TovConnectionWindow& window, const std::string& schema,
                                                 const std::string& table, const std::vector<std::string>& codes);
