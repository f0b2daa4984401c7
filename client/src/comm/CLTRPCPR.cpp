/*
 * Builds the request packets the client sends for connection-level work: CONNECT, control
 * requests, SET SESSION AUTHORIZATION, SET OPTION, server information, error log, function code
 * 51, EXECUTE UTL, and JAR or library file blocks. Each public builder takes its context from a
 * replaceable locator, stops with -1 when ready rejects it, then zeroes and fills a fixed body at
 * the offsets enumerated below. Optional parts (RD-node name, extension elements, plugin block,
 * names, file data) are appended after the body before the part count and total length are set.
 * Identifiers and passwords go out blank-padded and byte-complemented. CONNECT and session
 * authorization keep the plain identifier so a later CONNECT can reuse it.
 */
#include "CLTRPCPR.h"

#include <string.h>

#include <algorithm>

#include "CLTCNTL.h"
#include "CLTCOMCTX.h"
#include "CLTMEM.h"
#include "CLTSQLDA.h"
#include "CLTTRCEL.h"
#include "zk_codes.h"
#include "zk_seam.h"
#include "CLTUTL.h"
#include "zk_packet.h"

using namespace clt_pkt;

namespace {

// Module name handed to clt_report and the allocator so messages and memory records point back to
// these builders.
constexpr const char* kCltrpcprModule = "CLTRPCPR";
// SQLSTATE for a wrong number of EXECUTE UTL variables; kStateVarType and kStateVarInto are chosen
// by clt_req_var_error's into flag.
constexpr const char* kStateVarCount = "07008";
constexpr const char* kStateVarType = "07001";
constexpr const char* kStateVarInto = "07002";

// XOR mask. Applying it twice restores the original bytes, which is how the plain identifier is
// recovered from an encoded field.
constexpr uint8_t kComplement = 0xFF;
// Server level from which trio is written into control, session-authorization, EXECUTE UTL and
// first JAR blocks.
constexpr uint32_t kTrioLevel = 21;
// Valid option numbers are 1 to 53; SET OPTION rejects others, while CONNECT sends 0 for them and
// also for 50 and 51.
constexpr int32_t kOptionMin = 1;
constexpr int32_t kOptionMax = 53;
// Options 9 and 46 carry a name value in addition to the number.
constexpr uint32_t kOptionValue9 = 9;
constexpr uint32_t kOptionValue46 = 46;
constexpr uint32_t kOption50 = 50;
constexpr uint32_t kOption51 = 51;
// Function codes 32 and 33 may carry the RD-node part; 14, 22 and 30 are treated as disconnects
// and get no audit elements.
constexpr int32_t kFuncRnDs = 32;
constexpr int32_t kFuncRnSc = 33;
constexpr int32_t kFuncDisc = 14;
constexpr int32_t kFuncDist = 22;
constexpr int32_t kFuncDisr = 30;
// rdnodeflag value that asks for the RD-node part.
constexpr char kRdnodeMark = 'S';
// Example for uap_report_bits: pduapreplvl 0x04 and trcctl_bits 0x01 give 0x05; with taapinf_on
// '1' and bit 0x04 set it becomes 0x05 | 0x2C = 0x2D, without that bit 0x05 | 0x0C = 0x0D.
constexpr uint8_t kApbReport = 12;
constexpr uint8_t kApinfBits = 0x0C;
constexpr uint8_t kApinfBitsWide = 0x2C;
constexpr uint8_t kReportBitP = 0x04;
constexpr uint8_t kLowByte = 0xFF;

// Body offsets of CONNECT.
enum : uint32_t {
  // Positions are counted from the start of the packet buffer; connect_body zeroes everything from
  // the header end to CLT_REQ_CONNECT_SIZE first, so fields it skips stay zero.
  kCnPrefix = 52, kCnCode = 56, kCnAfterPwd = 60, kCnAuthid = 90, kCnPasswd = 120, kCnErckskip = 150,
  kCnTerm = 151, kCnSwaittime = 152, kCnApname = 156, kCn186 = 186, kCnLocklimit = 188, kCnOption = 192,
  kCnSqllvl = 196, kCnSqadebug = 200, kCnOptValue = 204, kCnIsllvl = 234, kCnStmtValue = 236, kCnDblog = 240,
  kCnDflnval = 241, kCnRdcltcode = 244, kCn246 = 246, kCnExwarn = 247, kCnAddOptlvl = 248, kCnAggr = 252,
  kCnDlkprio = 256, kCn260 = 260, kCnSqloptlvl = 264, kCnEmprate = 268, kCnVwoptmode = 272, kCnLockskip = 276,
  kCnObjcache = 277, kCnPlgixmk = 278, kCnSpacelvl = 279, kCnCwaittime = 280, kCnPlugin = 284,
  kCnPlgpfsz = 288, kCnPlgpfszexp = 292, kCnStjtrnout = 296, kCnUapBits = 297, kCnSqltrace = 298,
  kCnCmmtbfddl = 299, kCnHashtbl = 300, kCnDbaccs = 304, kCnPrpcrcls = 306, kCnHubmode = 307,
  kCnWrnpntShort = 308, kCnUapenvfile = 310, kCnWrtln = 319, kCnWrtlncomsz = 320, kCnChkaryins = 324,
  kCnDborguap = 325, kCnBesconhti = 326, kCnBlkbuff = 328, kCnBinaryblkf = 332, kCnForupd = 333,
  kCnCnstrnt = 334, kCnBesconhold = 335, kCnWrnpntSec = 336, kCnWrnpntUsec = 340, kCnOltp = 344,
  kCnExcludesv = 345, kCnReason = 346, kCnExerlogsz = 348, kCn352 = 352, kCnExerloguse = 353,
  kCnDbbuflru = 354, kCnDdldeaprp = 355, kCnSqltextsize = 356, kCnHjhashing = 360, kCnGettid = 361,
  kCnDelrsvwd = 362, kCnRowid = 371, kCnSubstrlen = 372, kCnBlkfupd = 374, kCnAryerrpos = 375,
  kCnCalcmdwait = 376, kCnStdSqlstate = 380,
};
// Fixed values the CONNECT body carries at kCn186, kCn260 and kCn352.
constexpr uint16_t kCn186Value = 2;
constexpr uint32_t kCn260Value = 51;
constexpr uint8_t kCn352Value = 8;
// A file-name field of 9 bytes holds at most 8 characters followed by zero.
constexpr size_t kShortFileField = 9;

// Body offsets of the control requests.
enum : uint32_t { kCtPrefix = 52, kCtCode = 56, kCtTerm = 90, kCtZero = 92, kCtTrio = 96, kCtEnd = 108 };
// SET SESSION AUTHORIZATION.
enum : uint32_t {
  // The identifier and password each follow a 16-bit length word set to CLT_AUTH_FIELD_SIZE.
  kSaPrefix = 52, kSaCode = 56, kSaIdLen = 60, kSaId = 62, kSaPwLen = 92, kSaPw = 94, kSaTrio = 124, kSaEnd = 136
};
// SET OPTION.
enum : uint32_t { kSoCode = 52, kSoNumber = 56, kSoValue = 60, kSo50 = 90, kSoEnd = 92 };
// Server information.
enum : uint32_t { kSiCode = 52, kSiItem = 56, kSiEnd = 68 };
// Error log.
enum : uint32_t { kElPrefix = 52, kElCode = 56, kElEnd = 60 };
// EXECUTE UTL.
enum : uint32_t { kEuPrefix = 52, kEuCode = 56, kEuWord = 60, kEuTrio = 64, kEuLen = 76, kEuText = 78, kEuEnd = 638 };
// EXECUTE UTL expects exactly three variables: statement and file name as variable-length strings,
// result as an integer of at most 4 bytes.
constexpr uint32_t kEuWordValue = 24;
constexpr int16_t kEuVars = 3;
constexpr uint8_t kCodeVarchar = 0xC0;
constexpr uint8_t kCodeInteger = 0xF0;
constexpr int16_t kResultMax = 4;
// JAR and library files.
enum : uint32_t {
  // Offsets count from the packet start, since a JAR block has its own header rather than the
  // request header; kJrTotal receives the whole block length.
  kJrTotal = 0, kJrKind = 4, kJrDataLen = 8, kJrDataOff = 12, kJrPrefix = 16, kJrCode = 20, kJrWord = 24,
  kJrFileLen = 28, kJrTrio = 32, kJrNameLen = 44, kJrName = 46,
};
// Only these function codes place file data and the total file length in the block.
constexpr uint32_t kJrWordValue = 28;
constexpr int32_t kFuncJari = 41;
constexpr int32_t kFuncJarr = 42;
constexpr int32_t kFuncClin = 52;
constexpr int32_t kFuncClrp = 53;
// Function code 51.
enum : uint32_t { kCcPrefix = 52, kCcCode = 56, kCcSection = 60, kCcStmtid = 64, kCcName1 = 68, kCcName2 = 72,
                  // The two names are appended from kCcNames on; kCcName1 and kCcName2 receive
                  // their offsets, or stay zero for a blank name.
                  kCcNames = 76 };

// The running call's control block offers its request area, settings,
// application name, PDUSER and audit slots; the request buffer, the
// connection's request state and the saved identity come with the
// executors that set them up.
clt_req_ctx from_context() {
  // Fields not filled below (packet, connection state, identity) stay null here.
  clt_req_ctx c{};
  clt_global_data* ctx = clt_cur();
  // Without a current block or main area the empty context is returned as is, leaving every
  // pointer null for ready to judge.
  if (ctx == nullptr || ctx->main == nullptr) return c;
  clt_main* main = ctx->main;
  c.main = main;
  c.area = main->area;
  c.env = clt_main_env(main);
  c.reply = clt_main_reply(main);
  c.apname = clt_main_uap(main)->apname;
  c.pduser = clt_text(main, CLT_TEXT_USER);
  c.pdpassword = clt_text(main, CLT_TEXT_PASSWORD);
  c.audit = ctx->audit;
  c.audit_long = &ctx->audit_long;
  return c;
}
// Default locator; clt_req_set_locator swaps it and a null argument puts it back.
clt_req_locator g_locator = from_context;

// The RD-node name part at the next even offset: its end, or -1 after
// reporting a name of blanks.
int32_t rdnode_part(packet& w, const clt_req_ctx& c, uint32_t len, uint16_t* parts) {
  // trimmed counts the name without trailing blanks, so a name of blanks gives 0 and is reported,
  // the report's result being returned.
  const int32_t n = trimmed(c.area->rdnode, sizeof c.area->rdnode);
  if (n == 0) return clt_report(c.area, kCltrpcprModule, __LINE__, CLT_SQL_RDNODE, CLT_SQLSTATE_DEFAULT, CLT_MSG_RDNODE);
  // Example: len 383 with name NODE1 gives off 384, the length word at 384, the name at 386 to
  // 390, and a return of 391.
  const uint32_t off = round_to(len, 2);
  w.u16(off, static_cast<uint16_t>(n));
  w.bytes(off + 2, c.area->rdnode, static_cast<size_t>(n));
  // The slot records where the part starts so the receiver can find it.
  set_slot(w, CLT_REQ_SLOT_RDNODE, off);
  *parts = 2;
  return static_cast<int32_t>(off + 2 + static_cast<uint32_t>(n));
}

void copy_text(packet& w, uint32_t off, const char* text, size_t field) {
  // At most field-1 characters are copied and the whole field is zeroed first, so the last byte is
  // always zero; for field 9, ABCDEFGHIJ is sent as ABCDEFGH.
  const size_t n = strnlen(text, field - 1);
  w.zero(off, static_cast<uint32_t>(off + field));
  w.bytes(off, text, n);
}

uint8_t uap_report_bits(const clt_env& env) {
  // Option value 12 overrides all other bits.
  if (env.pdapbopt == kApbReport) return kApbReport;
  // Only the low byte of each setting is merged.
  uint8_t bits = static_cast<uint8_t>((env.pduapreplvl & kLowByte) | (env.trcctl_bits & kLowByte));
  if (env.taapinf_on == '1') bits |= (bits & kReportBitP) != 0 ? kApinfBitsWide : kApinfBits;
  return bits;
}

void save_identity(const clt_req_ctx& c, const uint8_t plain[CLT_AUTH_FIELD_SIZE],
                   const uint8_t password[CLT_AUTH_FIELD_SIZE]) {
  // Nothing is kept when the executor supplied no identity slot.
  if (c.identity == nullptr) return;
  // The identifier is stored without trailing blanks and zero-terminated, so plain_id needs room
  // for the field size plus one; the password is kept still encoded.
  const int32_t n = trimmed(reinterpret_cast<const char*>(plain), CLT_AUTH_FIELD_SIZE);
  memcpy(c.identity->plain_id, plain, static_cast<size_t>(n));
  c.identity->plain_id[n] = '\0';
  memcpy(c.identity->password, password, CLT_AUTH_FIELD_SIZE);
}

void complement(uint8_t* field, size_t n) {
  // Encodes and decodes alike, since x ^ 0xFF ^ 0xFF == x.
  for (size_t i = 0; i < n; ++i) field[i] ^= kComplement;
}

// Identifier and password of a CONNECT by the identity rule.
void connect_identity(const clt_req_ctx& c, uint8_t id[CLT_AUTH_FIELD_SIZE], uint8_t pw[CLT_AUTH_FIELD_SIZE]) {
  // A saved identifier is reused for kinds 3 and 4, and for kind 1 unless session authorization is
  // marked 'N'.
  const int16_t kind = c.conn->connect_kind;
  const bool saved = c.identity != nullptr && c.identity->plain_id[0] != '\0';
  if (saved && (kind == 3 || kind == 4 || (kind == 1 && c.conn->sess_auth != 'N'))) {
    // The saved plain identifier is blank-padded and re-encoded, while the saved password is
    // already encoded and is copied unchanged.
    memset(id, ' ', CLT_AUTH_FIELD_SIZE);
    memcpy(id, c.identity->plain_id, strnlen(c.identity->plain_id, CLT_AUTH_FIELD_SIZE));
    complement(id, CLT_AUTH_FIELD_SIZE);
    memcpy(pw, c.identity->password, CLT_AUTH_FIELD_SIZE);
    return;
  }
  // Kind 1 never takes the area's authorization id; other kinds use it when it is not blank,
  // otherwise PDUSER and PDPASSWORD, with a missing value treated as empty.
  const int32_t area_id = trimmed(c.area->authid, sizeof c.area->authid);
  if (kind != 1 && area_id > 0) {
    clt_req_encode_auth(id, c.area->authid, area_id, false);
    clt_req_encode_auth(pw, c.area->passwd, trimmed(c.area->passwd, sizeof c.area->passwd), false);
  } else {
    const char* user = c.pduser != nullptr ? c.pduser : "";
    const char* password = c.pdpassword != nullptr ? c.pdpassword : "";
    clt_req_encode_auth(id, user, static_cast<int32_t>(strlen(user)), false);
    clt_req_encode_auth(pw, password, static_cast<int32_t>(strlen(password)), false);
  }
  // The chosen identifier is decoded again and saved so a later CONNECT of kind 1, 3 or 4 can
  // reuse it.
  uint8_t plain[CLT_AUTH_FIELD_SIZE];
  memcpy(plain, id, sizeof plain);
  complement(plain, sizeof plain);
  save_identity(c, plain, pw);
}

void connect_body(packet& w, const clt_req_ctx& c) {
  const clt_env& e = *c.env;
  const rdb_sql_area* a = c.area;
  w.zero(CLT_REQ_HEADER_SIZE, CLT_REQ_CONNECT_SIZE);
  w.bytes(kCnPrefix, a->prefix, sizeof a->prefix);
  const int16_t kind = c.conn->connect_kind;
  // Kinds 1, 3 and 4 always send CNCT; other kinds send the area's request code.
  w.bytes(kCnCode, (kind == 1 || kind == 3 || kind == 4) ? "CNCT" : a->reqcode, sizeof a->reqcode);
  w.bytes(kCnAfterPwd, a->cnctbody, sizeof a->cnctbody);
  uint8_t id[CLT_AUTH_FIELD_SIZE], pw[CLT_AUTH_FIELD_SIZE];
  connect_identity(c, id, pw);
  w.bytes(kCnAuthid, id, sizeof id);
  w.bytes(kCnPasswd, pw, sizeof pw);
  w.byte(kCnErckskip, e.pderckskip == 'Y' ? 'Y' : 'N');
  w.byte(kCnTerm, term_byte(a));
  w.i32(kCnSwaittime, e.pdswaittime);
  char apname[CLT_AUTH_FIELD_SIZE];
  memset(apname, ' ', sizeof apname);
  if (c.apname != nullptr) memcpy(apname, c.apname, strnlen(c.apname, sizeof apname));
  w.bytes(kCnApname, apname, sizeof apname);
  w.u16(kCn186, kCn186Value);
  w.i32(kCnLocklimit, e.pdlocklimit);
  // Only a *RBU prefix carries an option; option_set is marked even when an invalid number is sent
  // as 0.
  if (memcmp(a->prefix, "*RBU", sizeof a->prefix) == 0) {
    const uint32_t opt = a->optvalue;
    const bool valid = opt >= kOptionMin && opt <= kOptionMax && opt != kOption50 && opt != kOption51;
    w.u32(kCnOption, valid ? opt : 0);
    if (opt == kOptionValue9 || opt == kOptionValue46) w.bytes(kCnOptValue, a->optname, sizeof a->optname);
    c.conn->option_set = 'Y';
  }
  w.i32(kCnSqllvl, e.pdsqllvl);
  w.i32(kCnSqadebug, e.pdsqadebug);
  w.i16(kCnIsllvl, e.pdisllvl);
  w.u32(kCnStmtValue, a->stmtvalue);
  w.byte(kCnDblog, static_cast<uint8_t>(e.pddblog));
  w.byte(kCnDflnval, static_cast<uint8_t>(e.pddflnval));
  w.bytes(kCnRdcltcode, e.rdcltcode, sizeof e.rdcltcode);
  w.byte(kCn246, 'N');
  w.byte(kCnExwarn, static_cast<uint8_t>(e.pdexwarn));
  w.i32(kCnAddOptlvl, e.pdadditionaloptlvl);
  w.i32(kCnAggr, e.pdaggr);
  w.i32(kCnDlkprio, e.pddlkprio);
  w.u32(kCn260, kCn260Value);
  w.i32(kCnSqloptlvl, e.pdsqloptlvl);
  w.i32(kCnEmprate, e.pdcltemprate);
  w.i32(kCnVwoptmode, e.pdvwoptmode);
  w.byte(kCnLockskip, static_cast<uint8_t>(e.pdlockskip));
  w.byte(kCnObjcache, static_cast<uint8_t>(e.pddsqlobjcache));
  w.byte(kCnPlgixmk, static_cast<uint8_t>(e.pdplgixmk));
  w.byte(kCnSpacelvl, e.pdspacelvl);
  // A wait time that was not given is sent as -1 instead of the stored value; kCnCalcmdwait below
  // follows the same rule.
  w.i32(kCnCwaittime, (e.not_given & CLT_NOTGIVEN_CWAITTIME) != 0 ? -1 : e.pdcwaittime);
  w.i32(kCnPlgpfsz, e.pdplgpfsz);
  w.i32(kCnPlgpfszexp, e.pdplgpfszexp);
  w.byte(kCnStjtrnout, static_cast<uint8_t>(e.pdstjtrnout));
  w.byte(kCnUapBits, uap_report_bits(e));
  w.byte(kCnSqltrace, e.sqltrace_flag == 'Y' ? 'Y' : 'N');
  w.byte(kCnCmmtbfddl, static_cast<uint8_t>(e.pdcmmtbfddl));
  w.i32(kCnHashtbl, e.pdhashtblsize);
  w.i16(kCnDbaccs, e.pddbaccs);
  w.byte(kCnPrpcrcls, static_cast<uint8_t>(e.pdprpcrcls));
  w.byte(kCnHubmode, static_cast<uint8_t>(e.pdhubmode));
  w.i16(kCnWrnpntShort, e.wrnpnt_short);
  copy_text(w, kCnUapenvfile, e.pduapenvfile, kShortFileField);
  // With wrtln off both fields stay zero from the initial clearing.
  if (e.wrtln_on == 'Y') {
    w.byte(kCnWrtln, 'Y');
    w.i32(kCnWrtlncomsz, e.pdwrtlncomsz);
  }
  w.byte(kCnChkaryins, static_cast<uint8_t>(e.pdchkaryinsert));
  w.byte(kCnDborguap, static_cast<uint8_t>(e.pddborguap));
  w.i16(kCnBesconhti, e.pdbesconhti);
  w.i32(kCnBlkbuff, e.pdblkbuffsize);
  w.byte(kCnBinaryblkf, static_cast<uint8_t>(e.pdbinaryblkf));
  w.byte(kCnForupd, static_cast<uint8_t>(e.pdforupdateexlock));
  w.byte(kCnCnstrnt, static_cast<uint8_t>(e.pdcnstrntname));
  w.byte(kCnBesconhold, static_cast<uint8_t>(e.pdbesconhold));
  w.i32(kCnWrnpntSec, e.wrnpnt_sec);
  w.i32(kCnWrnpntUsec, e.wrnpnt_usec);
  w.byte(kCnOltp, static_cast<uint8_t>(e.pdoltphpldcr));
  w.byte(kCnExcludesv, static_cast<uint8_t>(e.pdexcludesv));
  // The connection supplies the reason word; everything else in the body comes from the area or
  // the environment.
  w.u16(kCnReason, c.conn->connect_reason);
  w.i32(kCnExerlogsz, e.pduapexerlogprmsz);
  w.byte(kCn352, kCn352Value);
  w.byte(kCnExerloguse, static_cast<uint8_t>(e.pduapexerloguse));
  w.byte(kCnDbbuflru, static_cast<uint8_t>(e.pddbbuflru));
  w.byte(kCnDdldeaprp, static_cast<uint8_t>(e.pdddldeaprp));
  w.i32(kCnSqltextsize, e.pdsqltextsize);
  w.byte(kCnHjhashing, static_cast<uint8_t>(e.pdhjhashingmode));
  w.byte(kCnGettid, static_cast<uint8_t>(e.pdgettid));
  copy_text(w, kCnDelrsvwd, e.pddelrsvwdfile, kShortFileField);
  w.byte(kCnRowid, static_cast<uint8_t>(e.pdrowiddatatype));
  w.i16(kCnSubstrlen, e.pdsubstrlen);
  w.byte(kCnBlkfupd, static_cast<uint8_t>(e.pdblkfupd));
  w.byte(kCnAryerrpos, static_cast<uint8_t>(e.pdaryerrpos));
  w.i32(kCnCalcmdwait, (e.not_given & CLT_NOTGIVEN_CALCMDWAITTIME) != 0 ? -1 : e.pdcalcmdwaittime);
  w.byte(kCnStdSqlstate, static_cast<uint8_t>(e.pdstandardsqlstate));
}

}  // namespace

