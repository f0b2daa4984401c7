// Whole documents of the three kinds: what the writers write reads back the
// same, what the readers refuse, and the defaults of missing values.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "app/core/ovdoc.h"

namespace {

// Builds a column with only its name set. The name is the key ReadDataGenDocument uses to match
// stored settings to the columns passed in; every other field keeps its default.
TDataGenColumn Column(const std::string& name) {
  TDataGenColumn column;
  column.Name = name;
  return column;
}

// Gives each test a fresh temporary directory as the shared folder, so files written by one test
// never reach another.
class Documents : public ::testing::Test {
 protected:
  // Ends with "/" so that folder and file names can be appended directly, as every path built
  // below does.
  std::string Share() const { return dir.path().toStdString() + "/"; }
  // Writes in binary mode so "\r\n" reaches the file untranslated, and returns the full path so a
  // hand-made document can be fed straight to a reader.
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = Share() + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  // Reads the file byte for byte, to check the exact text a writer produced and not only what
  // reads back.
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  // The message of what `read` throws; empty when it throws nothing.
  static std::string Refusal(const std::function<void()>& read) {
    try {
      read();
    } catch (const std::exception& e) {
      return e.what();
    }
    // The empty result doubles as "accepted", which is why the case tables use "" for documents
    // that must read without error.
    return {};
  }

  QTemporaryDir dir;
};

// Each case overwrites the same "CMD" document, so the menu at the end sees one entry and not
// three.
TEST_F(Documents, UserCommandsComeBackAsWritten) {
  // The cases cover CRLF breaks inside the SQL, non-ASCII text, a negative sequence number and an
  // all-empty document.
  const TUserCommandDocument cases[] = {
      {3, 0x4000 | 'S', {true, false, true, "SELECT *\r\n  FROM &OWNER.&NAME\r\n WHERE 1 = 1"}},
      {-2, 0, {false, true, false, "-- 日本語の注釈\r\nSELECT '表' FROM T"}},
      {0, 0, {false, false, false, ""}},
  };
  for (const TUserCommandDocument& want : cases) {
    WriteUserCommandDocument(Share(), "CMD", want);
    // The SQL is streamed as the failure message so that a mismatch names its case.
    EXPECT_EQ(ReadUserCommandDocument(UserCommandPath(Share(), "CMD")), want) << want.Command.SQL;
  }
  // The menu reads the same file.
  const std::vector<TUserCommandEntry> menu = UserCommandMenuEntries(Share());
  ASSERT_EQ(menu.size(), 1u);
  EXPECT_EQ(menu[0].Name, "CMD");
}

// Checks the written bytes. The root carries version 2, the attributes come in a fixed order, and
// the CRLF in the SQL is written as the character references "&#13;&#10;".
TEST_F(Documents, WrittenDocumentsHaveTheirRootVersionAndAttributeOrder) {
  WriteUserCommandDocument(Share(), "A", {1, 0, {false, false, false, "X\r\nY"}});
  const std::string text = Read(Share() + "USERCMD/A.cmd");
  EXPECT_NE(text.find("<OVDOC OVDOC-VERSION=\"2\">"), std::string::npos) << text;
  EXPECT_NE(text.find("\n  <USERCMD SEQ=\"1\" NAME=\"A\" SHORTCUT=\"0\" DIALOG=\"0\" SQLWINDOW=\"0\" ERROR=\"0\" "
                      "SQL=\"X&#13;&#10;Y\"/>"),
            std::string::npos)
      << text;
}

// One column has every field filled: a non-ASCII name, a negative and a large real, times at the
// ends of days, and a value list with an empty entry and one with a trailing blank. The second
// column stays at its defaults.
TEST_F(Documents, DataGeneratorSettingsComeBackAsWritten) {
  TDataGenColumn full;
  full.Name = "受注番号";
  full.SetType = 6;
  full.NullPar = 15;
  full.NumFrom = -1.25;
  full.NumTo = 1e10;
  full.Marume = 0.1;
  full.StrType = 3;
  full.StrFull = true;
  full.FlgPrefix = true;
  full.StrPrefix = "A-";
  full.StrDigit = "12";
  full.DateType = 1;
  full.DateFrom = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
  full.DateTo = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58));
  full.Variable = {"東京", "", "大阪 "};
  full.Temp1 = "姓";
  full.Temp2 = "名";
  full.TempSep = " ";
  full.LinkOwner = "S1";
  full.LinkTable = "T2";
  full.LinkColumn = "C3";
  TDataGenColumn empty;
  empty.Name = "C2";
  const TDataGenDocument want{1, 500, "OWNER", "MASTER", 2, 5, {full, empty}};
  WriteDataGenDocument(Share(), "T/1", want);  // the file takes the table's name without "/"
  ASSERT_TRUE(QFile::exists(QString::fromStdString(Share() + "DATAGEN/T1.prm")));
  // The reader fills a document that already has its columns and matches the stored settings to
  // them by name. Both columns must therefore be present, with the written names, before reading.
  TDataGenDocument read{0, 0, {}, {}, 0, 0, {TDataGenColumn{}, TDataGenColumn{}}};
  read.Columns[0].Name = "受注番号";
  read.Columns[1].Name = "C2";
  ReadDataGenDocument(DataGenPath(Share(), "T/1"), read);
  EXPECT_EQ(read, want);
  // Variable is compared on its own as well, so a failure points at the list of values.
  EXPECT_EQ(read.Columns[0].Variable, full.Variable);
}

