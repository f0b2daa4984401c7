/*
 * Reads client settings by name from the process environment, falling back to an ini file, and
 * parses their text into numbers, ranges, times, lists and address parts. clt_getenv_str_in and
 * clt_getenv_num_in fetch a raw value, and most numeric parsers pass their digits through
 * clt_env_conv_num, which bounds results to signed 32 bits. Rule tables drive clt_env_read_rules:
 * each rule either stores a fallback when its condition fails, or is read by kind as a number,
 * keyword, text or custom routine. Results are written into the clt_env block at a field's byte
 * offset and width. Failures become messages sent through the connection's report callback.
 */
#include "CLTUTLEV.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "CLTCOMCTX.h"
#include "CLTCOMD.h"
#include "zk_seam.h"
#include "iniread.h"

namespace {

constexpr size_t kRangeTextMax = 21;     // clt_env_num_range looks at no more
constexpr size_t kTimeTextMax = 15;
constexpr size_t kTimeFractionDigits = 6;
constexpr int32_t kTimeSecondsLimit = 65535;  // limit 0 stands for this
constexpr uint16_t kTimeSecondsForm = 65535;  // short value of the "sec" form, as the wire's 16 bits
constexpr int32_t kTimePlainMax = 99;
constexpr size_t kNumListItemMax = 10;
constexpr size_t kLoopbackMin = 9;
constexpr size_t kLoopbackMax = 15;
constexpr int32_t kOctetMax = 255;
constexpr size_t kOctetDigits = 3;
constexpr int32_t kMessageSize = 512;

// A value equal to CLT_ENV_ERASE_MARK counts as unset, so the caller moves on to the ini file.
bool is_erase_mark(const char* v) { return std::strcmp(v, CLT_ENV_ERASE_MARK) == 0; }

// Reads name from the CLT_ENV_INI_SECTION of whichever file clt_env_ini_file picks, returning the
// length that ini_read_string reports.
int32_t ini_lookup(const clt_env* env, const char* name, char* buf, int32_t size, const char* file) {
  return static_cast<int32_t>(
      ini_read_string(clt_env_ini_file(env, file), CLT_ENV_INI_SECTION, name, buf, static_cast<uint32_t>(size)));
}

// Copies exactly len bytes and then terminates, so from may be a slice of a longer string; out
// must have room for len + 1 bytes.
void copy_cut(char* out, const char* from, size_t len) {
  std::memcpy(out, from, len);
  out[len] = '\0';
}

// An empty span counts as all digits.
bool all_digits(const char* p, size_t len) {
  for (size_t i = 0; i < len; ++i)
    if (p[i] < '0' || p[i] > '9') return false;
  return true;
}

}  // namespace

// Precedence: the env's own pddir_ini path when its flag is 'Y', then the caller's file, then the
// default; a null env is allowed.
const char* clt_env_ini_file(const clt_env* env, const char* file) {
  if (env != nullptr && env->pddir_ini == 'Y') return env->pddir_ini_path;
  if (file != nullptr) return file;
  return CLT_ENV_DEFAULT_INI;
}

// There is one environment here: getenv serves as both the process view and
// the run-time library's view, so the erase marker is what removes a setting.
int32_t clt_getenv_str_in(const clt_env* env, const char* name, char* buf, int32_t size,
                          const char* file, int32_t ini_size) {
  buf[0] = '\0';
  const char* v = std::getenv(name);
  if (v != nullptr && !is_erase_mark(v)) {
    const size_t len = std::strlen(v);
    // Only an environment value of 1 to size - 1 characters is taken; an empty or too-long one
    // falls through to the ini file, which is read with ini_size rather than size.
    if (len >= 1 && len < static_cast<size_t>(size)) {
      copy_cut(buf, v, len);
      return static_cast<int32_t>(len);
    }
  }
  return ini_lookup(env, name, buf, ini_size, file);
}