// Every builder below gets its context here, so a replaced locator changes where all of them read
// from.
clt_req_ctx clt_req_cur(void) { return g_locator(); }

clt_req_locator clt_req_set_locator(clt_req_locator locator) {
  // Returns the previous locator so a caller can restore it afterwards.
  clt_req_locator old = g_locator;
  g_locator = locator != nullptr ? locator : from_context;
  return old;
}

int32_t clt_req_var_error(const clt_req_ctx& c, const char* module, int32_t line, const SQLDA* sqlda, int32_t number,
                          bool into, int32_t kind) {
  // Reports with the into or using SQLSTATE and text, then logs the variable; number is 1-based,
  // so sqlvar[number - 1] is the variable named, and sqlda must be non-null.
  clt_report(c.area, module, line, CLT_SQL_VARIABLE_TYPE, into ? kStateVarInto : kStateVarType, CLT_MSG_VARIABLE_TYPE,
             static_cast<int>(number), into ? "(into)" : "(using)");
  clt_errlog_sqlvar(kind, number, &sqlda->sqlvar[number - 1]);
  return -1;
}

void clt_req_encode_auth(uint8_t field[CLT_AUTH_FIELD_SIZE], const char* value, int32_t length, bool session_auth) {
  // The field starts as blanks so short values end up blank-padded.
  memset(field, ' ', CLT_AUTH_FIELD_SIZE);
  // A quoted value is copied without its quotes and without case change; outside session
  // authorization it needs both quotes, e.g. "ab" of length 4 copies ab.
  if (length >= 2 && value[0] == '"' && (session_auth || value[length - 1] == '"')) {
    memcpy(field, value + 1, static_cast<size_t>(std::min(length - 2, CLT_AUTH_FIELD_SIZE)));
  } else {
    // Unquoted values are truncated to the field size and ASCII lowercase is uppercased, e.g.
    // scott becomes SCOTT followed by blanks.
    const int32_t n = std::min(length, CLT_AUTH_FIELD_SIZE);
    for (int32_t i = 0; i < n; ++i) {
      const char ch = value[i];
      field[i] = static_cast<uint8_t>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
    }
  }
  // Every byte of the padded field is complemented, blanks included.
  complement(field, CLT_AUTH_FIELD_SIZE);
}

