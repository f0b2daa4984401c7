/*
 * Reads the client's connection settings from environment variables and from an ini file into the
 * shared clt_env block and into the per-connection text areas that a clt_env_conn points at.
 * clt_read_env_conn first settles the ini file from PDDIR. It then walks two rule tables in order
 * through clt_env_read_rules, where each row is handled either by its kind or by a custom rd_
 * routine, then calls clt_read_env2_conn and copies the application name out. The table order
 * matters because many routines read fields that earlier rows set: PDSERVICEGRP clears PDFESHOST,
 * PDTRCSOCSIZE follows PDTRCSOC, PDCLTCNVMODE checks the server code from the first PDSRVTYPE row,
 * PDIPC follows PDUAPREPLVL and the second PDSRVTYPE row, and PDCWAITTIMEWRNPNT uses PDCWAITTIME.
 * After the reading, clt_env_setting_get and clt_env_setting_put give the frame a numeric view of
 * selected settings.
 */
#include "CLTENV.h"

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "CLTCNTL.h"
#include "CLTCOMCTX.h"
#include "zk_seam.h"
#include "CLTUTL.h"
#include "CLTUTLEV.h"
#include "cltenv2.h"
#include "cltenv3.h"

namespace {

// Module name passed with every report this file makes, so that errors name the reader of these
// settings.
constexpr const char* kCltenvModule = "CLTENV";

constexpr const char* kAreaMarkRbd = "*RBD";  // caller mark of the request area
constexpr size_t kAreaKindChar = 3;            // a 'D' here picks client group '9'
// Request code compared with the request area's reqcode by rd_user; on this request an empty
// PDUSER is an error.
constexpr const char* kRequestReconnect = "RNCN";

// Longest PDDIR that read_pddir accepts; a longer value leaves the ini file unset.
constexpr size_t kPddirEnvMax = 1023;
// Appended to PDDIR to form the ini path, so PDDIR=/opt/db gives /opt/db/conf/emb/Marlo.ini.
constexpr const char* kPddirIni = "/conf/emb/Marlo.ini";
// Stored by rd_apname when PDCLTAPNAME is empty.
constexpr const char* kDefaultApName = "Unknown";
constexpr size_t kUserMax = 30;               // user name and password
constexpr size_t kUserQuotedMax = 32;         // the same enclosed in double quotes
// Longest PDHOST, PDFESHOST and PDSERVICEGRP values accepted; a longer value is a range error and
// nothing is stored.
constexpr int32_t kHostMax = 511;
constexpr int32_t kFesHostMax = 523;
constexpr int32_t kServiceGrpMax = 31;
// Port bounds for PDFESHOST port parts and PDSERVICEPORT items, also used as the PDNAMEPORT row's
// bounds; receive ports use kRcvPortLow below instead.
constexpr int32_t kPortLow = 5001;
constexpr int32_t kPortHigh = 65535;
constexpr int32_t kSocTraceAll = 1;           // PDTRCSOC 1: largest file, large records
// Data size that goes with PDTRCSOC 1; rd_trcsocsize sees this exact value and leaves the size
// alone.
constexpr int32_t kSocDataAll = 36864;
// Socket trace data size used when PDTRCSOCSIZE is absent and the socket trace is on.
constexpr int32_t kSocDataDefault = 256;
// PDRETRYINTERVAL is given in milliseconds and stored in microseconds.
constexpr int32_t kMsecToUsec = 1000;
// PDDLKPRIO values used when the variable is absent: the first for a kind 1 connection with a *RBD
// request area, the second otherwise.
constexpr int32_t kDlkPrioRbd = 96;
constexpr int32_t kDlkPrioDefault = 64;
// PDSWATCHTIME values above this store 0, the same as an absent value.
constexpr int32_t kWatchTimeMax = 65535;
// Only the first four characters of PDUAPREPLVL are kept as text.
constexpr int32_t kUapReplvlTextLen = 4;
// Bits for the letters u, s and r of PDUAPREPLVL; the letter a sets kRepAll, replacing every bit
// gathered before it.
constexpr int32_t kRepU = 1, kRepS = 2, kRepR = 16, kRepAll = 23;  // p: CLT_ENV_REP_P
// Transfer size that rd_apbopt stores on each call that does not fail.
constexpr int32_t kLibInstTransfer = 102400;
// Longest PDSERVICEPORT and PDCLTRCVPORT texts; a longer value is a range error.
constexpr int32_t kServiceportMax = 15;
constexpr int32_t kRcvPortMax = 15;
// Lowest receive port; a lone 0 means no receive port and skips this bound.
constexpr int32_t kRcvPortLow = 5000;
// Only the first 15 characters of PDCLTRCVADDR are kept for display.
constexpr size_t kDisplayMax = 15;
// Longest host name PDCLTRCVADDR may give; a longer one is a character error.
constexpr size_t kRcvHostMax = 255;
// A value of digits and exactly three dots is read as a dotted address, anything else as a host
// name.
constexpr int32_t kAddrDots = 3;
constexpr int32_t kRdNodeEnvSize = 30;        // environment values must be shorter
// Longest PDCLTRDNODE value stored; a longer one from the ini file is a range error.
constexpr int32_t kRdNodeMax = 30;
// RD_DEBUG1 keeps only the low byte, so 300 stores 44.
constexpr uint32_t kLowByte = 0xFF;
// Memory sizes given in kilobytes round up to whole 4 KB pages of 4096 bytes each.
constexpr int32_t kMemPageKb = 4;
constexpr int32_t kMemPageBytes = 4096;
// Name used in the report when the plugin environment cannot be built.
constexpr const char* kPluginVariable = "PDPLUGIN*";
// Text stored for PDCWAITTIMEWRNPNT when it is absent, matching its -1 numeric fields.
constexpr const char* kWrnpntAbsent = "-1";
constexpr const char* kFuncGetcwd = "getcwd";
// getcwd receives kCwdMax + 1 = 301 bytes, room for 300 characters and the terminator.
constexpr size_t kCwdMax = 300;

// True only with a request area attached whose prefix matches *RBD over all sizeof prefix bytes;
// no area counts as false.
bool area_is_rbd(const clt_env_conn& c) {
  return c.area != nullptr && std::memcmp(c.area->prefix, kAreaMarkRbd, sizeof c.area->prefix) == 0;
}

// Reports the variable with its reason through clt_env_report and always returns -1, so a routine
// can return its result directly.
int32_t fail_setting(const clt_env_conn& c, int32_t line, const char* name, const char* reason) {
  clt_env_report(c, kCltenvModule, line, name, reason);
  return -1;
}

// Copies exactly len bytes and adds a terminator, so out must hold len + 1 bytes; from itself need
// not be terminated.
void copy_text(char* out, const char* from, size_t len) {
  std::memcpy(out, from, len);
  out[len] = '\0';
}

// PDDIR decides which ini file the later lookups read; it comes from the
// environment only and is not compared with the erase marker.
void read_pddir(const clt_env_conn& c) {
  // Reset first, so a PDDIR that is missing, too long or has no readable ini file leaves no ini
  // file selected.
  clt_env& e = *c.env;
  e.pddir_ini = 'N';
  const char* dir = std::getenv("PDDIR");
  if (dir == nullptr) return;
  const size_t len = std::strlen(dir);
  // A PDDIR whose ini path would not fit the path field counts as not set.
  if (len == 0 || len > kPddirEnvMax || len + std::strlen(kPddirIni) >= sizeof e.pddir_ini_path) return;
  // The std::string holds the joined path while it is opened and copied.
  const std::string path = std::string(dir) + kPddirIni;
  // The file is opened only to test that it exists and can be read; it is closed at once, and its
  // path is stored only then.
  if (FILE* f = std::fopen(path.c_str(), "r")) {
    std::fclose(f);
    e.pddir_ini = 'Y';
    copy_text(e.pddir_ini_path, path.c_str(), path.size());
  }
}

// A value longer than the path limit is a range error; a non-empty value goes into the CLTPATH
// text area; an empty one puts the current directory there instead.
int32_t rd_cltpath(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  char* area = clt_env_text(c, CLT_TXT_CLTPATH);
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len > CLT_ENV_PATH_MAX) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (len > 0) {
    copy_text(area, buf, static_cast<size_t>(len));
    return 0;
  }
  // getcwd writes straight into the text area; on failure the area is emptied so no partial path
  // stays, and the read stops with -1.
  if (::getcwd(area, kCwdMax + 1) == nullptr) {
    // errno is saved before the report call, which may change it.
    const int32_t err = errno;
    area[0] = '\0';
    clt_env_report_syscall(c, kCltenvModule, __LINE__, kFuncGetcwd, err);
    return -1;
  }
  return 0;
}