int32_t clt_getenv_num_in(const clt_env* env, const char* name, int32_t* value, int32_t base,
                          const char* file) {
  char buf[CLT_ENV_VALUE_SIZE];
  size_t len = 0;
  const char* v = std::getenv(name);
  if (v != nullptr && !is_erase_mark(v) && std::strlen(v) < static_cast<size_t>(CLT_ENV_VALUE_SIZE)) {
    // The run-time view takes any value shorter than the buffer, even an
    // empty one, which then ends the search without reading the ini file;
    // it also covers what the process view would take (1 to 1023).
    len = std::strlen(v);
    copy_cut(buf, v, len);
  } else {
    len = static_cast<size_t>(ini_lookup(env, name, buf, CLT_ENV_VALUE_SIZE, file));
  }
  // Absence is reported before the base is checked, so a bad base goes unnoticed for a missing
  // setting.
  if (len == 0) return CLT_ENV_ABSENT;
  if (base != 10 && base != 16) return CLT_ENV_BAD_BASE;
  // A minus sign anywhere is refused, so "-5" gives CLT_ENV_INVALID even though clt_env_conv_num
  // itself would accept it.
  if (std::memchr(buf, '-', len) != nullptr) return CLT_ENV_INVALID;
  int64_t n = 0;
  const int32_t rc = clt_env_conv_num(buf, len, base, &n);
  if (rc != CLT_ENV_OK) return rc;
  *value = static_cast<int32_t>(n);
  return CLT_ENV_OK;
}

// Copies the slice into a terminated buffer so strtoll cannot read past len. A slice as long as
// the buffer or longer gives CLT_ENV_RANGE.
int32_t clt_env_conv_num(const char* text, size_t len, int32_t base, int64_t* out) {
  char buf[CLT_ENV_VALUE_SIZE];
  if (len >= sizeof buf) return CLT_ENV_RANGE;
  copy_cut(buf, text, len);
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(buf, &end, base);
  // The whole slice must be consumed: "" and "12a" both give CLT_ENV_INVALID.
  if (end == buf || *end != '\0') return CLT_ENV_INVALID;
  // Values outside signed 32 bits fail; for example "4294967296" gives CLT_ENV_RANGE.
  if (errno == ERANGE || n > INT32_MAX || n < INT32_MIN) return CLT_ENV_RANGE;
  *out = n;
  return CLT_ENV_OK;
}

// Copies the first comma-separated item into out. An empty item, as in ",x" or "", gives
// CLT_ENV_NOT_FOUND but still leaves out as "".
int32_t clt_env_list_head(const char* value, char* out) {
  const size_t len = std::strcspn(value, ",");
  copy_cut(out, value, len);
  return len == 0 ? CLT_ENV_NOT_FOUND : CLT_ENV_OK;
}

// Takes the text after the first colon of the first item: "host:5000,x" gives 5000. "a:b:5000"
// gives CLT_ENV_INVALID, because "b:5000" fails conversion.
int32_t clt_env_port_part(const char* value, int32_t* port) {
  const size_t item = std::strcspn(value, ",");
  const char* colon = static_cast<const char*>(std::memchr(value, ':', item));
  if (colon == nullptr) return CLT_ENV_NOT_FOUND;
  const char* text = colon + 1;
  const size_t len = static_cast<size_t>(value + item - text);
  // A trailing colon with no digits counts as no port rather than as an error.
  if (len == 0) return CLT_ENV_NOT_FOUND;
  if (std::memchr(text, '-', len) != nullptr) return CLT_ENV_INVALID;
  int64_t n = 0;
  const int32_t rc = clt_env_conv_num(text, len, 10, &n);
  if (rc != CLT_ENV_OK) return rc;
  *port = static_cast<int32_t>(n);
  return CLT_ENV_OK;
}

int32_t clt_env_num_part(const char* value, int32_t* number) {
  const size_t len = std::strcspn(value, ",");
  // An empty first item counts as the number 0 and succeeds.
  if (len == 0) {
    *number = 0;
    return CLT_ENV_OK;
  }
  if (std::memchr(value, '-', len) != nullptr) return CLT_ENV_INVALID;
  int64_t n = 0;
  const int32_t rc = clt_env_conv_num(value, len, 10, &n);
  if (rc != CLT_ENV_OK) return rc;
  *number = static_cast<int32_t>(n);
  return CLT_ENV_OK;
}