int32_t clt_req_connect(void) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  packet w(c.packet, c.main->byteorder);
  // Starts at one part for the body; the RD-node and DCSERVICE parts each add one.
  uint16_t parts = 1;
  header_whole(w, parts);
  connect_body(w, c);
  uint32_t len = CLT_REQ_CONNECT_SIZE;
  // The RD-node name goes only with function code RNCN and flag 'S'; a blank name aborts the
  // request with -1.
  if (c.main->funccode == CLT_FC_RNCN && c.area->rdnodeflag == kRdnodeMark) {
    const int32_t end = rdnode_part(w, c, len, &parts);
    if (end < 0) return -1;
    len = static_cast<uint32_t>(end);
  }
  // DCSERVICE goes along unless the connection attribute word is 1 or 3.
  const size_t dc_len = strnlen(c.env->dcservice, sizeof c.env->dcservice);
  if (c.conn->conn_attr != 1 && c.conn->conn_attr != 3 && dc_len > 0) {
    ++parts;
    // The extension starts on an even offset and its start is recorded in the slot.
    const uint32_t off = round_to(len, 2);
    set_slot(w, CLT_REQ_SLOT_EXT, off);
    len = ext_element(w, off, CLT_EXT_DCSERVICE, static_cast<int16_t>(dc_len), c.env->dcservice);
  }
  const clt_plugin_env& plugin = c.env->plugin_env;
  if (plugin.length != 0) {
    // The block's length counts its own length word.
    const uint16_t size = std::min<uint16_t>(plugin.length, sizeof plugin);
    // The block starts on a 4-byte boundary and kCnPlugin holds its offset counted from the header
    // end; with a 2-byte length word, a length of 10 copies 8 item bytes.
    const uint32_t off = round_to(len, 4);
    w.u32(kCnPlugin, off - CLT_REQ_HEADER_SIZE);
    w.u16(off, plugin.length);
    w.bytes(off + sizeof plugin.length, plugin.items, size - sizeof plugin.length);
    len = off + size;
  }
  // Part count and total length are written last, once every appended part has moved len.
  set_parts(w, parts);
  set_total(w, len);
  return 0;
}