// The same text goes to the connection's host text area, which is the working host list, and to
// pdhost; an empty value empties both.
int32_t rd_host(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len > kHostMax) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  copy_text(clt_env_text(c, CLT_TXT_HOST), buf, static_cast<size_t>(len));
  copy_text(c.env->pdhost, buf, static_cast<size_t>(len));
  return 0;
}

// Stores the value in both fields before the items are checked, so text that then fails stays
// stored. Each comma-separated item goes to clt_env_port_part: a range or character result is an
// error, and a port found must lie in 5001..65535. Items for which it returns another result pass
// unchecked.
int32_t rd_feshost(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len > kFesHostMax) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  copy_text(e.pdfeshost, buf, static_cast<size_t>(len));
  copy_text(e.pdfeshost_copy, buf, static_cast<size_t>(len));
  // An empty value skips the loop; a trailing comma ends it on the empty remainder.
  for (const char* item = buf; *item != '\0';) {
    int32_t port = 0;
    const int32_t rc = clt_env_port_part(item, &port);
    if (rc == CLT_ENV_RANGE) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
    if (rc == CLT_ENV_INVALID) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
    if (rc == CLT_ENV_OK && (port < kPortLow || port > kPortHigh)) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
    const char* comma = std::strchr(item, ',');
    if (comma == nullptr) break;
    item = comma + 1;
  }
  return 0;
}

// Relies on PDFESHOST having been read just before in kGroup1. If either of the two values is
// empty, both are cleared, while the two _copy fields keep the text as given.
int32_t rd_servicegrp(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len > kServiceGrpMax) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  copy_text(e.pdservicegrp, buf, static_cast<size_t>(len));
  copy_text(e.pdservicegrp_copy, buf, static_cast<size_t>(len));
  // The front-end host and the service group only work together.
  if (e.pdfeshost[0] == '\0' || e.pdservicegrp[0] == '\0') {
    e.pdfeshost[0] = '\0';
    e.pdservicegrp[0] = '\0';
  }
  return 0;
}

// A user name or password: at most 30 characters, 32 in double quotes.
bool part_fits(const char* p, size_t len) {
  // A part counts as quoted only by its first character, so "abc" of length 5 is allowed up to 32
  // while a 31-character unquoted name fails.
  return len <= (len > 0 && p[0] == '"' ? kUserQuotedMax : kUserMax);
}

// An empty value passes with no request area. With one, it fails on a reconnect request or when
// the area's authid is all blanks. The value splits at its first '/' into user and password; with
// no slash the password is empty. A value in single quotes loses them, so 'usr/"a b"' gives user
// usr (3 characters) and password "a b" (5). A value that begins with '/' names no user and is
// rejected.
int32_t rd_user(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len == 0) {
    if (c.area == nullptr) return 0;
    const bool reconnect = std::memcmp(c.area->reqcode, kRequestReconnect, sizeof c.area->reqcode) == 0;
    bool blank = true;
    // Stops at the first non-blank byte of authid.
    for (size_t i = 0; i < sizeof c.area->authid && blank; ++i) blank = c.area->authid[i] == ' ';
    return (reconnect || blank) ? fail_setting(c, __LINE__, r.name, CLT_REASON_NO_VALUE) : 0;
  }
  const char* body = buf;
  size_t body_len = static_cast<size_t>(len);
  if (buf[0] == '\'') {
    // A lone quote (length 1) or a value without a closing quote is a character error.
    if (body_len < 2 || buf[body_len - 1] != '\'') return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
    ++body;
    body_len -= 2;
    // After stripping the two quotes the body must still name a user.
    if (body_len == 0 || body[0] == '/') return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  } else if (buf[0] == '/') {
    return fail_setting(c, __LINE__, r.name, CLT_REASON_NO_VALUE);
  }
  const char* slash = static_cast<const char*>(std::memchr(body, '/', body_len));
  const size_t user_len = slash != nullptr ? static_cast<size_t>(slash - body) : body_len;
  const char* pw = slash != nullptr ? slash + 1 : body + body_len;
  const size_t pw_len = static_cast<size_t>(body + body_len - pw);
  if (!part_fits(body, user_len) || !part_fits(pw, pw_len)) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  // A password that opens a double quote must close it, so a lone " also fails.
  if (pw_len > 0 && pw[0] == '"' && (pw_len < 2 || pw[pw_len - 1] != '"'))
    return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  // Both parts are checked against the length limits above before anything is written to the USER
  // and PASSWORD text areas.
  copy_text(clt_env_text(c, CLT_TXT_USER), body, user_len);
  copy_text(clt_env_text(c, CLT_TXT_PASSWORD), pw, pw_len);
  return 0;
}

// An empty value stores Unknown; a longer one is cut to CLT_APNAME_MAX characters, never an error.
int32_t rd_apname(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len == 0) {
    std::strcpy(c.env->pdcltapname, kDefaultApName);
  } else {
    copy_text(c.env->pdcltapname, buf, std::min<size_t>(static_cast<size_t>(len), CLT_APNAME_MAX));
  }
  return 0;
}

// A value longer than the path limit is a range error; otherwise it goes to the TRCPATH text area,
// which an empty value empties.
int32_t rd_trcpath(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len > CLT_ENV_PATH_MAX) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  copy_text(clt_env_text(c, CLT_TXT_TRCPATH), buf, static_cast<size_t>(len));
  // No trace-control values until the trace-control file of the directory
  // gives some; without a directory none is read at all.
  c.env->trcctl_size = -1;
  c.env->trcctl_bits = 0;
  return 0;
}

// clt_env_check_num applies the row's bounds and default (5001..65535, 20000). The result fits
// uint16_t and goes to all three port fields; clt_read_env_odbc_conn may later replace
// nameport_cur alone.
int32_t rd_nameport(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  int32_t v = 0;
  bool given = false;
  if (clt_env_check_num(c, r, module, &v, &given) != 0) return -1;
  c.env->pdnameport = c.env->nameport_cur = c.env->nameport_disp = static_cast<uint16_t>(v);
  return 0;
}

// Besides the value, records in not_given that PDCWAITTIME was absent. pdcwaittime is read again
// by rd_wrnpnt in kGroup2.
int32_t rd_cwaittime(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  int32_t v = 0;
  bool given = false;
  if (clt_env_check_num(c, r, module, &v, &given) != 0) return -1;
  c.env->pdcwaittime = v;
  if (!given) c.env->not_given |= CLT_NOTGIVEN_CWAITTIME;
  return 0;
}

// sqltrace_flag is 'Y' only for a given value. The row's default of -1 is what given_size later
// reads as not given; rd_uapreplvl may set -1 again.
int32_t rd_sqltrace(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  int32_t v = 0;
  bool given = false;
  if (clt_env_check_trace_size(c, r, module, &v, &given) != 0) return -1;
  c.env->pdsqltrace = v;
  c.env->sqltrace_flag = given ? 'Y' : 'N';
  return 0;
}

// Like rd_sqltrace, with the row's default 65536 when absent and uaperlog_given recording whether
// the value was given.
int32_t rd_uaperlog(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  int32_t v = 0;
  bool given = false;
  if (clt_env_check_trace_size(c, r, module, &v, &given) != 0) return -1;
  c.env->pduaperlog = v;
  c.env->uaperlog_given = given ? 'Y' : 'N';
  return 0;
}

// Exactly one character, 'Y' or 'N'.
int32_t rd_one_yn(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len == 0) {
    clt_env_store(*c.env, r.field, r.def);
    return 0;
  }
  if (len != 1) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (buf[0] != 'Y' && buf[0] != 'N') return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  clt_env_store(*c.env, r.field, buf[0]);
  return 0;
}

// Never an error: a value whose first character is Y or y stores 'Y', anything else 'N'.
int32_t rd_errstd(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env_value(c, r.name, buf);
  c.env->pderrstd = (buf[0] == 'Y' || buf[0] == 'y') ? 'Y' : 'N';
  return 0;
}

// A number from the row's keyword values only (compared as numbers).
int32_t rd_num_set(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  int32_t v = 0;
  bool given = false;
  if (clt_env_check_num(c, r, module, &v, &given) != 0) return -1;
  if (given) {
    bool member = false;
    for (int32_t i = 0; i < r.word_count && !member; ++i) member = r.words[i].value == v;
    if (!member) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  }
  clt_env_store(*c.env, r.field, v);
  return 0;
}