// Parses "first" or "first-second": "10-20" gives 10 and 20, and "10" gives 10 with second set to
// -1. Only the first kRangeTextMax characters are examined.
int32_t clt_env_num_range(const char* value, int32_t* first, int32_t* second, int32_t base) {
  if (base != 10 && base != 16) return CLT_ENV_BAD_BASE;
  const size_t len = strnlen(value, kRangeTextMax);
  if (len > 0 && value[0] == '-') return CLT_ENV_INVALID;
  // The search starts after the first character, so a separating dash is never mistaken for a
  // leading one, which was already refused above.
  const char* dash = len > 1 ? static_cast<const char*>(std::memchr(value + 1, '-', len - 1)) : nullptr;
  const size_t first_len = dash != nullptr ? static_cast<size_t>(dash - value) : len;
  int64_t n = 0;
  int32_t rc = clt_env_conv_num(value, first_len, base, &n);
  if (rc != CLT_ENV_OK) return rc;
  *first = static_cast<int32_t>(n);
  if (dash == nullptr) {
    *second = -1;
    return CLT_ENV_OK;
  }
  const char* text = dash + 1;
  const size_t second_len = static_cast<size_t>(value + len - text);
  // "10-" and "10-20-30" are both refused here.
  if (second_len == 0 || std::memchr(text, '-', second_len) != nullptr) return CLT_ENV_INVALID;
  rc = clt_env_conv_num(text, second_len, base, &n);
  if (rc != CLT_ENV_OK) return rc;
  *second = static_cast<int32_t>(n);
  return CLT_ENV_OK;
}

// Accepts an optional fraction and an optional "sec" suffix. "30.25sec" strips to "30.25", giving
// seconds 30, microseconds 250000 and short_value kTimeSecondsForm. Plain "7" gives short_value 7,
// seconds -1 and microseconds -1.
int32_t clt_env_parse_time(const char* value, int32_t limit, int16_t* short_value,
                           int32_t* seconds, int32_t* microseconds) {
  size_t len = std::strlen(value);
  if (len > kTimeTextMax) return CLT_ENV_RANGE;
  constexpr const char* kSec = "sec";
  constexpr size_t kSecLen = 3;
  // len must exceed 3, so "sec" by itself is not the seconds form and fails conversion as plain
  // text.
  const bool seconds_form = len > kSecLen && std::strcmp(value + len - kSecLen, kSec) == 0;
  if (seconds_form) len -= kSecLen;

  int32_t micro = -1;
  const char* dot = static_cast<const char*>(std::memchr(value, '.', len));
  size_t int_len = len;
  if (dot != nullptr) {
    int_len = static_cast<size_t>(dot - value);
    const char* frac = dot + 1;
    const size_t frac_len = len - int_len - 1;
    if (frac_len > kTimeFractionDigits) return CLT_ENV_RANGE;
    if (!all_digits(frac, frac_len)) return CLT_ENV_INVALID;
    char digits[kTimeFractionDigits + 1];
    // Right-pads the fraction with zeros to six digits, so ".5" becomes 500000 microseconds, not
    // 5.
    std::memset(digits, '0', kTimeFractionDigits);
    std::memcpy(digits, frac, frac_len);
    digits[kTimeFractionDigits] = '\0';
    micro = static_cast<int32_t>(std::strtol(digits, nullptr, 10));
  }

  int64_t n = 0;
  // An empty integer part, as in ".5" or "", leaves n at 0.
  if (int_len > 0) {
    const int32_t rc = clt_env_conv_num(value, int_len, 10, &n);
    if (rc != CLT_ENV_OK) return rc;
  }
  if (seconds_form) {
    const int32_t bound = limit == 0 ? kTimeSecondsLimit : limit;
    // The bound is exclusive: with limit 0, 65534sec passes and 65535sec gives CLT_ENV_RANGE.
    // Negative counts from conv_num are refused here.
    if (n < 0 || n >= bound) return CLT_ENV_RANGE;
    *short_value = static_cast<int16_t>(kTimeSecondsForm);
    *seconds = static_cast<int32_t>(n);
  } else {
    if (n < 0 || n > kTimePlainMax) return CLT_ENV_RANGE;
    *short_value = static_cast<int16_t>(n);
    *seconds = -1;
  }
  *microseconds = micro;
  return CLT_ENV_OK;
}