int32_t clt_req_control(void) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  packet w(c.packet, c.main->byteorder);
  uint16_t parts = 1;
  header_from_12(w, parts);
  w.zero(CLT_REQ_HEADER_SIZE, kCtEnd);
  w.bytes(kCtPrefix, c.area->prefix, sizeof c.area->prefix);
  w.bytes(kCtCode, c.area->reqcode, sizeof c.area->reqcode);
  w.byte(kCtTerm, term_byte(c.area));
  w.u32(kCtZero, 0);
  // Older servers get no trio, and its bytes stay zero.
  if (clt_srv_level_at_least(static_cast<uint32_t>(c.main->srv_level), kTrioLevel)) trio(w, kCtTrio, c);
  uint32_t len = kCtEnd;
  const int32_t func = c.main->funccode;
  // Only function codes 32 and 33 with flag 'S' add the RD-node part.
  if ((func == kFuncRnDs || func == kFuncRnSc) && c.area->rdnodeflag == kRdnodeMark) {
    const int32_t end = rdnode_part(w, c, len, &parts);
    if (end < 0) return -1;
    len = static_cast<uint32_t>(end);
  }
  const bool disconnect = func == kFuncDisc || func == kFuncDist || func == kFuncDisr;
  // Audit elements go with every non-disconnect control request to servers at kAuditLevel or
  // above; ext_chain adds to parts as elements are chained.
  if (!disconnect && clt_srv_level_at_least(static_cast<uint32_t>(c.main->srv_level), kAuditLevel)) {
    ext_chain chain(w, &parts);
    len = audit_elements(w, c, chain, len);
  }
  set_parts(w, parts);
  set_total(w, len);
  return 0;
}

