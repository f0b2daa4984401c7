// Changes the stand-in's passes make to a statement's text, gathered over
// its one reading and made at once: each pass says what it puts where, and
// no pass reads a text another has changed.
#pragma once

#include <string>
#include <vector>

#include "standin/symfoware/reading/parser.h"

namespace symfoware {

// The bytes [begin, end) of the statement become `text`; begin == end puts
// it in before the byte at begin. Splices begin and end at tokens' edges
// and never overlap.
struct TSplice {
  size_t begin = 0;
  size_t end = 0;
  std::string text;
};

// The statement with its splices made, and its tokens: those of the
// statement outside the splices moved to their new places, the splices'
// own texts cut into tokens of their own.
struct TSplicedText {
  std::string text;
  std::vector<Token> tokens;
};

TSplicedText Spliced(const std::string& sql, const std::vector<Token>& tokens, std::vector<TSplice> splices);

// The comments before the statement's first word taken out: the catalogue
// keeps the statement from that word on.
std::vector<TSplice> WithoutLead(const std::vector<Token>& tokens);

}  // namespace symfoware
