// The statement journal every stand-in session writes, and the failures
// tests ask for: shared by the sessions of the process.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QVariant>

#include "standin/symfoware/session/standin.h"

namespace symfoware {

// Adds a statement as it ran, with its failure if it failed.
void Journalize(const std::string& statement, const std::vector<QVariant>& values, int rowsAffected,
                const std::string& error);
// The message of a failure asked for the statement about to run, if any.
std::optional<std::string> InjectedFailure(const std::string& sql);

}  // namespace symfoware