// Splits the first item "a:b:7" into first "a", second "b" and number 7, returning -1 if either
// colon is missing or the number fails. first and second are already written by the time a bad
// number is detected.
int32_t clt_env_grp_part(const char* value, char* first, char* second, int32_t* number) {
  const size_t item = std::strcspn(value, ",");
  const char* c1 = static_cast<const char*>(std::memchr(value, ':', item));
  if (c1 == nullptr) return -1;
  const size_t rest = static_cast<size_t>(value + item - (c1 + 1));
  const char* c2 = static_cast<const char*>(std::memchr(c1 + 1, ':', rest));
  if (c2 == nullptr) return -1;
  copy_cut(first, value, static_cast<size_t>(c1 - value));
  copy_cut(second, c1 + 1, static_cast<size_t>(c2 - c1 - 1));
  int64_t n = 0;
  if (clt_env_conv_num(c2 + 1, static_cast<size_t>(value + item - (c2 + 1)), 10, &n) != CLT_ENV_OK) return -1;
  *number = static_cast<int32_t>(n);
  return 0;
}

// Fills numbers from a comma list, where an empty item stores 0: "5,,7" gives 5, 0, 7. A trailing
// comma adds nothing. The count stored is not returned.
int32_t clt_env_num_list(const char* text, int32_t* numbers) {
  int32_t stored = 0;
  const char* p = text;
  while (*p != '\0') {
    const size_t len = std::strcspn(p, ",");
    // Items longer than kNumListItemMax characters are refused before parsing, so the buffer below
    // always fits.
    if (len > kNumListItemMax) return CLT_ENV_INVALID;
    int64_t n = 0;
    if (len > 0) {
      char buf[kNumListItemMax + 1];
      copy_cut(buf, p, len);
      char* end = nullptr;
      // No overflow check: beyond 32 bits the nearest limit is kept.
      const long long v = std::strtoll(buf, &end, 10);
      if (end == buf || *end != '\0') return CLT_ENV_INVALID;
      n = v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v);
    }
    numbers[stored++] = static_cast<int32_t>(n);
    p += len;
    if (*p != ',') break;
    // This is checked only when another comma follows, so exactly CLT_ERRSKIP_MAX items pass. A
    // comma after the last allowed item gives CLT_ENV_RANGE, even when it is trailing.
    if (stored == CLT_ERRSKIP_MAX) return CLT_ENV_RANGE;
    ++p;
  }
  return CLT_ENV_OK;
}

int32_t clt_chk_loopback(const char* text) {
  constexpr const char* kPrefix = "127.";
  constexpr size_t kPrefixLen = 4;
  constexpr int kParts = 3;
  const size_t len = std::strlen(text);
  if (len < kLoopbackMin || len > kLoopbackMax || std::strncmp(text, kPrefix, kPrefixLen) != 0) return -1;
  const char* p = text + kPrefixLen;
  for (int part = 0; part < kParts; ++part) {
    if (part > 0) {
      if (*p != '.') return -1;
      ++p;
    }
    size_t digits = 0;
    int32_t v = 0;
    while (p[digits] >= '0' && p[digits] <= '9') {
      // A fourth digit in one part is refused before it can overflow the 255 check.
      if (digits == kOctetDigits) return -1;
      v = v * 10 + (p[digits] - '0');
      ++digits;
    }
    if (digits == 0 || v > kOctetMax) return -1;
    p += digits;
  }
  return *p == '\0' ? 0 : -1;
}

