// A password hash's rounds give the same digest on the CPU's SHA
// instructions as on Qt's hasher: for passwords within one block, at its
// padding's edge and over several, salts of every byte and of lengths the
// stand-in never makes, and one round, two and many.
#include <gtest/gtest.h>

#include <QByteArray>

#include <numeric>
#include <string>
#include <vector>

#include "standin/symfoware/catalogue/passwordrounds.h"

namespace {

// A password of `length` bytes, every byte value in turn from `first`.
std::string PasswordOf(int length, char first) {
  std::string password(static_cast<size_t>(length), '\0');
  std::iota(password.begin(), password.end(), first);
  return password;
}

TEST(PasswordRounds, TheShaInstructionsGiveQtsDigest) {
  if (!symfoware::ShaInstructionsTaken(symfoware::kPasswordSaltBytes))
    GTEST_SKIP() << "this CPU has no SHA instructions: Qt's hasher alone runs";
  // A block of SHA-256 is 64 bytes, of which the padding takes at least 9.
  const int kPasswordLengths[] = {0, 1, 55, 56, 63, 64, 65, 200};
  const int kRounds[] = {1, 2, 3, 300};
  QByteArray counting(symfoware::kPasswordSaltBytes, '\0');
  std::iota(counting.begin(), counting.end(), '\0');
  // Salts of another length take Qt's hasher whatever the CPU has.
  const QByteArray kSalts[] = {QByteArray(symfoware::kPasswordSaltBytes, '\0'),
                               QByteArray(symfoware::kPasswordSaltBytes, '\xff'),
                               counting,
                               QByteArray::fromHex("8372e90c3e320844e6daea7cf04c76df"),
                               QByteArray(),
                               counting.left(symfoware::kPasswordSaltBytes / 2),
                               counting + '\x80'};
  for (const QByteArray& salt : kSalts)
    for (const int length : kPasswordLengths)
      for (const int rounds : kRounds) {
        const std::string password = PasswordOf(length, static_cast<char>(length + salt.size()));
        SCOPED_TRACE(salt.toHex().toStdString() + ", " + std::to_string(length) + " bytes, " +
                     std::to_string(rounds) + " rounds");
        EXPECT_EQ(symfoware::SaltedDigest(salt, password, rounds).toHex(),
                  symfoware::PortableSaltedDigest(salt, password, rounds).toHex());
      }
}

}  // namespace
