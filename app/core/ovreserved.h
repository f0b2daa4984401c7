// ovreserved: the server's reserved words: the SQL colouring's built-in
// list, and the words a name is written as only in double quotes.
#pragma once

#include <string>
#include <vector>

// The 275 reserved words, in their list order.
const std::vector<std::string>& ServerReservedWords();
// Whether `word` is one of them, compared exactly (they are upper case).
bool IsReservedWord(const std::string& word);