// The message is cut to kMessageSize by snprintf. The format that takes ident is chosen only when
// one is given.
void clt_env_report(const clt_env_conn& conn, const char* module, int32_t line, const char* name,
                    const char* reason, const char* ident) {
  char msg[kMessageSize];
  if (ident != nullptr)
    std::snprintf(msg, sizeof msg, CLT_MSG_ENV_IDENT, name, reason, ident);
  else
    std::snprintf(msg, sizeof msg, CLT_MSG_ENV_ERROR, name, reason);
  conn.report(conn, CLT_SQLCODE_ENV_ERROR, module, line, msg);
}

void clt_env_report_syscall(const clt_env_conn& conn, const char* module, int32_t line,
                            const char* func, int32_t err) {
  char msg[kMessageSize];
  std::snprintf(msg, sizeof msg, CLT_MSG_SYSCALL, func, static_cast<int>(err));
  conn.report(conn, CLT_SQLCODE_SYSCALL, module, line, msg);
}

// Writes value cut to the field's width at its byte offset, in native byte order. Any width other
// than 1 or 2 is written as 4 bytes, and memcpy avoids alignment requirements.
void clt_env_store(clt_env& env, clt_field field, int64_t value) {
  auto* p = reinterpret_cast<unsigned char*>(&env) + field.offset;
  switch (field.width) {
    case 1:
      // A refused call of another thread may read a byte setting of the
      // running call's block meanwhile (clt_report_basis_of).
      __atomic_store_n(p, static_cast<uint8_t>(value), __ATOMIC_RELAXED);
      break;
    case 2: {
      const auto v = static_cast<uint16_t>(value);
      std::memcpy(p, &v, 2);
      break;
    }
    default: {
      const auto v = static_cast<uint32_t>(value);
      std::memcpy(p, &v, 4);
      break;
    }
  }
}

// Returns a pointer into env at the field's offset; nothing here checks the length written through
// it.
char* clt_env_chars(clt_env& env, clt_field field) {
  return reinterpret_cast<char*>(&env) + field.offset;
}

// given is true only when a value was found, parsed and lies within [low, high]. Otherwise lenient
// rules and missing settings take def silently. Anything else is reported and returns -1, after
// which value is left untouched.
int32_t clt_env_check_num(const clt_env_conn& conn, const clt_env_rule& r, const char* module,
                          int32_t* value, bool* given) {
  int32_t v = 0;
  const int32_t rc = clt_getenv_num_in(conn.env, r.name, &v, r.base, clt_env_file(conn));
  *given = rc == CLT_ENV_OK && v >= r.low && v <= r.high;
  if (*given) {
    *value = v;
    return 0;
  }
  if (r.kind == clt_rule_kind::lenient || rc == CLT_ENV_NOT_FOUND || rc == CLT_ENV_ABSENT) {
    *value = r.def;
    return 0;
  }
  if (rc == CLT_ENV_OK || rc == CLT_ENV_RANGE) {
    clt_env_report(conn, module, __LINE__, r.name, CLT_REASON_RANGE);
  } else if (rc == CLT_ENV_INVALID) {
    clt_env_report(conn, module, __LINE__, r.name, CLT_REASON_CHAR);
  } else {
    // Any other code, such as CLT_ENV_BAD_BASE, is reported as a failure of the profile function
    // with error 0.
    clt_env_report_syscall(conn, module, __LINE__, CLT_FUNC_PROFILE, 0);
  }
  return -1;
}

// Replaces the rule's bounds with 0 to CLT_TRACE_SIZE_HIGH. A given 0 passes, but values from 1 to
// CLT_TRACE_SIZE_LOW - 1 are reported as out of range.
int32_t clt_env_check_trace_size(const clt_env_conn& conn, const clt_env_rule& r, const char* module, int32_t* v,
                                 bool* given) {
  clt_env_rule sized = r;
  sized.low = 0;
  sized.high = CLT_TRACE_SIZE_HIGH;
  if (clt_env_check_num(conn, sized, module, v, given) != 0) return -1;
  if (*given && *v > 0 && *v < CLT_TRACE_SIZE_LOW) {
    clt_env_report(conn, module, __LINE__, r.name, CLT_REASON_RANGE);
    return -1;
  }
  return 0;
}

