#include "standin/symfoware/catalogue/passwordrounds.h"

#include <QByteArrayView>
#include <QCryptographicHash>

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>

#include <array>
#include <climits>
#include <cstdint>
#endif

namespace symfoware {

namespace {

QByteArray FirstRound(const QByteArray& salt, const std::string& password) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(salt);
  hash.addData(QByteArrayView(password.data(), static_cast<qsizetype>(password.size())));
  return hash.resultView().toByteArray();
}

#if defined(__x86_64__)

// SHA-256's round constants and initial hash value, as the standard gives
// them.
constexpr int kRounds = 64;
alignas(16) constexpr std::array<std::uint32_t, kRounds> kRoundConstants = {
    0x428a2f98U, 0x71374491U, 0xb5c0fbcfU, 0xe9b5dba5U, 0x3956c25bU, 0x59f111f1U, 0x923f82a4U, 0xab1c5ed5U,
    0xd807aa98U, 0x12835b01U, 0x243185beU, 0x550c7dc3U, 0x72be5d74U, 0x80deb1feU, 0x9bdc06a7U, 0xc19bf174U,
    0xe49b69c1U, 0xefbe4786U, 0x0fc19dc6U, 0x240ca1ccU, 0x2de92c6fU, 0x4a7484aaU, 0x5cb0a9dcU, 0x76f988daU,
    0x983e5152U, 0xa831c66dU, 0xb00327c8U, 0xbf597fc7U, 0xc6e00bf3U, 0xd5a79147U, 0x06ca6351U, 0x14292967U,
    0x27b70a85U, 0x2e1b2138U, 0x4d2c6dfcU, 0x53380d13U, 0x650a7354U, 0x766a0abbU, 0x81c2c92eU, 0x92722c85U,
    0xa2bfe8a1U, 0xa81a664bU, 0xc24b8b70U, 0xc76c51a3U, 0xd192e819U, 0xd6990624U, 0xf40e3585U, 0x106aa070U,
    0x19a4c116U, 0x1e376c08U, 0x2748774cU, 0x34b0bcb5U, 0x391c0cb3U, 0x4ed8aa4aU, 0x5b9cca4fU, 0x682e6ff3U,
    0x748f82eeU, 0x78a5636fU, 0x84c87814U, 0x8cc70208U, 0x90befffaU, 0xa4506cebU, 0xbef9a3f7U, 0xc67178f2U};
constexpr std::array<std::uint32_t, 8> kInitialHash = {0x6a09e667U, 0xbb67ae85U, 0x3c6ef372U, 0xa54ff53aU,
                                                       0x510e527fU, 0x9b05688cU, 0x1f83d9abU, 0x5be0cd19U};

// A register holds four of a block's sixteen words, the first lowest; the
// instructions take four rounds a register and make the next four words
// from the sixteen before them.
constexpr int kWordsPerRegister = 4;
constexpr int kRegistersPerBlock = 4;
constexpr int kGroups = kRounds / kWordsPerRegister;
constexpr int kBytesPerRegister = 16;
constexpr int kDigestBytes = 32;
constexpr int kWordBytes = 4;
// The digest is read into two registers, the salt into one.
static_assert(kDigestBytes == 2 * kBytesPerRegister && kPasswordSaltBytes == kBytesPerRegister);

// A later round's message, the digest then the salt, leaves room in its
// one block for the padding: a one bit right after it and its length in
// bits in the block's last word. Both are the same every round.
constexpr int kMessageBytes = kDigestBytes + kPasswordSaltBytes;
constexpr int kBlockBytes = kRegistersPerBlock * kBytesPerRegister;
constexpr int kLengthBytes = 8;
static_assert(kMessageBytes % kWordBytes == 0 && kMessageBytes + kWordBytes + kLengthBytes <= kBlockBytes);
constexpr std::uint32_t kPaddingBit = 1U << (sizeof(std::uint32_t) * CHAR_BIT - 1);
constexpr std::uint32_t kMessageBits = kMessageBytes * CHAR_BIT;

// _mm_sha256rnds2_epu32 reads its two rounds' words from the low half;
// this moves the high half there.
constexpr int kHighPairLow = 0x0E;
// Swaps the words of each half: from the order the state registers keep
// (A highest) to the message's (the first word lowest).
constexpr int kSwapPairs = 0xB1;

// Each of a block's words is big-endian: this swaps the bytes of each of
// a register's four, either way.
__attribute__((target("sha,sse4.1"))) __m128i SwapWordBytes(__m128i words) {
  return _mm_shuffle_epi8(words, _mm_set_epi8(12, 13, 14, 15, 8, 9, 10, 11, 4, 5, 6, 7, 0, 1, 2, 3));
}

// Rounds 2 to `rounds` on the CPU's SHA instructions, the digest kept in
// the message's words between rounds.
__attribute__((target("sha,sse4.1"))) void ShaRounds(char* digest, const char* salt, int rounds) {
  const auto load = [](const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); };
  const auto word = [](std::uint32_t value) { return static_cast<int>(value); };
  // The state as the instructions keep it: A, B, E and F in one register,
  // C, D, G and H in the other, A and C highest.
  const __m128i initial_abef =
      _mm_set_epi32(word(kInitialHash[0]), word(kInitialHash[1]), word(kInitialHash[4]), word(kInitialHash[5]));
  const __m128i initial_cdgh =
      _mm_set_epi32(word(kInitialHash[2]), word(kInitialHash[3]), word(kInitialHash[6]), word(kInitialHash[7]));
  __m128i digest_low = SwapWordBytes(load(digest));
  __m128i digest_high = SwapWordBytes(load(digest + kBytesPerRegister));
  const __m128i salt_words = SwapWordBytes(load(salt));
  const __m128i padding = _mm_set_epi32(word(kMessageBits), 0, 0, word(kPaddingBit));
  for (int round = 1; round < rounds; ++round) {
    __m128i words[kRegistersPerBlock] = {digest_low, digest_high, salt_words, padding};
    __m128i abef = initial_abef;
    __m128i cdgh = initial_cdgh;
#pragma GCC unroll kGroups
    for (int group = 0; group < kGroups; ++group) {
      __m128i& four = words[group % kRegistersPerBlock];
      if (group >= kRegistersPerBlock) {
        // Each word from the words sixteen, fifteen, seven and two before
        // it: from the four registers before this one.
        const __m128i& next = words[(group + 1) % kRegistersPerBlock];
        const __m128i& eight_back = words[(group + 2) % kRegistersPerBlock];
        const __m128i& last = words[(group + 3) % kRegistersPerBlock];
        four = _mm_sha256msg2_epu32(
            _mm_add_epi32(_mm_sha256msg1_epu32(four, next), _mm_alignr_epi8(last, eight_back, kWordBytes)), last);
      }
      const __m128i with_constants = _mm_add_epi32(
          four, _mm_load_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[group * kWordsPerRegister])));
      // Two rounds, the new A, B, E and F in `cdgh`, the old ones now C, D,
      // G and H; two more, and each register holds its own again.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, with_constants);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, _mm_shuffle_epi32(with_constants, kHighPairLow));
    }
    abef = _mm_add_epi32(abef, initial_abef);
    cdgh = _mm_add_epi32(cdgh, initial_cdgh);
    digest_low = _mm_shuffle_epi32(_mm_unpackhi_epi64(abef, cdgh), kSwapPairs);
    digest_high = _mm_shuffle_epi32(_mm_unpacklo_epi64(abef, cdgh), kSwapPairs);
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(digest), SwapWordBytes(digest_low));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(digest + kBytesPerRegister), SwapWordBytes(digest_high));
}

