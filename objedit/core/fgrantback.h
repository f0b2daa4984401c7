// fgrantback: the privileges users and roles hold on a view or sequence,
// read before the object is dropped and made again, as the GRANT
// statements that give them back afterwards.
#pragma once

#include <string>
#include <vector>

class TovConnectionWindow;

// The GRANT statements, each followed by a separator line, of every
// privilege the catalogue lists on the view (okView) or sequence
// (okSequence) for a user other than its owner, or for a role; the owner
// holds its own with the object. None for an object the catalogue lacks.
std::vector<std::string> GrantBackStatements(TovConnectionWindow& window, int kind, const std::string& schema,
                                             const std::string& name, const std::string& separator);