namespace {

// A zero-length lookup means absent and stores def. Otherwise the value must match a word exactly
// (case-sensitive); the match stores its value and, when the rule has a display field, a copy of
// the word.
int32_t read_keyword(const clt_env_conn& conn, const clt_env_rule& r, const char* module) {
  char buf[CLT_ENV_VALUE_SIZE];
  const bool absent = clt_getenv_str_in(conn.env, r.name, buf, sizeof buf, clt_env_file(conn), sizeof buf) == 0;
  for (int32_t i = 0; !absent && i < r.word_count; ++i) {
    if (std::strcmp(buf, r.words[i].word) == 0) {
      clt_env_store(*conn.env, r.field, r.words[i].value);
      if (r.display.width > 0) std::strcpy(clt_env_chars(*conn.env, r.display), r.words[i].word);
      return 0;
    }
  }
  if (absent) {
    clt_env_store(*conn.env, r.field, r.def);
    return 0;
  }
  clt_env_report(conn, module, __LINE__, r.name, CLT_REASON_CHAR);
  return -1;
}

// The target is a connection text area when area is non-negative, otherwise the env field. It is
// cleared first, so a too-long value leaves it empty.
int32_t read_text(const clt_env_conn& conn, const clt_env_rule& r, const char* module) {
  char buf[CLT_ENV_VALUE_SIZE];
  char* field = r.area >= 0 ? clt_env_text(conn, static_cast<clt_env_text_area>(r.area))
                            : clt_env_chars(*conn.env, r.field);
  field[0] = '\0';
  const int32_t len = clt_getenv_str_in(conn.env, r.name, buf, sizeof buf, clt_env_file(conn), sizeof buf);
  if (len > r.high) {
    clt_env_report(conn, module, __LINE__, r.name, r.too_long);
    return -1;
  }
  // A missing or empty value takes text_def when the rule has one.
  if (len == 0 && r.text_def != nullptr)
    std::strcpy(field, r.text_def);
  else
    copy_cut(field, buf, static_cast<size_t>(len));
  return 0;
}

}  // namespace

int32_t clt_env_read_rule(const clt_env_conn& conn, const clt_env_rule& r, const char* module) {
  if (r.when != nullptr && !r.when(conn)) {
    // A false condition stores otherwise for rules with a field; text rules are left unchanged.
    if (r.field.width > 0 && r.kind != clt_rule_kind::text) clt_env_store(*conn.env, r.field, r.otherwise);
    return 0;
  }
  switch (r.kind) {
    case clt_rule_kind::number:
    case clt_rule_kind::lenient: {
      int32_t v = 0;
      bool given = false;
      if (clt_env_check_num(conn, r, module, &v, &given) != 0) return -1;
      clt_env_store(*conn.env, r.field, v);
      return 0;
    }
    case clt_rule_kind::keyword: return read_keyword(conn, r, module);
    case clt_rule_kind::text: return read_text(conn, r, module);
    case clt_rule_kind::custom: return r.routine(conn, r, module);
  }
  // Reached only for a kind outside the listed values.
  return 0;
}

// Stops at the first failing rule; fields stored by earlier rules keep their new values.
int32_t clt_env_read_rules(const clt_env_conn& conn, const clt_env_rule* rules, size_t count,
                           const char* module) {
  for (size_t i = 0; i < count; ++i)
    if (clt_env_read_rule(conn, rules[i], module) != 0) return -1;
  return 0;
}

int32_t clt_getenv_str(const char* name, char* buf, int32_t size, const char* file) {
  // Uses the current env, and size bounds both the environment value and the ini read.
  return clt_getenv_str_in(clt_current_env(), name, buf, size, file, size);
}

int32_t clt_getenv_num(const char* name, int32_t* value, int32_t base, const char* file) {
  return clt_getenv_num_in(clt_current_env(), name, value, base, file);
}
