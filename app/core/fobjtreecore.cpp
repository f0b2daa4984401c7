/*
 * Drives the object window's tree and list. ShownObjectKinds and FilteredSchemas feed
 * BuildTreeModel, which nests nodes either schema under kind or kind under schema. A selected node
 * becomes a list scope through ListScopeOf. SchemaCondition and FindPattern turn that scope into
 * SQL condition text. ObjectListLayout picks the columns by kind and catalogue level, and its Key
 * selects the statement in ObjectListQuery; the same key prefixes the column widths kept in the
 * registry. The list of stored schemas is read per data source under ObjectTreeKey.
 */
#include "app/core/fobjtreecore.h"

#include <algorithm>

#include "app/core/ovkinds.h"
#include "app/core/ovwhere.h"
#include "app/core/zarur.h"
#include "app/core/zarursql.h"

namespace {

// In LIKE this matches everything; ListScopeOf and SchemaCondition also use it to mean no
// particular schema.
constexpr const char* kAnyPattern = "%";

// Kinds in tree order with the setting that shows each.
struct KindSetting {
  int Kind;
  bool TovOption::*Flag;
};
// The order of this array is the order of the kind nodes in the tree.
constexpr KindSetting kKindSettings[] = {
    {okTable, &TovOption::TypeTable},     {okIndex, &TovOption::TypeIndex},     {okView, &TovOption::TypeView},
    {okProcedure, &TovOption::TypeProc},  {okFunction, &TovOption::TypeFunc},   {okTrigger, &TovOption::TypeTrigger},
    {okSequence, &TovOption::TypeSeq},
};

bool SameText(const std::string& a, const std::string& b) { return UpperCase(a) == UpperCase(b); }

// Matches with exact case, unlike SameText.
bool Contains(const std::vector<std::string>& list, const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

// The login-schema filter keeps only the schema equal to the login schema in exact case. The
// stored-schemas filter with an empty stored list keeps every schema, as does any other filter
// value.
std::vector<std::string> FilteredSchemas(const TTreeInput& input) {
  std::vector<std::string> shown;
  for (const std::string& schema : input.Schemas) {
    bool pass = true;
    if (input.SchemaFilter == kFilterLoginSchema) pass = schema == input.LoginSchema;
    if (input.SchemaFilter == kFilterStoredSchemas && !input.StoredSchemas.empty())
      pass = Contains(input.StoredSchemas, schema);
    if (pass) shown.push_back(schema);
  }
  return shown;
}

TTreeNode SchemaNode(const std::string& schema, const std::string& loginSchema) {
  return {schema, schema == loginSchema ? kImageLoginSchema : kImageSchema, false, false, {}};
}

// The node's image is the kind number itself.
TTreeNode KindNode(int kind) { return {ObjectKindName(kind), kind, false, false, {}}; }

// ---- column layouts ----

const TListColumn kName{"オブジェクト名", 200};
const TListColumn kOwner{"所有者", 100};
const TListColumn kType{"タイプ", 140};
const TListColumn kDBSpace{"ﾃﾞｰﾀﾍﾞｰｽｽﾍﾟｰｽ名", 100};
const TListColumn kCreated{"作成日時", 160};
const TListColumn kComment{"コメント", 200};
const TListColumn kUpdatable{"更新可能", 80};
const TListColumn kTableName{"テーブル名", 200};
const TListColumn kTableOwner{"テーブル所有者", 110};

// From catalogue level 10 the lists read RDBII_TABLE_EX and show the database space column.
constexpr int32_t kLevelWithDBSpace = 10;

// Fields of a row: 0 kind, 1 name, 2 onwards the columns after the caption.
constexpr int kSourceCreateTimeField = 4;

std::vector<TListColumn> Head() { return {kName, kOwner, kType}; }

// Stored per data source under this sub-key of the option key.
constexpr const char* kObjectTreeSubKey = "OBJECTTREE\\";

}  // namespace

std::string ObjectTreeKey(const std::string& dataSource) {
  return OptionKey(kObjectTreeSubKey + dataSource);
}

std::vector<std::string> ReadStoredSchemaList(const std::string& dataSource) {
  TovRegistry reg;  // the key closes with the object
  // When the key cannot be opened, the result is an empty list; otherwise the stored text is split
  // by TextToList.
  if (!reg.OpenKey(ObjectTreeKey(dataSource), false)) return {};
  return TextToList(reg.ReadStringDef("Schema", ""));
}

// Keeps the tree order of kKindSettings, taking only the kinds whose option flag is set.
std::vector<int> ShownObjectKinds(const TovOption& option) {
  std::vector<int> kinds;
  for (const KindSetting& setting : kKindSettings)
    if (option.*setting.Flag) kinds.push_back(setting.Kind);
  return kinds;
}

std::string LoginSchemaName(const std::string& userName) { return UnquoteName(userName); }

// The match ignores case, but the login spelling is the one inserted: {"A", "scott", "B"} with
// login "SCOTT" becomes {"SCOTT", "A", "B"}.
std::vector<std::string> LoginSchemaFirst(std::vector<std::string> schemas, const std::string& loginSchema,
                                          bool userFirst) {
  if (!userFirst) return schemas;
  auto found = std::find_if(schemas.begin(), schemas.end(),
                            [&](const std::string& schema) { return SameText(schema, loginSchema); });
  if (found == schemas.end()) return schemas;
  schemas.erase(found);
  schemas.insert(schemas.begin(), loginSchema);
  return schemas;
}

// Ordered by kind, each kind node holds every shown schema and the root is selected. Ordered by
// schema, only the first schema equal to the login schema in exact case is expanded and selected;
// if none is equal, no node is selected.
TTreeNode BuildTreeModel(const TTreeInput& input) {
  TTreeNode root{input.DataSource, kImageDataSource, true, false, {}};
  const std::vector<std::string> schemas = FilteredSchemas(input);
  if (input.TreeSort == kTreeByKind) {
    for (int kind : input.Kinds) {
      TTreeNode kindNode = KindNode(kind);
      for (const std::string& schema : schemas) kindNode.Children.push_back(SchemaNode(schema, input.LoginSchema));
      root.Children.push_back(kindNode);
    }
    root.Selected = true;
    return root;
  }
  bool selected = false;
  for (const std::string& schema : schemas) {
    TTreeNode schemaNode = SchemaNode(schema, input.LoginSchema);
    for (int kind : input.Kinds) schemaNode.Children.push_back(KindNode(kind));
    if (!selected && schema == input.LoginSchema) {
      schemaNode.Expanded = true;
      schemaNode.Selected = true;
      selected = true;
    }
    root.Children.push_back(schemaNode);
  }
  return root;
}

// The second member is the kind pattern and the third the schema pattern. Ordered by kind with the
// login-schema filter, a level 1 "TABLE" node and user "SCOTT" give kind "TABLE" and schema
// "SCOTT". A hidden level, or a level above 2, gives a default scope.
TListScope ListScopeOf(const TTreeSelection& node, const TListContext& context) {
  const std::string loginOrAny = context.SchemaFilter == kFilterLoginSchema ? context.UserName : kAnyPattern;
  const bool bySchema = context.TreeSort != kTreeByKind;
  switch (node.Level) {
    case 0:
      if (!context.ShowLevel0) return {};
      return {true, kAnyPattern, loginOrAny, false};
    case 1:
      if (!context.ShowLevel1) return {};
      if (bySchema) return {true, kAnyPattern, node.Text, true};
      return {true, node.Text, loginOrAny, true};
    case 2:
      if (bySchema) return {true, node.Text, node.ParentText, true};
      return {true, node.ParentText, node.Text, true};
    default:
      return {};
  }
}

// A schema pattern other than "%" is matched with LIKE. With "%", the condition lists the stored
// set with IN, each name through QuoteStr, or falls back to LIKE on the user name when the set is
// empty.
std::string SchemaCondition(const std::string& schemaPattern, const std::vector<std::string>& schemaSet,
                            const std::string& userName) {
  if (schemaPattern != kAnyPattern) return "LIKE " + QuoteStr(schemaPattern);
  if (schemaSet.empty()) return "LIKE " + QuoteStr(userName);
  std::string condition = "IN (";
  for (size_t i = 0; i < schemaSet.size(); ++i) {
    if (i > 0) condition += ',';
    condition += QuoteStr(schemaSet[i]);
  }
  return condition + ")";
}

// Finding off, skipped or with empty text gives "%". With findAuto and no '%' in the text, the
// trimmed text is wrapped in '%'. Otherwise the trimmed text is used as typed.
std::string FindPattern(const std::string& findText, bool find, bool findAuto, bool skipFind) {
  if (!find || skipFind || findText.empty()) return kAnyPattern;
  const std::string trimmed = Trim(findText);
  if (findAuto && findText.find('%') == std::string::npos) return "%" + trimmed + "%";
  return trimmed;
}

// Most recent first: an existing equal entry moves to the front rather than appearing twice, and
// the list is capped at kWhereHistoryMax.
void PushFindHistory(std::vector<std::string>& history, const std::string& text) {
  auto found = std::find(history.begin(), history.end(), text);
  if (found != history.end()) history.erase(found);
  history.insert(history.begin(), text);
  if (history.size() > static_cast<size_t>(kWhereHistoryMax)) history.resize(kWhereHistoryMax);
}

// The third member is the index of the row field that holds the create time. For TABLE at level 10
// the fields are 0 kind, 1 name, 2 schema, 3 type, 4 space, 5 created. Without tree data, or for
// other kinds, the source layout is used.
TListLayout ObjectListLayout(const std::string& kindPattern, bool treeData, int32_t catalogLevel) {
  const bool ex = catalogLevel >= kLevelWithDBSpace;
  const auto with = [](std::vector<TListColumn> tail) {
    std::vector<TListColumn> columns = Head();
    columns.insert(columns.end(), tail.begin(), tail.end());
    return columns;
  };
  if (treeData) {
    if (kindPattern == "TABLE")
      return ex ? TListLayout{"TABLE", with({kDBSpace, kCreated, kComment}), 5, kNoField}
                : TListLayout{"TABLE", with({kCreated, kComment}), 4, kNoField};
    if (kindPattern == "INDEX")
      return {"INDEX", with({kTableName, kTableOwner, kDBSpace, kCreated}), 7, kNoField};
    if (kindPattern == "VIEW")
      return ex ? TListLayout{"VIEW", with({kDBSpace, kUpdatable, kCreated, kComment}), 6, kNoField}
                : TListLayout{"VIEW", with({kUpdatable, kCreated, kComment}), 5, kNoField};
    if (kindPattern == "TRIGGER")
      return {"TRIGGER",
              with({{"イベント", 100}, {"アクション", 100}, {"テーブル名", 100}, kTableOwner, kCreated}),
              8,
              kNoField};
    // Field 4 here is the starting value read by the sequence query, shown under the first numeric
    // column.
    if (kindPattern == "SEQUENCE")
      return {"SEQUENCE",
              with({{"現在値", 70, true},
                    {"最小値", 60, true},
                    {"最大値", 60, true},
                    {"増分", 50, true},
                    {"サイクル", 100},
                    {"順序生成", 100},
                    {"キャッシュ", 100, true},
                    kCreated}),
              11,
              4};
  }
  // Procedures, functions and unlisted kinds share this layout; its create time is at field 4 of
  // the general query.
  return {kSourceLayoutKey, with({kCreated, kComment}), kSourceCreateTimeField, kNoField};
}

namespace {

// Comments are joined on the database, schema and table codes. :DB_NAME is compared with the
// trimmed database name.
constexpr const char* kTableCommentJoin =
    " LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON C.DB_CODE = A.DB_CODE AND C.SCHEMA_CODE = A.SCHEMA_CODE AND "
    "C.TABLE_CODE = A.TABLE_CODE AND C.COMMENT_TYPE = 'TV'  WHERE TRIM(A.DB_NAME) = :DB_NAME";

// The kind literal fills both field 0 and the type column at field 3.
std::string TableOrViewHead(const std::string& kind, const std::string& columns, bool ex) {
  return "SELECT '" + kind + "', TRIM(A.TABLE_NAME), TRIM(A.SCHEMA_NAME), '" + kind + "', " + columns +
         " FROM RDBII_SYSTEM." + (ex ? "RDBII_TABLE_EX" : "RDBII_TABLE") + " A" + kTableCommentJoin;
}

// Unions every kind into ALL_OBJECT and filters it by the bound :DB_CODE. The schema condition is
// applied twice, once to the trimmed name and once upper-cased to the upper-cased name. c is the
// schema condition, p the quoted name pattern and k the quoted kind pattern.
std::string GeneralQuery(const std::string& c, const std::string& p, const std::string& k) {
  const std::vector<std::string> parts = {
      "SELECT TRIM(OBJECT_TYPE), TRIM(OBJECT_NAME), TRIM(SCHEMA_NAME), TRIM(OBJECT_TYPE) OBJECT_TYPE, "
      "TRIM(CREATE_TIME), COMMENT_VALUE FROM (SELECT 'TABLE' OBJECT_TYPE, TRIM(A.TABLE_NAME) OBJECT_NAME, "
      "TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME, B.COMMENT_VALUE COMMENT_VALUE , A.DB_CODE DB_CODE FROM "
      "RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON A.TABLE_CODE = B.TABLE_CODE AND "
      "B.COMMENT_TYPE = 'TV' WHERE (A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = 'TD' OR A.TABLE_TYPE = 'TP')",
      " UNION ",
      "SELECT 'INDEX' OBJECT_TYPE, TRIM(A.INDEX_DSO_NAME) OBJECT_NAME, TRIM(B.SCHEMA_NAME) SCHEMA_NAME, "
      "A.CREATE_TIME, C.COMMENT_VALUE COMMENT_VALUE",
      ", A.DB_CODE DB_CODE",
      " FROM RDBII_SYSTEM.RDBII_INDEX A",
      " LEFT OUTER JOIN RDBII_SYSTEM.RDBII_TABLE B ON A.TABLE_CODE = B.TABLE_CODE AND A.DB_CODE = B.DB_CODE AND "
      "A.SCHEMA_CODE = B.SCHEMA_CODE",
      " LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT C ON A.DB_CODE = C.DB_CODE AND A.SCHEMA_CODE = C.SCHEMA_CODE AND "
      "A.INDEX_DSO_CODE = C.INDEX_DSO_CODE",
      " UNION ",
      "SELECT 'VIEW' OBJECT_TYPE, TRIM(A.TABLE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, A.CREATE_TIME, "
      "B.COMMENT_VALUE ",
      ", A.DB_CODE DB_CODE ",
      "FROM RDBII_SYSTEM.RDBII_TABLE A LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ON A.TABLE_CODE = B.TABLE_CODE "
      "AND B.COMMENT_TYPE = 'TV' ",
      "WHERE (A.TABLE_TYPE = 'VW')",
      " UNION ",
      "SELECT 'PROCEDURE' OBJECT_TYPE, TRIM(A.PROCEDURE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, "
      "A.CREATE_TIME, B.COMMENT_VALUE COMMENT_VALUE ",
      ", A.DB_CODE DB_CODE ",
      "FROM RDBII_SYSTEM.RDBII_PROC A ",
      "LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ",
      "ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.PROCEDURE_CODE = B.TABLE_CODE ",
      "WHERE A.PROCEDURE_TYPE = 1 AND ROUTINE_TYPE = 0 ",
      " UNION ",
      "SELECT 'FUNCTION' OBJECT_TYPE, TRIM(A.PROCEDURE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, "
      "A.CREATE_TIME, B.COMMENT_VALUE COMMENT_VALUE ",
      ", A.DB_CODE DB_CODE ",
      "FROM RDBII_SYSTEM.RDBII_PROC A ",
      "LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ",
      "ON A.DB_CODE = B.DB_CODE AND A.SCHEMA_CODE = B.SCHEMA_CODE AND A.PROCEDURE_CODE = B.TABLE_CODE ",
      "WHERE A.PROCEDURE_TYPE = 2 ",
      " UNION ",
      "SELECT 'TRIGGER' OBJECT_TYPE, TRIM(A.TRIG_NAME) OBJECT_NAME, TRIM(A.TRIG_SCHEMA_NAME) SCHEMA_NAME, "
      "A.CREATE_TIME, B.COMMENT_VALUE ",
      ", A.TRIG_DB_CODE DB_CODE ",
      "FROM RDBII_SYSTEM.RDBII_TRIGGER A ",
      "LEFT OUTER JOIN RDBII_SYSTEM.RDBII_COMMENT B ",
      "ON A.TRIG_DB_CODE = B.DB_CODE AND A.TRIG_SCHEMA_CODE = B.SCHEMA_CODE AND A.TRIG_CODE = B.TABLE_CODE ",
      " UNION ",
      "SELECT 'SEQUENCE' OBJECT_TYPE, TRIM(A.SEQUENCE_NAME) OBJECT_NAME, TRIM(A.SCHEMA_NAME) SCHEMA_NAME, "
      "A.CREATE_TIME, '' COMMENT_VALUE ",
      ", A.DB_CODE DB_CODE ",
      "FROM RDBII_SYSTEM.RDBII_SEQUENCE A",
      ") ALL_OBJECT ",
      " WHERE DB_CODE = :DB_CODE AND TRIM(SCHEMA_NAME) " + c + " AND UPPER(TRIM(SCHEMA_NAME)) " + UpperCase(c) +
          " AND TRIM(OBJECT_TYPE) LIKE " + k + " AND TRIM(OBJECT_NAME) LIKE" + p,
  };
  // The parts are joined exactly as written, so each part must carry its own spacing.
  std::string sql;
  for (const std::string& part : parts) sql += part;
  return sql;
}

}  // namespace

// The data source and the database code are bound rather than pasted into
// the text, so that no name can break the statement and an unknown code
// gives no rows instead of a malformed statement.
TListQuery ObjectListQuery(const std::string& layoutKey, int32_t catalogLevel, const std::string& dataSource,
                           const std::string& dbCode, const std::string& schemaCondition,
                           const std::string& namePattern, const std::string& kindPattern) {
  const bool ex = catalogLevel >= kLevelWithDBSpace;
  const std::string& c = schemaCondition;
  const std::string p = QuoteStr(namePattern);
  // TABLE and VIEW bind the data source to :DB_NAME; the column list adds the space name only from
  // level 10.
  if (layoutKey == "TABLE")
    return {TableOrViewHead("TABLE", ex ? "TRIM(A.DBSPACE_NAME),  A.CREATE_TIME, C.COMMENT_VALUE"
                                        : "A.CREATE_TIME, C.COMMENT_VALUE",
                            ex) +
                " AND TRIM(A.SCHEMA_NAME) " + c + " AND TRIM(A.TABLE_NAME) LIKE" + p +
                " AND (A.TABLE_TYPE = 'BS' OR A.TABLE_TYPE = 'TD' OR A.TABLE_TYPE = 'TP')",
            {dataSource}};
  if (layoutKey == "VIEW")
    return {TableOrViewHead("VIEW", ex ? "TRIM(A.DBSPACE_NAME), A.UPDATABLE, A.CREATE_TIME, C.COMMENT_VALUE"
                                       : "A.UPDATABLE, A.CREATE_TIME, C.COMMENT_VALUE",
                            ex) +
                " AND TRIM(A.SCHEMA_NAME) " + c + " AND TRIM(A.TABLE_NAME) LIKE" + p + " AND A.TABLE_TYPE = 'VW' ",
            {dataSource}};
  // The index list binds the database code to :DB_CODE. Its ' ' field fills the space column, so
  // the create time lands at field 7.
  if (layoutKey == "INDEX")
    return {"SELECT 'INDEX', TRIM(A.INDEX_DSO_NAME), TRIM(B.SCHEMA_NAME), 'INDEX', TRIM(B.TABLE_NAME), "
            "TRIM(B.SCHEMA_NAME), ' ', A.CREATE_TIME FROM RDBII_SYSTEM.RDBII_INDEX A  LEFT OUTER JOIN "
            "RDBII_SYSTEM.RDBII_TABLE B ON B.DB_CODE = A.DB_CODE AND B.SCHEMA_CODE = A.SCHEMA_CODE AND B.TABLE_CODE = "
            "A.TABLE_CODE WHERE B.DB_CODE = :DB_CODE AND TRIM(B.SCHEMA_NAME) " +
                c + " AND TRIM(A.INDEX_DSO_NAME) LIKE" + p,
            {dbCode}};
  if (layoutKey == "TRIGGER")
    return {"SELECT 'TRIGGER', TRIM(A.TRIG_NAME), TRIM(A.TRIG_SCHEMA_NAME), 'TRIGGER', TRIM(A.EVENT_MANIPURATION), "
            "A.COND_TIMING, TRIM(A.EVENT_OBJ_TBL_NAME), TRIM(A.EVENT_OBJ_SCH_NAME), A.CREATE_TIME FROM "
            "RDBII_SYSTEM.RDBII_TRIGGER A  WHERE TRIM(A.TRIG_DB_NAME) = :DB_NAME AND TRIM(A.TRIG_SCHEMA_NAME) " +
                c + " AND TRIM(A.TRIG_NAME) LIKE " + p,
            {dataSource}};
  // The numeric values are cast to VARCHAR so they arrive as text.
  if (layoutKey == "SEQUENCE")
    return {"SELECT 'SEQUENCE', TRIM(A.SEQUENCE_NAME), TRIM(A.SCHEMA_NAME), 'SEQUENCE',  CAST(A.START_WITH_VAL AS "
            "VARCHAR(19)), CAST(A.MIN_VAL AS VARCHAR(19)), CAST(A.MAX_VAL AS VARCHAR(18)), CAST(A.INCREMENT_VAL AS "
            "VARCHAR(18)), A.CYCLE_SPEC, A.ORDER_SPEC, A.CACHE_VAL, A.CREATE_TIME FROM RDBII_SYSTEM.RDBII_SEQUENCE A  "
            "WHERE TRIM(A.DB_NAME) = :DB_NAME AND TRIM(A.SCHEMA_NAME) " +
                c + " AND TRIM(A.SEQUENCE_NAME) LIKE " + p,
            {dataSource}};
  // Every other layout key runs the general query, bound to the database code, with the kind
  // pattern as its own condition.
  return {GeneralQuery(c, p, QuoteStr(kindPattern)), {dbCode}};
}

TListQuery SequenceValueQuery(const std::string& dataSource, const std::string& schema, const std::string& name) {
  return {"SELECT A.SEQ_NUM FROM RDBII_SYSTEM.RDBII_OBJECT_SEQ A, RDBII_SYSTEM.RDBII_SEQUENCE B WHERE A.DB_CODE = "
          "B.DB_CODE AND A.SEQ_CODE = B.SEQUENCE_CODE AND B.DB_NAME = :DB_NAME AND B.SCHEMA_NAME = :SCHEMA_NAME AND "
          "B.SEQUENCE_NAME = :SEQUENCE_NAME",
          {dataSource, schema, name}};
}

// Each width is written under the column key plus its index, for example "TABLE0" and "TABLE1".
// Nothing is written when the key cannot be opened.
void SaveColumnWidths(const std::string& columnKey, const std::vector<int>& widths) {
  TovRegistry reg;
  if (!reg.OpenKey(kObjectWindowKey, true)) return;
  for (size_t i = 0; i < widths.size(); ++i) reg.WriteInteger(columnKey + std::to_string(i), widths[i]);
}

// Reads under layout.Key plus the index, so widths saved with another key are not found. A missing
// value, or a key that cannot be opened, gives the column's default width.
std::vector<int> LoadColumnWidths(const TListLayout& layout) {
  std::vector<int> widths;
  TovRegistry reg;
  const bool open = reg.OpenKey(kObjectWindowKey, true);
  for (size_t i = 0; i < layout.Columns.size(); ++i) {
    const int def = layout.Columns[i].Width;
    widths.push_back(open ? reg.ReadIntegerDef(layout.Key + std::to_string(i), def) : def);
  }
  return widths;
}