TEST_F(Documents, DataGeneratorColumnsAreMatchedByName) {
  // The body holds a version-1 element named after column C1, and two NAME-keyed elements for C2
  // with SETTYPE 7 and 4. It also holds an element for a column the document lacks, and a NUMFROM
  // that is no number.
  const std::string body =
      "<DATAGEN MODE=\"7\" COUNT=\"9\"><C1 SETTYPE=\"3\"/><COL0 NAME=\"C2\" SETTYPE=\"7\" NULLPAR=\"40\"/>"
      "<COL1 NAME=\"NONE\" SETTYPE=\"1\"/><COL2 NAME=\"C2\" SETTYPE=\"4\" NUMFROM=\"x\"/></DATAGEN>";
  struct Case {
    const char* version;
    int32_t c1;
    int32_t c2;
  };
  // Version 1 names the column elements after their columns; from 2 NAME
  // names them, and a later element of the same name wins.
  const Case cases[] = {{"1", 3, 0}, {"2", 0, 4}, {"2.0", 0, 4}};
  for (const Case& c : cases) {
    const std::string path =
        Write("t.prm", std::string("<OVDOC OVDOC-VERSION=\"") + c.version + "\">" + body + "</OVDOC>");
    // Mode starts at 1 so that the check below can show MODE="7" leaves it unchanged.
    TDataGenDocument doc{1, 0, {}, {}, 0, 0, {Column("C1"), Column("C2")}};
    ReadDataGenDocument(path, doc);
    EXPECT_EQ(doc.Mode, 1) << "a mode that is neither 0 nor 1 leaves it";
    EXPECT_EQ(doc.Count, 9);
    EXPECT_EQ(doc.Columns[0].SetType, c.c1) << c.version;
    EXPECT_EQ(doc.Columns[1].SetType, c.c2) << c.version;
    EXPECT_EQ(doc.Columns[1].NumFrom, 0) << "no number reads as the default";
  }
  // A fixed value never gets NULLs.
  const std::string fixed = Write(
      "f.prm", "<OVDOC OVDOC-VERSION=\"2\"><DATAGEN><COL0 NAME=\"C1\" SETTYPE=\"7\" NULLPAR=\"40\"/></DATAGEN></OVDOC>");
  // Only C1 is listed, so COL0's NAME matches the one column.
  TDataGenDocument doc{0, 0, {}, {}, 0, 0, {Column("C1")}};
  ReadDataGenDocument(fixed, doc);
  EXPECT_EQ(doc.Columns[0].SetType, 7);
  // SETTYPE 7 is kept, while the stored NULLPAR of 40 reads as 0.
  EXPECT_EQ(doc.Columns[0].NullPar, 0);
}

TEST_F(Documents, ReportDefinitionsComeBackAsWritten) {
  // The cases mix filled and empty placement lists, an absolute non-ASCII path and an all-empty
  // definition. Each is written under the same name, overwriting the one before.
  const TXlsDefDocument cases[] = {
      {"form.xlsx", 5, 2, 1, 1, {{2, 3, 7}, {1, 1, 10}}, {{1, 1, 19}, {1, 2, 20}}, {{1, 1, 26}, {1, 2, 27}}},
      {"/tmp/フォーム.xlsx", 1, 1, 0, 2, {}, {{0, 0, 5}}, {}},
      {"", 0, 0, 0, 0, {}, {}, {}},
  };
  for (const TXlsDefDocument& want : cases) {
    WriteXlsDefDocument(Share(), "定義", want);
    EXPECT_EQ(ReadXlsDefDocument(ReportDefinitionPath(Share(), "定義")), want) << want.XlsFile;
  }
  // The header placement {2, 3, 7} must come out as NAME="SCHEMA" with ROW 2 and COL 3, so the
  // third field picks the key's name. With no folder present, the writer creates it in lower case.
  WriteXlsDefDocument(Share(), "S", {"", 1, 1, 0, 0, {{2, 3, 7}}, {}, {}});
  EXPECT_NE(Read(Share() + "xlsdef/S.def").find("<HEADER NAME=\"SCHEMA\" ROW=\"2\" COL=\"3\"/>"), std::string::npos);
  // The menu lists what the editor wrote.
  EXPECT_EQ(ReportMenuEntries(Share()).size(), 2u);
}

