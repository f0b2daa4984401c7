// ftablecompare: a table's CREATE text as the object comparison reads it.
// Apart from ftablecore.h, whose names would meet those of other units
// where the comparison is built.
#pragma once

#include <string>

// A table's CREATE text as BuildTableCreateDDL writes it, with the lines of
// its keys and constraints (PRIMARY KEY, UNIQUE, CHECK, FOREIGN KEY) taken
// as a set: sorted, without the commas between them; columns and all else
// as they are. Two tables holding the same definitions made in another
// order, so listed in another order, give the same text.
std::string ConstraintsAsSetText(const std::string& createText);