int32_t clt_req_session_auth(void) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  packet w(c.packet, c.main->byteorder);
  header_whole(w, 1);
  w.zero(CLT_REQ_HEADER_SIZE, kSaEnd);
  w.bytes(kSaPrefix, c.area->prefix, sizeof c.area->prefix);
  w.bytes(kSaCode, "SAUH", sizeof c.area->reqcode);
  uint8_t id[CLT_AUTH_FIELD_SIZE], pw[CLT_AUTH_FIELD_SIZE];
  // True lets a value with only a leading quote count as quoted.
  clt_req_encode_auth(id, c.area->authid, trimmed(c.area->authid, sizeof c.area->authid), true);
  clt_req_encode_auth(pw, c.area->passwd, trimmed(c.area->passwd, sizeof c.area->passwd), true);
  w.u16(kSaIdLen, CLT_AUTH_FIELD_SIZE);
  w.bytes(kSaId, id, sizeof id);
  w.u16(kSaPwLen, CLT_AUTH_FIELD_SIZE);
  w.bytes(kSaPw, pw, sizeof pw);
  if (clt_srv_level_at_least(static_cast<uint32_t>(c.main->srv_level), kTrioLevel)) trio(w, kSaTrio, c);
  set_total(w, kSaEnd);
  // The plain identifier is saved and sess_auth set to 'Y' when the packet is built, so the next
  // CONNECT of kind 1 reuses this identity.
  uint8_t plain[CLT_AUTH_FIELD_SIZE];
  memcpy(plain, id, sizeof plain);
  complement(plain, sizeof plain);
  save_identity(c, plain, pw);
  c.conn->sess_auth = 'Y';
  return 0;
}