// Never an error. trcsoc_datasize is cleared first, so rd_trcsocsize sees kSocDataAll only from
// this call. A value of 1 means the highest trace size with the large data size; a value within
// the trace size bounds is stored; anything else, including absent or malformed, switches the
// trace off.
int32_t rd_trcsoc(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  clt_env& e = *c.env;
  e.trcsoc_datasize = 0;
  int32_t v = 0;
  const int32_t rc = clt_getenv_num_in(c.env, r.name, &v, 10, clt_env_file(c));
  if (rc == CLT_ENV_OK && v == kSocTraceAll) {
    e.pdtrcsoc = CLT_TRACE_SIZE_HIGH;
    e.trcsoc_datasize = kSocDataAll;
  } else if (rc == CLT_ENV_OK && v >= CLT_TRACE_SIZE_LOW && v <= CLT_TRACE_SIZE_HIGH) {
    e.pdtrcsoc = v;
  } else {
    e.pdtrcsoc = 0;
  }
  return 0;
}

// Never an error: a bad value switches the socket trace off.
int32_t rd_trcsocsize(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  clt_env& e = *c.env;
  if (e.trcsoc_datasize == kSocDataAll) return 0;
  int32_t v = 0;
  const int32_t rc = clt_getenv_num_in(c.env, r.name, &v, 10, clt_env_file(c));
  const bool on = e.pdtrcsoc != 0;
  if (rc == CLT_ENV_OK && v >= r.low && v <= r.high) {
    e.trcsoc_datasize = on ? v : 0;
  } else if (rc == CLT_ENV_ABSENT || rc == CLT_ENV_NOT_FOUND) {
    e.trcsoc_datasize = on ? kSocDataDefault : 0;
  } else {
    e.pdtrcsoc = 0;
    e.trcsoc_datasize = 0;
  }
  return 0;
}

// Runs for the kGroup1 row named PDSRVTYPE, apart from the kGroup2 row that stores pdsrvtype
// itself. Only when PDSRVTYPE is exactly ZUM4 (case-sensitive) and PDRDCLTCODE is given does the
// code pick a server code and locale. SJIS leaves the server code zero and the locale empty, and
// an unlisted code is a character error. Both fields are cleared first so that rd_cnvmode sees
// zeros when no code applies.
int32_t rd_srvtype_code(const clt_env_conn& c, const clt_env_rule&, const char*) {
  static constexpr const char* kSrvtype = "PDSRVTYPE";
  static constexpr const char* kCltCode = "PDRDCLTCODE";
  static constexpr const char* kZum4 = "ZUM4";
  struct code { const char* word; const char* server_code; const char* locale; };
  static constexpr code kCodes[] = {{"EUCHJ", "3j", "ja_JP.HJ"}, {"UTF-8", "5u", ""}, {"SJIS", nullptr, ""}};
  clt_env& e = *c.env;
  std::memset(e.rdcltcode, 0, sizeof e.rdcltcode);
  e.rdlocale[0] = '\0';
  char buf[CLT_ENV_VALUE_SIZE];
  if (clt_env_value(c, kSrvtype, buf) == 0 || std::strcmp(buf, kZum4) != 0) return 0;
  if (clt_env_value(c, kCltCode, buf) == 0) return 0;
  for (const auto& k : kCodes) {
    if (std::strcmp(buf, k.word) != 0) continue;
    // Copies the field's full size from the code string, so the field holds the code's characters
    // with no room kept for a terminator.
    if (k.server_code != nullptr) std::memcpy(e.rdcltcode, k.server_code, sizeof e.rdcltcode);
    std::strcpy(e.rdlocale, k.locale);
    return 0;
  }
  return fail_setting(c, __LINE__, kCltCode, CLT_REASON_CHAR);
}

// Returns a copy, so the table row itself keeps its kind.
clt_env_rule as_lenient(const clt_env_rule& r) {
  clt_env_rule l = r;
  l.kind = clt_rule_kind::lenient;
  return l;
}

int32_t rd_retryinterval(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  int32_t v = 0;
  bool given = false;
  clt_env_check_num(c, as_lenient(r), module, &v, &given);  // lenient: never fails
  // The default of 700 ms becomes 700000 microseconds.
  c.env->pdretryinterval = v * kMsecToUsec;
  return 0;
}

// The stored flag is the inverse of the setting: only a value given as 0 stores 1, while 1, absent
// or bad values store 0.
int32_t rd_odbescape(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  int32_t v = 0;
  bool given = false;
  clt_env_check_num(c, as_lenient(r), module, &v, &given);  // lenient: never fails
  c.env->pdodbescape = (given && v == 0) ? 1 : 0;
  return 0;
}

// Only 32, 64 and 96 are accepted; other numbers are range errors and non-digits character errors.
// Profile results other than absent, not found or too large are reported as a failed profile call.
int32_t rd_dlkprio(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  static constexpr int32_t kPrios[] = {32, 64, 96};
  int32_t v = 0;
  const int32_t rc = clt_getenv_num_in(c.env, r.name, &v, 10, clt_env_file(c));
  if (rc == CLT_ENV_OK) {
    if (std::find(std::begin(kPrios), std::end(kPrios), v) == std::end(kPrios))
      return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
    c.env->pddlkprio = v;
    return 0;
  }
  if (rc == CLT_ENV_INVALID) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  if (rc != CLT_ENV_RANGE && rc != CLT_ENV_ABSENT && rc != CLT_ENV_NOT_FOUND) {
    clt_env_report_syscall(c, kCltenvModule, __LINE__, CLT_FUNC_PROFILE, 0);
    return -1;
  }
  // Absent, or too large for 32 bits, which counts as absent.
  c.env->pddlkprio = (c.kind == 1 && area_is_rbd(c)) ? kDlkPrioRbd : kDlkPrioDefault;
  return 0;
}

// A given 0 stores -1, and values above 65535 store 0, so 70000 becomes 0 while 30 stays 30.
// Absent stores 0; non-digits and too-large numbers are errors.
int32_t rd_swatchtime(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  int32_t v = 0;
  const int32_t rc = clt_getenv_num_in(c.env, r.name, &v, 10, clt_env_file(c));
  if (rc == CLT_ENV_OK) {
    c.env->pdswatchtime = v == 0 ? -1 : (v > kWatchTimeMax ? 0 : v);
    return 0;
  }
  if (rc == CLT_ENV_INVALID) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  if (rc == CLT_ENV_RANGE) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (rc != CLT_ENV_ABSENT && rc != CLT_ENV_NOT_FOUND) {
    clt_env_report_syscall(c, kCltenvModule, __LINE__, CLT_FUNC_PROFILE, 0);
    return -1;
  }
  c.env->pdswatchtime = 0;
  return 0;
}

// Option lists: rule.def is the keyword list number; the value goes to
// rule.field and the cleaned text to rule.display.
int32_t rd_optlvl(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len == 0) {
    clt_env_store(e, r.field, -1);
    return 0;
  }
  // The cleaned text is never longer than the value, so this check also keeps cleaned within its
  // CLT_OPTLVL_TEXT_MAX + 1 bytes.
  if (len > CLT_OPTLVL_TEXT_MAX) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  char cleaned[CLT_OPTLVL_TEXT_MAX + 1];
  size_t n = 0;
  bool quoted = false;
  // Blanks and tabs are dropped outside double quotes; the quotes themselves are kept, so 1, 2
  // becomes 1,2.
  for (const char* p = buf; *p != '\0'; ++p) {
    if (*p == '"') quoted = !quoted;
    if (!quoted && (*p == ' ' || *p == '\t')) continue;
    cleaned[n++] = *p;
  }
  cleaned[n] = '\0';
  uint32_t value = 0;
  char ident[CLT_OPT_IDENT_MAX + 1];
  const int32_t rc = clt_parse_optlist(cleaned, static_cast<int16_t>(r.def), &value, ident);
  // On success the parsed value goes to the row's field and the cleaned text to its display field.
  // A bad number is a range error; a bad item is reported with the identifier the parser returned;
  // other results are character errors.
  if (rc == 0) {
    clt_env_store(e, r.field, value);
    std::strcpy(clt_env_chars(e, r.display), cleaned);
    return 0;
  }
  if (rc == CLT_OPT_BAD_NUMBER) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (rc == CLT_OPT_BAD_ITEM) {
    clt_env_report(c, kCltenvModule, __LINE__, r.name, CLT_REASON_IDENT, ident);
    return -1;
  }
  return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
}

