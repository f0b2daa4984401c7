// What the privileges' two parts share: the authorizer and the grants it
// decides by (privileges.cpp), and the checks of a statement before it runs
// (privilegechecks.cpp). Not for use beyond them.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "standin/symfoware/catalogue/upkeepparts.h"
#include "standin/symfoware/reading/parser.h"
#include "standin/symfoware/values/knowncalls.h"

namespace symfoware::privilegeparts {

inline constexpr char kCatalogueWrite[] = "JYP3512E 定義情報表は利用者の文では更新できません: ";
inline constexpr char kReservedName[] = "JYP3515E この名前はスタンドインのオブジェクトに予約されています: ";
// The stand-in's triggers, tables and functions are named so; a user's
// table or view may not be.
inline constexpr char kStandinPrefix[] = "STANDIN_";
inline constexpr char kTableObjectType[] = "TV";
inline constexpr char kRoutineObjectType[] = "PR";
inline constexpr char kSequenceObjectType[] = "SQ";
inline constexpr char kTriggerObjectType[] = "TR";
inline constexpr char kExecutePrivilege[] = "EXECUTE";
inline constexpr char kDropPrivilege[] = "DROP";
inline constexpr char kIndexPrivilege[] = "INDEX";
inline constexpr char kAlterPrivilege[] = "ALTER";
inline constexpr char kTriggerPrivilege[] = "TRIGGER";
// A schema's owner, for what no privilege grants (creating in a schema,
// dropping a view).
inline constexpr char kOwnerOnly[] = "OWNER";
inline constexpr char kAdministratorLabel[] = "管理者";
inline constexpr char kRoleGrantLabel[] = "管理者またはロールの定義者";
inline constexpr char kAnyPrivilegeLabel[] = "いずれかの権限";
inline constexpr char kWritePrivilegeLabel[] = "INSERT、UPDATE、DELETE、ALTER又はDROPのいずれかの権限";

// The functions the stand-in registers for its own triggers, each callable
// only from the triggers of one kind (by their names' prefix): the length
// checks' and the foreign keys' actions.
struct TOwnFunction {
  const char* name;
  const char* callerPrefix;
};
inline constexpr TOwnFunction kOwnFunctions[] = {
    {"STANDIN_LENGTHS", "STANDIN_LENGTH_"},
    {"STANDIN_FITS", "STANDIN_LENGTH_"},
    {"STANDIN_FIT", "STANDIN_LENGTH_"},
    {"STANDIN_REFIT", "STANDIN_LENGTH_"},
    {"STANDIN_REFERENCE_ACTION", "STANDIN_RULE."},
};

// The kinds a DDL statement or a privilege statement names, with the
// object type their privileges are kept under.
struct TDdlKind {
  const char* word;
  const char* objectType;
};
inline constexpr TDdlKind kDdlKinds[] = {{"TABLE", kTableObjectType},      {"VIEW", kTableObjectType},
                                         {"PROCEDURE", kRoutineObjectType}, {"FUNCTION", kRoutineObjectType},
                                         {"TRIGGER", kTriggerObjectType},   {"SEQUENCE", kSequenceObjectType}};

using TNamed = std::optional<std::pair<std::string, std::string>>;

bool HasPrefix(const char* text, const char* prefix);
std::string ShownObject(const std::string& schema, const std::string& name);
// The refusal of a statement that needs the privilege on the object.
std::string NoPrivilegeText(const std::string& object, const std::string& privilege, bool grantable = false);
// The names of a dotted name from the reader, unquoted or folded; an
// unquoted name ends where a parenthesis glued to it begins.
std::vector<std::string> DottedNameOf(upkeep::TokenReader& r);
// The sequences a statement takes values of: NEXTVAL('<schema>', '<name>')
// as the rewrite wrote each.
std::vector<std::pair<std::string, std::string>> NextValues(const std::vector<Token>& tokens);
// The kind of object the reader's next word names, taken; nothing for another word.
const TDdlKind* TakeDdlKind(upkeep::TokenReader& r);
// The table a trigger fires on: its schema is the trigger's when not
// given; with neither named it is the user's own.
TNamed TriggeredTable(const std::string& sql, const std::string& user);

}  // namespace symfoware::privilegeparts