int32_t clt_req_setopt(void) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  const uint32_t opt = c.area->optvalue;
  // The range is checked before anything is written to the packet; options 50 and 51 are accepted
  // here.
  if (opt < kOptionMin || opt > kOptionMax) {
    return clt_report(c.area, kCltrpcprModule, __LINE__, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_CLIENT_ERROR,
                      kCltrpcprModule, static_cast<int32_t>(__LINE__));
  }
  packet w(c.packet, c.main->byteorder);
  header_from_12(w, 1);
  w.zero(CLT_REQ_HEADER_SIZE, kSoEnd);
  w.bytes(kSoCode, c.area->reqcode, sizeof c.area->reqcode);
  w.u32(kSoNumber, opt);
  // Option 50 sends its own setopt50 value at kSo50; options 9 and 46 send the name.
  if (opt == kOptionValue9 || opt == kOptionValue46) w.bytes(kSoValue, c.area->optname, sizeof c.area->optname);
  if (opt == kOption50) w.bytes(kSo50, &c.area->setopt50, sizeof c.area->setopt50);
  set_total(w, kSoEnd);
  c.conn->option_set = 'Y';
  return 0;
}

int32_t clt_req_srvinf(void) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  packet w(c.packet, c.main->byteorder);
  header_from_12(w, 1);
  // The body is zeroed, request code and item number written, and the total fixed at kSiEnd.
  w.zero(CLT_REQ_HEADER_SIZE, kSiEnd);
  w.bytes(kSiCode, c.area->reqcode, sizeof c.area->reqcode);
  w.u32(kSiItem, c.area->srvinfitem);
  set_total(w, kSiEnd);
  return 0;
}