TEST_F(Documents, ReportDefinitionsReadUnknownKeysAsTheObjectList) {
  const std::string path = Write(
      "r.def",
      "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF TYPE=\"VIEW\" BODYTOP=\"3\"><HEADER NAME=\"NOSUCH\" ROW=\"1\"/>"
      "<BODY2 NAME=\"PK\" ROW=\"2\" COL=\"4\"/><OTHER NAME=\"PK\"/></XLSDEF><XLSDEF TYPE=\"WHAT\"/></OVDOC>");
  // Type and BodyTop come from the second, empty XLSDEF element. HEADER with the unknown name
  // NOSUCH and no COL gives {1, 0, 0}, and BODY2 named PK gives key 25.
  const TXlsDefDocument doc = ReadXlsDefDocument(path);
  EXPECT_EQ(doc.Type, 0) << "the last element's unknown key";
  EXPECT_EQ(doc.BodyTop, 0) << "the last element's missing value";
  const std::vector<TReportPlacement> header = {{1, 0, 0}};
  const std::vector<TReportPlacement> body2 = {{2, 4, 25}};
  EXPECT_EQ(doc.Header, header);
  EXPECT_EQ(doc.Body2, body2) << "BODY2 fills body grid 2 whatever the type";
}

// A document whose kind element holds `depth` more levels of nested elements.
std::string Nested(int depth) {
  std::string text = "<OVDOC OVDOC-VERSION=\"2\"><XLSDEF>";
  for (int i = 0; i < depth; ++i) text += "<A>";
  for (int i = 0; i < depth; ++i) text += "</A>";
  return text + "</XLSDEF></OVDOC>";
}

TEST_F(Documents, RefusedDocuments) {
  struct Case {
    std::string text;
    const char* message;  // empty: accepted
  };
  // Deep nesting is no document of the program, and reading it must not
  // exhaust the stack (a folder of shared files may hold one).
  constexpr int kDeepest = 30000;
  // Versions "2", "2.0" and " 1 " are accepted. A missing or non-numeric version, "2.1" and a
  // wrong root are refused as unsupported. Unclosed or empty text is refused as unknown format
  // even with version "3", so the text must be well-formed before its version is judged.
  const Case cases[] = {
      {Nested(14), ""},
      {Nested(15), kUnknownFormat},
      {Nested(kDeepest), kUnknownFormat},
      {"<OVDOC OVDOC-VERSION=\"2\"><XLSDEF/></OVDOC>", ""},
      {"<OVDOC OVDOC-VERSION=\"2.0\"><XLSDEF/></OVDOC>", ""},
      {"<OVDOC OVDOC-VERSION=\" 1 \"><XLSDEF/></OVDOC>", ""},
      {"<OVDOC OVDOC-VERSION=\"2.1\"><XLSDEF/></OVDOC>", kUnsupportedVersion},
      {"<OVDOC><XLSDEF/></OVDOC>", kUnsupportedVersion},
      {"<OVDOC OVDOC-VERSION=\"二\"><XLSDEF/></OVDOC>", kUnsupportedVersion},
      {"<ROOT OVDOC-VERSION=\"2\"><XLSDEF/></ROOT>", kUnsupportedVersion},
      {"<OVDOC OVDOC-VERSION=\"2\"><XLSDEF></OVDOC>", kUnknownFormat},
      {"<OVDOC OVDOC-VERSION=\"3\"><XLSDEF>", kUnknownFormat},
      {"", kUnknownFormat},
  };
  for (const Case& c : cases) {
    const std::string path = Write("d.def", c.text);
    // Both readers get every case, a ".def" file included, so the refusal rules do not depend on
    // the document's kind or extension.
    EXPECT_EQ(Refusal([&] { ReadXlsDefDocument(path); }), c.message) << c.text;
    EXPECT_EQ(Refusal([&] { ReadUserCommandDocument(path); }), c.message) << c.text;
  }
  // A file that does not exist is refused as unknown format, not as an unsupported version.
  EXPECT_EQ(Refusal([&] { ReadUserCommandDocument(Share() + "missing.cmd"); }), kUnknownFormat);

  // The user-command list shows such a file among the others.
  ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Share() + "usercmd")));
  Write("usercmd/DEEP.cmd", Nested(kDeepest));
  // Listing does not throw on a refused file: the file still appears under its name, with sequence
  // 0.
  const std::vector<TUserCommandEntry> entries = UserCommandListEntries(Share());
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].Name, "DEEP");
  EXPECT_EQ(entries[0].Seq, 0);
}