bool CpuHasShaInstructions() { return __builtin_cpu_supports("sha") && __builtin_cpu_supports("sse4.1"); }

#else

// Other CPUs hash on Qt's hasher.
bool CpuHasShaInstructions() { return false; }

#endif

}  // namespace

QByteArray SaltedDigest(const QByteArray& salt, const std::string& password, int rounds) {
#if defined(__x86_64__)
  if (ShaInstructionsTaken(salt.size())) {
    QByteArray digest = FirstRound(salt, password);
    ShaRounds(digest.data(), salt.constData(), rounds);
    return digest;
  }
#endif
  return PortableSaltedDigest(salt, password, rounds);
}

// One hasher for all later rounds, each round's digest hashed from where
// the hasher keeps it: a round costs the hash alone, no blocks made and
// freed.
QByteArray PortableSaltedDigest(const QByteArray& salt, const std::string& password, int rounds) {
  QByteArray digest = FirstRound(salt, password);
  QCryptographicHash hash(QCryptographicHash::Sha256);
  for (int i = 1; i < rounds; ++i) {
    hash.reset();
    hash.addData(digest);
    hash.addData(salt);
    const QByteArrayView round = hash.resultView();
    std::copy(round.begin(), round.end(), digest.begin());
  }
  return digest;
}

bool ShaInstructionsTaken(qsizetype salt_bytes) {
  return salt_bytes == kPasswordSaltBytes && CpuHasShaInstructions();
}

}  // namespace symfoware