// pduapreplvl is cleared before any check, so a rejected letter leaves it 0, though the text field
// already holds the first four characters. The letters u, s, p and r each add a bit, while a
// replaces the bits gathered so far.
int32_t rd_uapreplvl(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  const int32_t len = clt_env_value(c, r.name, buf);
  e.pduapreplvl = 0;
  if (len == 0) return 0;
  copy_text(e.uapreplvl_text, buf, std::min<size_t>(static_cast<size_t>(len), kUapReplvlTextLen));
  int32_t bits = 0;
  for (const char* p = buf; *p != '\0'; ++p) {
    switch (*p) {
      case 'u': bits |= kRepU; break;
      case 's': bits |= kRepS; break;
      case 'p': bits |= CLT_ENV_REP_P; break;
      case 'r': bits |= kRepR; break;
      case 'a': bits = kRepAll; break;
      default: return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
    }
  }
  // A kind 1 connection drops the u bit. If nothing is left, pdsqltrace is set to -1, so
  // PDSQLTRACE, read earlier, then reads as not given: u alone gives 0 bits and clears the trace
  // size, while up keeps only CLT_ENV_REP_P.
  if (c.kind == 1) {
    bits &= ~kRepU;
    if (bits == 0) e.pdsqltrace = -1;
  }
  e.pduapreplvl = bits;
  return 0;
}

// Only the first character is checked, and it must be p. It sets the report option and clears
// PDUAPREPLVL's bits and the trace-control values, overriding those earlier rows.
int32_t rd_apbopt(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  const int32_t len = clt_env_value(c, r.name, buf);
  e.pdapbopt = 0;
  if (len > 0) {
    if (buf[0] != 'p') return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
    e.pdapbopt = CLT_ENV_APBOPT_REPORT;
    e.pduapreplvl = 0;
    e.trcctl_size = -1;
    e.trcctl_bits = 0;
  }
  e.libinst_xfer_size = kLibInstTransfer;
  return 0;
}

// --- second group ---

int32_t rd_hashtblsize(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  int32_t v = 0;
  const int32_t rc = clt_getenv_num_in(c.env, r.name, &v, 10, clt_env_file(c));
  if (rc == CLT_ENV_OK) {
    if (v < r.low || v > r.high) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
    c.env->pdhashtblsize = v;
    return 0;
  }
  if (rc != CLT_ENV_INVALID && rc != CLT_ENV_RANGE && rc != CLT_ENV_ABSENT && rc != CLT_ENV_NOT_FOUND) {
    clt_env_report_syscall(c, kCltenvModule, __LINE__, CLT_FUNC_PROFILE, 0);
    return -1;
  }
  c.env->pdhashtblsize = r.def;
  return 0;
}

// The value must match a CLT_CNV_MODES keyword exactly, with the last matching entry winning; an
// unknown word is a character error.
int32_t rd_cnvmode(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  e.pdcltcnvmode = 0;
  if (clt_env_value(c, r.name, buf) > 0) {
    const clt_cnv_mode* mode = nullptr;
    for (const auto& m : CLT_CNV_MODES)
      if (std::strcmp(buf, m.keyword) == 0) mode = &m;
    if (mode == nullptr) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
    e.pdcltcnvmode = mode->code;
  }
  // A server code from PDRDCLTCODE fixes the conversion itself.
  const bool server_code = e.rdcltcode[0] != '\0' || e.rdcltcode[1] != '\0';
  if (e.pdcltcnvmode != 0 && server_code) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  return 0;
}

// Fields are cleared first; then up to 15 characters are stored in both fields before the check.
// Each comma-separated item must be a number in 5001..65535, so 5001,5002 passes while 80 is a
// range error. An empty value stores empty text.
int32_t rd_serviceport(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  e.pdserviceport[0] = e.serviceport_disp[0] = '\0';
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len > kServiceportMax) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  copy_text(e.pdserviceport, buf, static_cast<size_t>(len));
  copy_text(e.serviceport_disp, buf, static_cast<size_t>(len));
  for (const char* item = buf; *item != '\0';) {
    int32_t port = 0;
    const int32_t rc = clt_env_num_part(item, &port);
    if (rc == CLT_ENV_RANGE) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
    if (rc == CLT_ENV_INVALID) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
    if (port < kPortLow || port > kPortHigh) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
    const char* comma = std::strchr(item, ',');
    if (comma == nullptr) break;
    item = comma + 1;
  }
  return 0;
}

// Option letters of PDCLTOPTIONSTR and their flags.
struct option_letter {
  char ch;
  char clt_env::*flag;
};
constexpr option_letter kLetters[] = {
    {'D', &clt_env::opt_d}, {'E', &clt_env::opt_e}, {'L', &clt_env::opt_l}, {'N', &clt_env::opt_n},
    {'P', &clt_env::opt_p}, {'R', &clt_env::opt_r}, {'S', &clt_env::opt_s}, {'T', &clt_env::opt_t},
    {'U', &clt_env::opt_u}, {'X', &clt_env::opt_x}};

// Never an error. Each listed uppercase letter sets its flag to 'Y'; other characters are ignored.
// Flags are never cleared here, and rd_ipc, read later, may also set opt_p.
int32_t rd_optionstr(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  clt_env& e = *c.env;
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env_value(c, r.name, buf);
  for (const char* p = buf; *p != '\0'; ++p)
    for (const auto& l : kLetters)
      if (*p == l.ch) e.*l.flag = 'Y';
  return 0;
}

// An empty value chooses by caller: 9 when a request area's fourth prefix character is D,
// otherwise 8 for kind 1 and 2 for others. A given value must be one character: a lowercase letter
// is uppercased (b gives B), an uppercase letter, 0 or 4 is kept, and anything else is a character
// error.
int32_t rd_cltgrp(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  static constexpr char kGroupOdbcArea = '9', kGroupKind1 = '8', kGroupDefault = '2';
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len == 0) {
    if (c.area != nullptr && c.area->prefix[kAreaKindChar] == 'D')
      e.pdcltgrp = kGroupOdbcArea;
    else
      e.pdcltgrp = c.kind == 1 ? kGroupKind1 : kGroupDefault;
    return 0;
  }
  if (len != 1) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  const char ch = buf[0];
  if (ch >= 'a' && ch <= 'z') {
    e.pdcltgrp = static_cast<char>(ch - 'a' + 'A');
  } else if ((ch >= 'A' && ch <= 'Z') || ch == '0' || ch == '4') {
    e.pdcltgrp = ch;
  } else {
    return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  }
  return 0;
}

// Builds the plugin environment for the conversion mode PDCLTCNVMODE stored earlier; the routine
// does not read the row's own name, and a failure is reported under PDPLUGIN*.
int32_t rd_plugin(const clt_env_conn& c, const clt_env_rule&, const char*) {
  clt_env& e = *c.env;
  if (clt_build_plugin_env(&e, &e.plugin_env, clt_cnv_plugin_item(e.pdcltcnvmode)) != 0)
    return fail_setting(c, __LINE__, kPluginVariable, CLT_REASON_RANGE);
  return 0;
}

// The bounds are cleared first. An empty value stores the text 0 with no ports. A value parsed as
// a lone 0 also gives no ports. Otherwise n must lie in 5000..65535, and a missing upper bound
// (-1) becomes n, so 6000 alone gives 6000..6000. n above m, such as 7000 then 6000, is a range
// error.
int32_t rd_rcvport(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  e.rcvport_low = e.rcvport_high = 0;
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len == 0) {
    std::strcpy(e.pdcltrcvport, "0");
    return 0;
  }
  if (len > kRcvPortMax) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  copy_text(e.pdcltrcvport, buf, static_cast<size_t>(len));
  int32_t n = 0, m = 0;
  const int32_t rc = clt_env_num_range(buf, &n, &m, 10);
  if (rc == CLT_ENV_RANGE) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (rc != CLT_ENV_OK) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  if (n == 0 && m == -1) return 0;
  if (n < kRcvPortLow || n > kPortHigh) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (m == -1) m = n;
  if (n > m || m > kPortHigh) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  e.rcvport_low = static_cast<uint16_t>(n);
  e.rcvport_high = static_cast<uint16_t>(m);
  return 0;
}

