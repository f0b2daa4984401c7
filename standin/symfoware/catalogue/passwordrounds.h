// The rounds of SHA-256 a stored password hash is made of: the first over
// the salt and the password, each later one over the digest before it and
// the salt. Where the CPU has SHA instructions the later rounds run on
// them; elsewhere, and for a salt of another length, on Qt's hasher. Both
// give the same digest, so every stored hash stays valid on every CPU.
#pragma once

#include <QByteArray>

#include <string>

namespace symfoware {

// The salt of every hash the stand-in makes.
inline constexpr int kPasswordSaltBytes = 16;

// The digest after `rounds` rounds, on the CPU's SHA instructions where it
// has them.
QByteArray SaltedDigest(const QByteArray& salt, const std::string& password, int rounds);

// The same digest on Qt's hasher alone, whatever the CPU has.
QByteArray PortableSaltedDigest(const QByteArray& salt, const std::string& password, int rounds);

// Whether SaltedDigest runs on the CPU's SHA instructions for a salt of
// `salt_bytes` bytes.
bool ShaInstructionsTaken(qsizetype salt_bytes);

}  // namespace symfoware