TEST_F(Documents, NamesThatWouldLeaveTheirFolderAreRefused) {
  // Refused names: empty, the bare "." and "..", both path separators, and names holding any of :
  // * ? < > " |.
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "a:b", "a*b", "a?b", "a<b", "a>b", "a\"b", "a|b"}) {
    EXPECT_FALSE(IsDocumentName(name)) << name;
    // The writers check the name before writing and throw kInvalidNameMessage.
    EXPECT_EQ(Refusal([&] { WriteUserCommandDocument(Share(), name, {}); }), kInvalidNameMessage) << name;
    EXPECT_EQ(Refusal([&] { WriteXlsDefDocument(Share(), name, {}); }), kInvalidNameMessage) << name;
  }
  // "..a" is accepted, so only names that are dots alone are refused for their dots.
  for (const char* name : {"A", "a.b", "名前 1", "..a"}) EXPECT_TRUE(IsDocumentName(name)) << name;
  // This writer drops "/" from a table name (as "T/1" showed earlier), yet ".." is still refused.
  EXPECT_EQ(Refusal([&] { WriteDataGenDocument(Share(), "..", {}); }), kInvalidNameMessage);
}

// The folders are created in a case other than the one the writers create for themselves.
TEST_F(Documents, WritersUseTheFolderAlreadyThereWhateverItsCase) {
  QDir().mkpath(QString::fromStdString(Share() + "usercmd"));
  QDir().mkpath(QString::fromStdString(Share() + "XLSDEF"));
  WriteUserCommandDocument(Share(), "A", {});
  WriteXlsDefDocument(Share(), "B", {});
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Share() + "usercmd/A.cmd")));
  EXPECT_TRUE(QFile::exists(QString::fromStdString(Share() + "XLSDEF/B.def")));
  // No second, upper-case folder appears, which matters on file systems that tell case apart.
  EXPECT_FALSE(QDir(QString::fromStdString(Share() + "USERCMD")).exists());
}

TEST_F(Documents, ValueEncodings) {
  EXPECT_EQ(RealText(0.1), "0.1");
  EXPECT_EQ(RealText(-3), "-3");
  // Reals are plain decimals that read back exactly; an exponent form some
  // writer left reads as its value.
  for (const double value : {0.00001, 1e15, -2.5e-7, 1e300, 0.1 + 0.2}) {
    const std::string text = RealText(value);
    EXPECT_EQ(text.find_first_of("eE"), std::string::npos) << text;
    EXPECT_EQ(AttrReal(&text), value) << text;
  }
  EXPECT_EQ(RealText(0.00001), "0.00001");
  EXPECT_EQ(RealText(1e15), "1000000000000000");
  // An exponent form is accepted on reading, with blanks around it too.
  for (const auto& [text, value] : {std::pair<std::string, double>{"1e-05", 0.00001}, {" 1E+15 ", 1e15}})
    EXPECT_EQ(AttrReal(&text), value) << text;
  const std::string comma = "1,5";
  // "1,5" is no number, so the second argument, 9, is returned.
  EXPECT_EQ(AttrReal(&comma, 9), 9);
  // "True", "true" and any non-zero integer such as "-4" read as set.
  for (const char* set : {"True", "true", "1", "-4"}) {
    const std::string text = set;
    EXPECT_TRUE(AttrBoolean(&text)) << set;
  }
  // "False", "0", "yes" and empty text read as clear.
  for (const char* clear : {"False", "0", "yes", ""}) {
    const std::string text = clear;
    EXPECT_FALSE(AttrBoolean(&text)) << clear;
  }
  // Slashes as date separators and an unpadded hour are accepted.
  const std::string slashed = "2024/03/04 5:06:07";
  EXPECT_EQ(AttrDateTime(&slashed), QDateTime(QDate(2024, 3, 4), QTime(5, 6, 7)));
  // A date alone reads as midnight of that day.
  const std::string dateOnly = "2024-03-04";
  EXPECT_EQ(AttrDateTime(&dateOnly), QDateTime(QDate(2024, 3, 4), QTime(0, 0)));
  // An invalid date-time is written as empty text.
  EXPECT_EQ(DateTimeText(QDateTime()), "");
  // LinesOf splits on CRLF and on a lone LF alike.
  EXPECT_EQ(LinesOf("a\r\nb\nc"), (std::vector<std::string>{"a", "b", "c"}));
  // A trailing empty line survives the round trip through LinesWithBreaks.
  EXPECT_EQ(LinesOf(LinesWithBreaks({"a", ""})), (std::vector<std::string>{"a", ""}));
  // Empty text gives no lines, not a single empty one.
  EXPECT_TRUE(LinesOf("").empty());
}

}  // namespace