int32_t rd_rcvaddr(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  e.rcvaddr = 0;
  e.rcvaddr_host[0] = e.rcvaddr_disp[0] = '\0';
  const int32_t len = clt_env_value(c, r.name, buf);
  if (len == 0) return 0;
  copy_text(e.rcvaddr_disp, buf, std::min<size_t>(static_cast<size_t>(len), kDisplayMax));
  int32_t dots = 0;
  bool dotted = true;
  // Stops at the first character that is neither a digit nor a dot.
  for (const char* p = buf; *p != '\0' && dotted; ++p) {
    if (*p == '.') ++dots;
    else dotted = *p >= '0' && *p <= '9';
  }
  if (dotted && dots == kAddrDots) {
    // inet_addr's failure value is also the address 255.255.255.255.
    const in_addr_t a = ::inet_addr(buf);
    if (a == INADDR_NONE) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
    e.rcvaddr = a;
    return 0;
  }
  if (static_cast<size_t>(len) > kRcvHostMax) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  copy_text(e.rcvaddr_host, buf, static_cast<size_t>(len));
  return 0;
}

// The field is zeroed first, so the bytes after a shorter value stay zero; the length is kept
// separately in rdnode_len.
int32_t rd_rdnode(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  e.rdnode_len = 0;
  std::memset(e.rdnode, 0, sizeof e.rdnode);
  // A 30-byte value buffer for the environment; the ini file may give 30.
  const int32_t len = clt_getenv_str_in(c.env, r.name, buf, kRdNodeEnvSize, clt_env_file(c), CLT_ENV_VALUE_SIZE);
  if (len > kRdNodeMax) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  copy_text(e.rdnode, buf, static_cast<size_t>(len));
  e.rdnode_len = static_cast<uint16_t>(len);
  return 0;
}

// Only the low byte of a number is kept. Non-digit or too-large values are range errors, unlike
// the other readers, and absent stores 0.
int32_t rd_debug1(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  int32_t v = 0;
  const int32_t rc = clt_getenv_num_in(c.env, r.name, &v, 10, clt_env_file(c));
  if (rc == CLT_ENV_OK) {
    c.env->rd_debug1 = static_cast<uint8_t>(static_cast<uint32_t>(v) & kLowByte);
    return 0;
  }
  if (rc == CLT_ENV_INVALID || rc == CLT_ENV_RANGE) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (rc != CLT_ENV_ABSENT && rc != CLT_ENV_NOT_FOUND) {
    clt_env_report_syscall(c, kCltenvModule, __LINE__, CLT_FUNC_PROFILE, 0);
    return -1;
  }
  c.env->rd_debug1 = 0;
  return 0;
}

// An empty value leaves pderrskipcode as it was; otherwise clt_env_num_list fills the list and its
// failures become range or character errors.
int32_t rd_errskipcode(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  if (clt_env_value(c, r.name, buf) == 0) return 0;
  const int32_t rc = clt_env_num_list(buf, c.env->pderrskipcode);
  if (rc == CLT_ENV_RANGE) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (rc != 0) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  return 0;
}

// Guard of PDSENDMEMSIZE and PDRECVMEMSIZE; those rows come after PDIPC so the guard sees the
// value rd_ipc settled.
bool ipc_on(const clt_env_conn& c) { return c.env->pdipc == 'Y'; }

// Reads MEMORY or DEFAULT through the generic keyword reader, then forces 'N' for a *RBD request
// area, for the second server type (pdsrvtype from the row just above in kGroup2), or when
// PDUAPREPLVL set the p or r bit. A remaining 'Y' also sets option letter P.
int32_t rd_ipc(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  clt_env_rule kw = r;
  kw.kind = clt_rule_kind::keyword;
  if (clt_env_read_rule(c, kw, module) != 0) return -1;
  clt_env& e = *c.env;
  if (area_is_rbd(c) || e.pdsrvtype == CLT_SRVTYPE_SECOND || (e.pduapreplvl & (CLT_ENV_REP_P | kRepR)) != 0) e.pdipc = 'N';
  if (e.pdipc == 'Y') e.opt_p = 'Y';
  return 0;
}

// The row's bounds (4 and up) keep kb - 1 from going negative.
int32_t rd_memsize(const clt_env_conn& c, const clt_env_rule& r, const char* module) {
  int32_t kb = 0;
  bool given = false;
  if (clt_env_check_num(c, r, module, &kb, &given) != 0) return -1;
  // Rounds up to whole pages: 16 gives (15/4+1)*4096 = 16384, 5 gives (4/4+1)*4096 = 8192, 4 gives
  // 4096.
  const uint32_t bytes = (static_cast<uint32_t>(kb - 1) / kMemPageKb + 1) * kMemPageBytes;
  clt_env_store(*c.env, r.field, bytes);
  return 0;
}

// An empty value sets all three numbers to -1 and the text to -1. Otherwise clt_env_parse_time
// reads the value against pdcwaittime from kGroup1, and the text is stored only after a successful
// parse.
int32_t rd_wrnpnt(const clt_env_conn& c, const clt_env_rule& r, const char*) {
  char buf[CLT_ENV_VALUE_SIZE];
  clt_env& e = *c.env;
  if (clt_env_value(c, r.name, buf) == 0) {
    e.wrnpnt_short = -1;
    e.wrnpnt_sec = e.wrnpnt_usec = -1;
    std::strcpy(e.wrnpnt_text, kWrnpntAbsent);
    return 0;
  }
  int16_t short_value = 0;
  int32_t sec = 0, usec = 0;
  const int32_t rc = clt_env_parse_time(buf, e.pdcwaittime, &short_value, &sec, &usec);
  if (rc == CLT_ENV_RANGE) return fail_setting(c, __LINE__, r.name, CLT_REASON_RANGE);
  if (rc != CLT_ENV_OK) return fail_setting(c, __LINE__, r.name, CLT_REASON_CHAR);
  e.wrnpnt_short = short_value;
  e.wrnpnt_sec = sec;
  e.wrnpnt_usec = usec;
  std::strcpy(e.wrnpnt_text, buf);
  return 0;
}

// Guard of PDPRMTRCSIZE: any PDPRMTRC other than NO counts as on.
bool prmtrc_on(const clt_env_conn& c) { return c.env->pdprmtrc != 'N'; }
// Guard of PDCNCTRTYWAITTIME: any retry count above 0 counts as on.
bool retry_on(const clt_env_conn& c) { return c.env->pdcnctrtycount > 0; }

// Keyword tables: each pairs an accepted word with the number stored for it; rd_num_set compares
// only the numbers, so kIsolation and kSpaceLvl act as value sets.
constexpr clt_keyword kDbLog[] = {{"ALL", 0}, {"NO", 1}, {"NON", 2}};
constexpr clt_keyword kDflnval[] = {{"USE", 'Y'}, {"NOUSE", 'N'}};
constexpr clt_keyword kLockSkip[] = {{"YES", 'Y'}, {"NO", 0}};
constexpr clt_keyword kIsolation[] = {{"0", 0}, {"1", 1}, {"2", 2}, {"12", 12}};
constexpr clt_keyword kSrvType[] = {{"WS", 0}, {"PC", 1}, {"ZUM4", 2}};
constexpr clt_keyword kSpaceLvl[] = {{"0", 0}, {"1", 1}, {"3", 3}};
constexpr clt_keyword kNetErr[] = {{"YES", 1}, {"NO", 0}};
constexpr clt_keyword kPrmTrc[] = {{"YES", 'Y'}, {"IN", 'I'}, {"OUT", 'O'}, {"INOUT", 'T'}, {"NO", 'N'}};
constexpr clt_keyword kTrcMode[] = {{"ERR", 0}, {"ALL", 1}, {"NONE", 2}};
constexpr clt_keyword kIpc[] = {{"MEMORY", 'Y'}, {"DEFAULT", 'N'}};
constexpr clt_keyword kTrcOpen[] = {{"CNCT", 1}, {"SQL", 0}};
constexpr clt_keyword kAutoConnect[] = {{"ON", 1}, {"OFF", 0}};
constexpr clt_keyword kTcpConOpt[] = {{"0", 0}, {"1", 1}};

using K = clt_rule_kind;
// Expands a clt_env member name into the row's field reference; it is undefined again right after
// the tables.
#define F CLT_ENV_FIELD