int32_t clt_req_errorlog(void) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  packet w(c.packet, c.main->byteorder);
  header_from_12(w, 1);
  // Only the prefix and request code are written; the total is fixed at kElEnd.
  w.bytes(kElPrefix, c.area->prefix, sizeof c.area->prefix);
  w.bytes(kElCode, c.area->reqcode, sizeof c.area->reqcode);
  set_total(w, kElEnd);
  return 0;
}

int32_t clt_req_ccmd(void) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  packet w(c.packet, c.main->byteorder);
  header_from_12(w, 1);
  // The body is zeroed first, so a blank name leaves its offset slot at 0.
  w.zero(CLT_REQ_HEADER_SIZE, kCcNames);
  w.bytes(kCcPrefix, c.area->prefix, sizeof c.area->prefix);
  w.bytes(kCcCode, "CCMD", sizeof c.area->reqcode);
  w.u16(kCcSection, c.area->section);
  w.u32(kCcStmtid, c.area->stmtid);
  uint32_t len = kCcNames;
  const char* names[2] = {c.area->name1, c.area->name2};
  const uint32_t slots[2] = {kCcName1, kCcName2};
  // Example: name1 ABC and blank name2 write 76 into kCcName1, ABC at 76 to 78, a zero at 79, and
  // a total of 80.
  for (int i = 0; i < 2; ++i) {
    const int32_t n = trimmed(names[i], sizeof c.area->name1);
    if (n == 0) continue;
    w.u32(slots[i], len);
    w.bytes(len, names[i], static_cast<size_t>(n));
    w.byte(len + static_cast<uint32_t>(n), 0);
    len += static_cast<uint32_t>(n) + 1;
  }
  set_total(w, len);
  return 0;
}

namespace {

// A variable of the EXECUTE UTL list: its type, one element, no stride,
// data present.
bool utl_var_ok(const SQLVAR& v, uint8_t code) {
  // Requires the expected type code, a single element, no stride, and data present.
  return v.sqlcod == code && v.XDIM == 1 && v.len.s.SYS == 0 && v.SQLDATA != nullptr;
}

// The 16-bit length in front of a variable-length host variable.
uint16_t var_length(const SQLVAR& v) {
  // Read in host byte order with memcpy, so the length word need not be aligned.
  uint16_t n = 0;
  memcpy(&n, v.SQLDATA, sizeof n);
  return n;
}

}  // namespace

int32_t clt_req_execute_utl(void) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  const SQLDA* da = c.area->sqliasda;
  // The count is checked first, and the variable list is logged only when one exists.
  if (da == nullptr || da->sqld != kEuVars) {
    clt_report(c.area, kCltrpcprModule, __LINE__, CLT_SQL_VARIABLE_COUNT, kStateVarCount, CLT_MSG_VARIABLE_COUNT);
    if (da != nullptr) clt_errlog_sqlda(CLT_LOG_SQLN, da);
    return -1;
  }
  const SQLVAR& stmt = da->sqlvar[0];
  const SQLVAR& file = da->sqlvar[1];
  const SQLVAR& result = da->sqlvar[2];
  // The statement's real length may not exceed its declared length, which is itself capped at
  // CLT_UTL_STMT_MAX, so the copy into utl_stmt stays in bounds.
  if (!utl_var_ok(stmt, kCodeVarchar) || stmt.len.s.sqllen > CLT_UTL_STMT_MAX || stmt.len.s.sqllen < 0 ||
      var_length(stmt) > stmt.len.s.sqllen) {
    // Error numbers 1, 2 and 3 match the positions of the statement, file and result variables.
    return clt_req_var_error(c, kCltrpcprModule, __LINE__, c.area->sqliasda, 1, false, CLT_VAR_REAL_LENGTH);
  }
  if (!utl_var_ok(file, kCodeVarchar) || file.len.s.sqllen < 0 || var_length(file) > file.len.s.sqllen) {
    return clt_req_var_error(c, kCltrpcprModule, __LINE__, c.area->sqliasda, 2, false, CLT_VAR_REAL_LENGTH);
  }
  if (!utl_var_ok(result, kCodeInteger) || result.len.s.sqllen > kResultMax) return clt_req_var_error(c, kCltrpcprModule, __LINE__, c.area->sqliasda, 3, false, CLT_VAR_REAL_LENGTH);

  const uint16_t name_len = var_length(file);
  // One extra byte for the terminating zero.
  const uint32_t name_size = static_cast<uint32_t>(name_len) + 1;
  auto* name = static_cast<char*>(cltmem_alloc(name_size, 0, kCltrpcprModule, __LINE__));
  if (name == nullptr) {
    return clt_report(c.area, kCltrpcprModule, __LINE__, CLT_SQL_NO_MEMORY, CLT_SQLSTATE_DEFAULT, CLT_MSG_NO_MEMORY,
                      CLT_MEMORY_AREA_PROCESS, name_size);
  }
  memcpy(name, static_cast<const uint8_t*>(file.SQLDATA) + sizeof(uint16_t), name_len);
  name[name_len] = '\0';
  // A name kept from an earlier EXECUTE UTL that its executor did not take.
  if (c.conn->utl_file != nullptr) cltmem_free(c.conn->utl_file, kCltrpcprModule, __LINE__);
  c.conn->utl_file = name;
  // Only the address of the result variable is kept, so the caller's SQLDA data must still be
  // valid when the reply is handled.
  c.conn->utl_result = result.SQLDATA;
  c.conn->utl_len = var_length(stmt);
  // The statement text is kept on the connection and also copied into the packet below.
  memcpy(c.conn->utl_stmt, static_cast<const uint8_t*>(stmt.SQLDATA) + sizeof(uint16_t), c.conn->utl_len);

  packet w(c.packet, c.main->byteorder);
  header_from_12(w, 1);
  w.zero(CLT_REQ_HEADER_SIZE, kEuEnd);
  w.bytes(kEuPrefix, c.area->prefix, sizeof c.area->prefix);
  w.bytes(kEuCode, c.area->reqcode, sizeof c.area->reqcode);
  w.u32(kEuWord, kEuWordValue);
  if (clt_srv_level_at_least(static_cast<uint32_t>(c.main->srv_level), kTrioLevel)) trio(w, kEuTrio, c);
  // The body is a fixed size; the statement text is written after its 16-bit length.
  w.u16(kEuLen, c.conn->utl_len);
  w.bytes(kEuText, c.conn->utl_stmt, c.conn->utl_len);
  set_total(w, kEuEnd);
  return 0;
}