// PDDIR to PDCLTEMPRATE, in reading order.
const clt_env_rule kGroup1[] = {
    {.name = "PDCLTPATH", .kind = K::custom, .routine = rd_cltpath},
    {.name = "PDREPPATH", .kind = K::text, .high = CLT_ENV_PATH_MAX, .area = CLT_TXT_REPPATH},
    {.name = "PDHOST", .kind = K::custom, .routine = rd_host},
    {.name = "PDFESHOST", .kind = K::custom, .routine = rd_feshost},
    {.name = "PDSERVICEGRP", .kind = K::custom, .routine = rd_servicegrp},
    {.name = "PDUSER", .kind = K::custom, .routine = rd_user},
    {.name = "PDCLTAPNAME", .kind = K::custom, .routine = rd_apname},
    {.name = "PDTRCPATH", .kind = K::custom, .routine = rd_trcpath},
    {.name = "PDNAMEPORT", .kind = K::custom, .low = kPortLow, .high = kPortHigh, .def = 20000, .routine = rd_nameport},
    {.name = "PDCWAITTIME", .kind = K::custom, .low = 0, .high = 65535, .def = 0, .routine = rd_cwaittime},
    {.name = "PDSWAITTIME", .kind = K::number, .field = F(pdswaittime), .low = 0, .high = 65535, .def = 600},
    {.name = "PDSQLTRACE", .kind = K::custom, .def = -1, .routine = rd_sqltrace},
    {.name = "PDUAPERLOG", .kind = K::custom, .def = 65536, .routine = rd_uaperlog},
    {.name = "PDLOCKLIMIT", .kind = K::number, .field = F(pdlocklimit), .low = 0, .high = 32767, .def = 0},
    {.name = "PDBLKF", .kind = K::number, .field = F(pdblkf), .low = 1, .high = 4096, .def = 1},
    {.name = "PDRDABLKF", .kind = K::number, .field = F(pdrdablkf), .low = 1, .high = 4096, .def = 65535},
    {.name = "PDERCKSKIP", .kind = K::custom, .field = F(pderckskip), .def = 'N', .routine = rd_one_yn},
    {.name = "PDERRSTD", .kind = K::custom, .routine = rd_errstd},
    {.name = "PDSQLLVL", .kind = K::number, .field = F(pdsqllvl), .low = 0, .high = 255, .def = -1},
    {.name = "PDISLLVL", .kind = K::custom, .field = F(pdisllvl), .low = 0, .high = 12, .def = 2,
     .words = kIsolation, .word_count = clt_count(kIsolation), .routine = rd_num_set},
    {.name = "PDTRCMDL", .kind = K::lenient, .field = F(pdtrcmdl), .low = 4096, .high = 65536, .def = 0},
    {.name = "PDTRCSOC", .kind = K::custom, .routine = rd_trcsoc},
    {.name = "PDTRCRPC", .kind = K::lenient, .field = F(pdtrcrpc), .low = 4096, .high = 65536, .def = 0},
    {.name = "PDSOCNUM", .kind = K::lenient, .field = F(pdsocnum), .low = 6, .high = 99, .def = 6},
    {.name = "PDCACHE", .kind = K::lenient, .field = F(pdcache), .low = 2, .high = 32, .def = 8},
    {.name = "PDTRCSOCSIZE", .kind = K::custom, .low = 64, .high = 4096, .routine = rd_trcsocsize},
    {.name = "PDSQADEBUG", .kind = K::lenient, .field = F(pdsqadebug), .low = 0, .high = 0x7FFFFFFF, .def = 0, .base = 16},
    {.name = "PDDBLOG", .kind = K::keyword, .field = F(pddblog), .def = 0, .words = kDbLog, .word_count = clt_count(kDbLog)},
    {.name = "PDDFLNVAL", .kind = K::keyword, .field = F(pddflnval), .def = 'N', .words = kDflnval,
     .word_count = clt_count(kDflnval)},
    {.name = "PDSRVTYPE", .kind = K::custom, .routine = rd_srvtype_code},
    {.name = "PDRETRYINTERVAL", .kind = K::custom, .low = 30, .high = 32767, .def = 700, .routine = rd_retryinterval},
    {.name = "PDRETRYCOUNT", .kind = K::lenient, .field = F(pdretrycount), .low = 0, .high = 32767, .def = 10},
    {.name = "PDTIMEDOUTRETRY", .kind = K::lenient, .field = F(pdtimedoutretry), .low = 0, .high = 32767, .def = 2},
    {.name = "PDODBSTATCACHE", .kind = K::lenient, .field = F(pdodbstatcache), .low = 0, .high = 1, .def = 0},
    {.name = "PDODBESCAPE", .kind = K::custom, .low = 0, .high = 1, .def = 0, .routine = rd_odbescape},
    {.name = "PDTRCLVL", .kind = K::lenient, .field = F(pdtrclvl), .low = 0, .high = 2, .def = 2},
    {.name = "PDEXWARN", .kind = K::keyword, .field = F(pdexwarn), .def = 'N', .words = CLT_ENV_YES_NO, .word_count = clt_count(CLT_ENV_YES_NO)},
    {.name = "PDAGGR", .kind = K::number, .field = F(pdaggr), .low = 0, .high = 0x7FFFFFFF, .def = 1024},
    {.name = "PDDLKPRIO", .kind = K::custom, .routine = rd_dlkprio},
    {.name = "PDSWATCHTIME", .kind = K::custom, .routine = rd_swatchtime},
    {.name = "PDSQLOPTLVL", .kind = K::custom, .field = F(pdsqloptlvl), .def = 0, .routine = rd_optlvl,
     .display = F(sqloptlvl_text)},
    {.name = "PDADDITIONALOPTLVL", .kind = K::custom, .field = F(pdadditionaloptlvl), .def = 1, .routine = rd_optlvl,
     .display = F(addoptlvl_text)},
    {.name = "PDUAPREPLVL", .kind = K::custom, .routine = rd_uapreplvl},
    {.name = "PDAPBOPT", .kind = K::custom, .routine = rd_apbopt},
    {.name = "PDVWOPTMODE", .kind = K::number, .field = F(pdvwoptmode), .low = 0, .high = 255, .def = 0},
    {.name = "PDLOCKSKIP", .kind = K::keyword, .field = F(pdlockskip), .def = 0, .words = kLockSkip,
     .word_count = clt_count(kLockSkip)},
    {.name = "PDCLTEMPRATE", .kind = K::number, .field = F(pdcltemprate), .low = 1, .high = 100, .def = -1},
};

// PDDSQLOBJCACHE to PDCNCTRTYWAITTIME, in reading order.
const clt_env_rule kGroup2[] = {
    {.name = "PDDSQLOBJCACHE", .kind = K::keyword, .field = F(pddsqlobjcache), .def = 0, .words = CLT_ENV_YES_NO,
     .word_count = clt_count(CLT_ENV_YES_NO)},
    {.name = "PDPLGIXMK", .kind = K::keyword, .field = F(pdplgixmk), .def = 'N', .words = CLT_ENV_YES_NO, .word_count = clt_count(CLT_ENV_YES_NO)},
    {.name = "PDHASHTBLSIZE", .kind = K::custom, .low = 128, .high = 2097152, .def = -1, .routine = rd_hashtblsize},
    {.name = "PDCLTCNVMODE", .kind = K::custom, .routine = rd_cnvmode},
    {.name = "PDCLTGAIJIDLL", .kind = K::text, .field = F(pdcltgaijidll), .high = 79, .too_long = CLT_REASON_CHAR},
    {.name = "PDCLTGAIJIFUNC", .kind = K::text, .field = F(pdcltgaijifunc), .high = 79, .text_def = "convert",
     .too_long = CLT_REASON_CHAR},
    {.name = "PDCLTNODELAY", .kind = K::custom, .field = F(pdcltnodelay), .def = 'Y', .routine = rd_one_yn},
    {.name = "PDCLTLINGER", .kind = K::number, .field = F(pdcltlinger), .low = 0, .high = 65535, .def = 30},
    {.name = "DCSERVICE", .kind = K::text, .field = F(dcservice), .high = 31},
    {.name = "PDSRVTYPE", .kind = K::keyword, .field = F(pdsrvtype), .def = 0, .words = kSrvType, .word_count = clt_count(kSrvType)},
    {.name = "PDSERVICEPORT", .kind = K::custom, .routine = rd_serviceport},
    {.name = "PDCLTOPTIONSTR", .kind = K::custom, .routine = rd_optionstr},
    {.name = "PDCLTGRP", .kind = K::custom, .routine = rd_cltgrp},
    {.name = "PDCLTSNDBUFSIZE", .kind = K::lenient, .field = F(pdcltsndbufsize), .low = 1, .high = 65535, .def = 0},
    {.name = "PDCLTRCVBUFSIZE", .kind = K::lenient, .field = F(pdcltrcvbufsize), .low = 1, .high = 65535, .def = 0},
    {.name = "PDPLUGINNSUB", .kind = K::custom, .routine = rd_plugin},
    {.name = "PDCLTRCVPORT", .kind = K::custom, .routine = rd_rcvport},
    {.name = "PDCLTRCVADDR", .kind = K::custom, .routine = rd_rcvaddr},
    {.name = "PDPLGPFSZ", .kind = K::number, .field = F(pdplgpfsz), .low = 1, .high = 1048574000, .def = 8192},
    {.name = "PDPLGPFSZEXP", .kind = K::number, .field = F(pdplgpfszexp), .low = 1, .high = 1048573000, .def = 8192},
    {.name = "PDSPACELVL", .kind = K::custom, .field = F(pdspacelvl), .low = 0, .high = 3, .def = 255, .words = kSpaceLvl,
     .word_count = clt_count(kSpaceLvl), .routine = rd_num_set},
    {.name = "PDSTJTRNOUT", .kind = K::keyword, .field = F(pdstjtrnout), .def = 0, .words = CLT_ENV_YES_NO, .word_count = clt_count(CLT_ENV_YES_NO)},
    {.name = "PDCLTRDNODE", .kind = K::custom, .routine = rd_rdnode},
    {.name = "RD_DEBUG1", .kind = K::custom, .routine = rd_debug1},
    {.name = "PDRDNETERR722", .kind = K::keyword, .field = F(pdrdneterr722), .def = 0, .words = kNetErr,
     .word_count = clt_count(kNetErr), .when = clt_env_zum4, .otherwise = 0},
    {.name = "PDPRMTRC", .kind = K::keyword, .field = F(pdprmtrc), .def = 'N', .words = kPrmTrc, .word_count = clt_count(kPrmTrc)},
    {.name = "PDPRMTRCSIZE", .kind = K::number, .field = F(pdprmtrcsize), .low = 4, .high = 32008, .def = 256,
     .when = prmtrc_on, .otherwise = 256},
    {.name = "PDTRCMODE", .kind = K::keyword, .field = F(pdtrcmode), .def = 0, .words = kTrcMode, .word_count = clt_count(kTrcMode)},
    {.name = "PDERRSKIPCODE", .kind = K::custom, .routine = rd_errskipcode},
    {.name = "PDGDATAOPT", .kind = K::keyword, .field = F(pdgdataopt), .def = 'N', .words = CLT_ENV_YES_NO, .word_count = clt_count(CLT_ENV_YES_NO)},
    {.name = "PDIPC", .kind = K::custom, .field = F(pdipc), .def = 'N', .words = kIpc, .word_count = clt_count(kIpc),
     .routine = rd_ipc},
    {.name = "PDSENDMEMSIZE", .kind = K::custom, .field = F(pdsendmemsize), .low = 4, .high = 2097152, .def = 16,
     .when = ipc_on, .otherwise = 0, .routine = rd_memsize},
    {.name = "PDRECVMEMSIZE", .kind = K::custom, .field = F(pdrecvmemsize), .low = 4, .high = 2097152, .def = 32,
     .when = ipc_on, .otherwise = 0, .routine = rd_memsize},
    {.name = "PDCMMTBFDDL", .kind = K::keyword, .field = F(pdcmmtbfddl), .def = 0, .words = CLT_ENV_YES_NO, .word_count = clt_count(CLT_ENV_YES_NO)},
    {.name = "PDDBACCS", .kind = K::number, .field = F(pddbaccs), .low = 0, .high = 10, .def = -1},
    {.name = "PDSQLTRCOPENMODE", .kind = K::keyword, .field = F(pdsqltrcopenmode), .def = 0, .words = kTrcOpen,
     .word_count = clt_count(kTrcOpen), .display = F(sqltrcopenmode_disp)},
    {.name = "PDAUTOCONNECT", .kind = K::keyword, .field = F(pdautoconnect), .def = 1, .words = kAutoConnect,
     .word_count = clt_count(kAutoConnect), .display = F(autoconnect_disp)},
    {.name = "PDPRPCRCLS", .kind = K::keyword, .field = F(pdprpcrcls), .def = 0, .words = CLT_ENV_YES_NO, .word_count = clt_count(CLT_ENV_YES_NO)},
    {.name = "PDTCPCONOPT", .kind = K::keyword, .field = F(pdtcpconopt), .def = 0, .words = kTcpConOpt,
     .word_count = clt_count(kTcpConOpt)},
    {.name = "PDCWAITTIMEWRNPNT", .kind = K::custom, .routine = rd_wrnpnt},
    {.name = "PDHUBMODE", .kind = K::keyword, .field = F(pdhubmode), .def = 'N', .words = CLT_ENV_YES_NO, .word_count = clt_count(CLT_ENV_YES_NO)},
    {.name = "PDCNCTRTYCOUNT", .kind = K::number, .field = F(pdcnctrtycount), .low = 0, .high = 300, .def = 3},
    {.name = "PDCNCTRTYWAITTIME", .kind = K::number, .field = F(pdcnctrtywaittime), .low = 0, .high = 60, .def = 2,
     .when = retry_on, .otherwise = 0},
};

#undef F

}  // namespace

// Copies the name's bytes up to CLT_APNAME_MAX and writes no terminator, so any later bytes of
// uap_name stay as they were.
void clt_set_uap_name_to(const clt_env& env, char* uap_name) {
  std::memcpy(uap_name, env.pdcltapname, strnlen(env.pdcltapname, CLT_APNAME_MAX));
}

// A failure in either table or in the second reader returns -1 at once, before the application
// name is copied out.
int32_t clt_read_env_conn(const clt_env_conn& conn) {
  read_pddir(conn);
  if (clt_env_read_rules(conn, kGroup1, std::size(kGroup1), kCltenvModule) != 0) return -1;
  if (clt_env_read_rules(conn, kGroup2, std::size(kGroup2), kCltenvModule) != 0) return -1;
  if (clt_read_env2_conn(conn) != 0) return -1;
  if (conn.uap_name != nullptr) clt_set_uap_name_to(*conn.env, conn.uap_name);
  return 0;
}

// own_ini_file is set before the read. The port and host overrides apply even when the read
// failed, and the read's result is returned afterwards. Only nameport_cur takes the data source's
// port; pdnameport and the display copy keep the setting.
int32_t clt_read_env_odbc_conn(const clt_env_conn& conn, uint32_t port, const char* host, const char* ini_file) {
  conn.env->own_ini_file = ini_file;
  const int32_t rc = clt_read_env_conn(conn);
  if (port != 0) conn.env->nameport_cur = static_cast<uint16_t>(port);
  // The data source's host goes into the working host list, which the
  // CONNECT processing refills from PDHOST anyway.
  if (host != nullptr && host[0] != '\0') {
    // Only the first 64 bytes are zeroed; copy_text adds the terminator after the copied host.
    static constexpr size_t kHostCleared = 64;
    char* list = clt_env_text(conn, CLT_TXT_HOST);
    std::memset(list, 0, kHostCleared);
    // The host is cut to one less than the host area's size, leaving room for the terminator.
    const size_t n = strnlen(host, CLT_ENV_TEXT_SIZES[CLT_TXT_HOST] - 1);
    copy_text(list, host, n);
  }
  return rc;
}