int32_t clt_req_jar(int32_t kind, uint32_t data_len, const void* data) {
  const clt_req_ctx c = clt_req_cur();
  if (!ready(c, kCltrpcprModule, __LINE__)) return -1;
  packet w(c.packet, c.main->byteorder);
  const int32_t func = c.main->funccode;
  const bool carries_data = func == kFuncJari || func == kFuncJarr || func == kFuncClin || func == kFuncClrp;
  uint32_t len = CLT_JAR_HEADER_SIZE;
  // Only the first block carries the request header fields and the file name; later blocks contain
  // just the length words and data.
  if (kind == CLT_JAR_FIRST_BLOCK) {
    w.zero(CLT_JAR_HEADER_SIZE, kJrNameLen);
    w.bytes(kJrPrefix, c.area->prefix, sizeof c.area->prefix);
    w.bytes(kJrCode, c.area->reqcode, sizeof c.area->reqcode);
    w.u32(kJrWord, kJrWordValue);
    // The total file length is sent only for function codes that carry data.
    w.u32(kJrFileLen, carries_data ? c.conn->jar_total : 0);
    if (clt_srv_level_at_least(static_cast<uint32_t>(c.main->srv_level), kTrioLevel)) trio(w, kJrTrio, c);
    int32_t name_len = c.conn->jar_name != nullptr ? c.conn->jar_name_len : 0;
    const uint8_t mode = c.env->pdcltcnvmode;
    // With a conversion mode other than NOUSE or AUTO, the name is converted straight into the
    // packet at kJrName, with room for name_len times CLT_CNV_GROWTH bytes, and the converted
    // length replaces name_len.
    if (name_len > 0 && mode != CLT_CNV_NOUSE && mode != CLT_CNV_AUTO) {
      int32_t converted = 0;
      int32_t room = name_len * CLT_CNV_GROWTH;
      uint32_t replaced = 0;
      char* target = reinterpret_cast<char*>(c.packet) + kJrName;
      if (clt_cnv_through_slot(CLT_CNV_TO_SERVER, &name_len, c.conn->jar_name, &room, target, &converted, &replaced,
                               CLT_CNV_STORE) != 0) {
        return clt_report(c.area, kCltrpcprModule, __LINE__, CLT_SQL_CLIENT_ERROR, CLT_SQLSTATE_DEFAULT, CLT_MSG_CLIENT_ERROR,
                          kCltrpcprModule, static_cast<int32_t>(__LINE__));
      }
      name_len = converted;
    } else if (name_len > 0) {
      w.bytes(kJrName, c.conn->jar_name, static_cast<size_t>(name_len));
    }
    w.u16(kJrNameLen, static_cast<uint16_t>(name_len));
    // Data follows directly after the name, with no padding.
    len = kJrName + static_cast<uint32_t>(name_len);
  }
  // The first block marks itself with the header size; later blocks send 0.
  w.u32(kJrKind, kind == CLT_JAR_FIRST_BLOCK ? CLT_JAR_HEADER_SIZE : 0);
  // Data is appended only for the data-carrying function codes when both a length and a pointer
  // are given; its offset counts from the block start.
  if (carries_data && data_len > 0 && data != nullptr) {
    w.u32(kJrDataLen, data_len);
    w.u32(kJrDataOff, len);
    w.bytes(len, data, data_len);
    len += data_len;
  } else {
    w.u32(kJrDataLen, 0);
    w.u32(kJrDataOff, 0);
  }
  // The total covers the header, the name on the first block, and any data.
  w.u32(kJrTotal, len);
  return 0;
}