namespace {

// Each text area's size must equal the clt_uap field it corresponds to, so copies between them fit
// byte for byte.
static_assert(static_cast<int>(CLT_TXT_COUNT) == static_cast<int>(CLT_TEXT_AREAS));
static_assert(sizeof(clt_uap::user) == CLT_ENV_TEXT_SIZES[CLT_TXT_USER]);
static_assert(sizeof(clt_uap::password) == CLT_ENV_TEXT_SIZES[CLT_TXT_PASSWORD]);
static_assert(sizeof(clt_uap::host) == CLT_ENV_TEXT_SIZES[CLT_TXT_HOST]);
static_assert(sizeof(clt_uap::cltpath) == CLT_ENV_TEXT_SIZES[CLT_TXT_CLTPATH]);
static_assert(sizeof(clt_uap::reppath) == CLT_ENV_TEXT_SIZES[CLT_TXT_REPPATH]);
static_assert(sizeof(clt_uap::trcpath) == CLT_ENV_TEXT_SIZES[CLT_TXT_TRCPATH]);
static_assert(sizeof(clt_uap::wrtlnpath) == CLT_ENV_TEXT_SIZES[CLT_TXT_WRTLNPATH]);
static_assert(sizeof(clt_uap::taapinfpath) == CLT_ENV_TEXT_SIZES[CLT_TXT_TAAPINF]);
// The application name field must hold CLT_APNAME_MAX characters and at least one byte more.
static_assert(sizeof(clt_uap::apname) > CLT_APNAME_MAX);

// Settings errors go into the SQLCA of the running request.
void report_to_sqlca(const clt_env_conn& conn, int32_t sqlcode, const char* module, int32_t line,
                     const char* message) {
  // The message goes through "%s", so a % inside it is printed rather than read as a format; the
  // const is cast away for clt_report's parameter.
  clt_report(const_cast<rdb_sql_area*>(conn.area), module, line, sqlcode, CLT_SQLSTATE_DEFAULT, "%s", message);
}

// Builds the view the readers use from the current main: its settings block, a pointer to each
// text area, its request area and kind, the application name destination and the SQLCA report
// hook.
clt_env_conn conn_of(clt_main* main) {
  clt_env_conn conn{};
  conn.env = clt_main_env(main);
  for (int i = 0; i < CLT_TXT_COUNT; ++i) conn.texts[i] = clt_text(main, static_cast<clt_text_area>(i));
  conn.area = main->area;
  conn.kind = static_cast<int16_t>(main->kind);
  conn.uap_name = clt_main_uap(main)->apname;
  conn.report = report_to_sqlca;
  return conn;
}

// The frame's view of the settings it consults. It reads 0 as "not
// given", so a size that was given as 0 (trace on, no size limit) reads as
// 1 there, and a trace-control size of -1 (none) as 0.
int32_t given_size(int32_t stored, bool given) {
  if (!given) return 0;
  return stored == 0 ? 1 : stored;
}

}  // namespace

// Returns each setting as an int32_t. Char flags come back as unsigned char values, and aryerrpos
// is read with a relaxed atomic load. autoconnect maps to 'Y' or 'N', and taapinfmode maps '1' to
// 1. errskipcode reads entry index, or 0 outside the list; optionletter takes index as the letter
// and returns its flag, or 0 for an unlisted letter.
int32_t clt_env_setting_get(const clt_main* main, clt_setting which, int32_t index) {
  static constexpr int32_t kYes = 'Y', kNo = 'N';
  const clt_env& e = *clt_main_env(const_cast<clt_main*>(main));
  switch (which) {
    case clt_setting::aryerrpos: return static_cast<unsigned char>(__atomic_load_n(&e.pdaryerrpos, __ATOMIC_RELAXED));
    case clt_setting::trcmdl: return e.pdtrcmdl;
    case clt_setting::ipc: return static_cast<unsigned char>(e.pdipc);
    case clt_setting::sqltextsize: return e.pdsqltextsize;
    case clt_setting::sqltextsize_given: return e.sqltextsize_default;
    case clt_setting::trcctl_level: return e.trcctl_bits;
    case clt_setting::trcctl_size: return given_size(e.trcctl_size, e.trcctl_size != -1);
    case clt_setting::trcctl_keepopen: return e.trcctl_keep_open;
    case clt_setting::sqltrace: return given_size(e.pdsqltrace, e.pdsqltrace != -1);
    case clt_setting::rctrace: return given_size(e.pdrctrace, e.pdrctrace != -1);
    case clt_setting::trcmode: return e.pdtrcmode;
    case clt_setting::taapinfmode: return e.pdtaapinfmode == '1' ? 1 : 0;
    case clt_setting::cltcnvmode: return e.pdcltcnvmode;
    case clt_setting::autoconnect: return e.pdautoconnect == 1 ? kYes : kNo;
    case clt_setting::autoreconnect: return static_cast<unsigned char>(e.pdautoreconnect);
    case clt_setting::errskipcode: return index >= 0 && index < CLT_ERRSKIP_MAX ? e.pderrskipcode[index] : 0;
    case clt_setting::optionletter:
      for (const auto& l : kLetters)
        if (l.ch == index) return static_cast<unsigned char>(e.*l.flag);
      return 0;
    case clt_setting::odbstatcache: return e.pdodbstatcache;
    case clt_setting::odbescape: return e.pdodbescape;
    case clt_setting::gdataopt: return static_cast<unsigned char>(e.pdgdataopt);
    case clt_setting::odbcwrnskip: return static_cast<unsigned char>(e.pdodbcwrnskip);
    case clt_setting::blkf: return e.pdblkf;
    case clt_setting::blkbuffsize: return e.pdblkbuffsize;
    case clt_setting::binaryblkf: return static_cast<unsigned char>(e.pdbinaryblkf);
    case clt_setting::prpcrcls: return static_cast<unsigned char>(e.pdprpcrcls);
    case clt_setting::cursorlvl: return static_cast<unsigned char>(e.pdcursorlvl);
    case clt_setting::srvtype: return e.pdsrvtype;
    case clt_setting::uapreplvl: return e.pduapreplvl;
  }
  // Reached only for a value outside the listed cases.
  return 0;
}

// Changes that the frame makes to the settings after the reading.
void clt_env_setting_put(clt_main* main, clt_setting which, int32_t value) {
  // Mirrors clt_env_setting_get. For the three trace sizes 0 stores -1, so putting 0 and reading
  // back gives 0 again; autoconnect stores 1 for 'Y' and 0 for anything else.
  clt_env& e = *clt_main_env(main);
  switch (which) {
    case clt_setting::aryerrpos: e.pdaryerrpos = static_cast<char>(value); break;
    case clt_setting::trcmdl: e.pdtrcmdl = value; break;
    case clt_setting::ipc: e.pdipc = static_cast<char>(value); break;
    case clt_setting::sqltextsize: e.pdsqltextsize = value; break;
    case clt_setting::sqltextsize_given: e.sqltextsize_default = static_cast<char>(value); break;
    case clt_setting::trcctl_level: e.trcctl_bits = value; break;
    case clt_setting::trcctl_size: e.trcctl_size = value == 0 ? -1 : value; break;
    case clt_setting::trcctl_keepopen: e.trcctl_keep_open = static_cast<int16_t>(value); break;
    case clt_setting::sqltrace: e.pdsqltrace = value == 0 ? -1 : value; break;
    case clt_setting::rctrace: e.pdrctrace = value == 0 ? -1 : value; break;
    case clt_setting::trcmode: e.pdtrcmode = static_cast<int16_t>(value); break;
    case clt_setting::taapinfmode: e.pdtaapinfmode = value == 1 ? '1' : '0'; break;
    case clt_setting::cltcnvmode: e.pdcltcnvmode = static_cast<uint8_t>(value); break;
    case clt_setting::autoconnect: e.pdautoconnect = value == 'Y' ? 1 : 0; break;
    case clt_setting::autoreconnect: e.pdautoreconnect = static_cast<char>(value); break;
    case clt_setting::odbstatcache: e.pdodbstatcache = static_cast<int16_t>(value); break;
    case clt_setting::odbescape: e.pdodbescape = static_cast<int16_t>(value); break;
    case clt_setting::gdataopt: e.pdgdataopt = static_cast<char>(value); break;
    case clt_setting::odbcwrnskip: e.pdodbcwrnskip = static_cast<char>(value); break;
    case clt_setting::blkf: e.pdblkf = static_cast<int16_t>(value); break;
    case clt_setting::blkbuffsize: e.pdblkbuffsize = value; break;
    case clt_setting::binaryblkf: e.pdbinaryblkf = static_cast<char>(value); break;
    case clt_setting::prpcrcls: e.pdprpcrcls = static_cast<char>(value); break;
    case clt_setting::cursorlvl: e.pdcursorlvl = static_cast<char>(value); break;
    case clt_setting::srvtype: e.pdsrvtype = static_cast<int16_t>(value); break;
    case clt_setting::uapreplvl: e.pduapreplvl = value; break;
    // Lists are changed item by item, which a put without index cannot do.
    case clt_setting::errskipcode:
    case clt_setting::optionletter: break;
  }
}

// Without a current main, returns -1 and reports nothing.
int32_t clt_read_env(void) {
  clt_main* main = clt_cur_main();
  if (main == nullptr) return -1;
  return clt_read_env_conn(conn_of(main));
}

// A null odbc buffer means a plain read without the data source's port, host or ini file.
int32_t clt_read_env_odbc(const rdb_odbc_buf* odbc) {
  clt_main* main = clt_cur_main();
  if (main == nullptr) return -1;
  if (odbc == nullptr) return clt_read_env_conn(conn_of(main));
  // The driver's host field need not end in NUL within its bytes.
  const std::string host(odbc->host, strnlen(odbc->host, sizeof odbc->host));
  return clt_read_env_odbc_conn(conn_of(main), odbc->nameport, host.c_str(), odbc->inifile);
}
