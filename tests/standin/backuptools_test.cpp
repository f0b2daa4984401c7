/*
 * Runs the backup, load and unload tool commands as separate processes against a per-test sample
 * data source and checks their printed lines, their return codes and what they leave in the data.
 * Each test calls ToolLines to get a tool's output as lines, then reads the result back through
 * Count or FileBytes. Within a test the order of calls matters, because each tool call changes
 * state that the next one sees: a retained or inhibited DSI, an existing dump file, rows already
 * loaded. The fixture clears the failure variable around every test, so a forced output mode set
 * by one test does not carry into the next.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlQuery>

#include <cstdlib>
#include <string>
#include <vector>

#include "standin/symfoware/catalogue/catalogue.h"
#include "standin/symfoware/files/folder.h"
#include "standin/symfoware/files/sqlite.h"
#include "standin/symfoware/session/standin.h"
#include "tests/standin/session_script.h"
#include "tests/standin/odbc_fixture.h"
#include "tests/standin/tools_sample.h"

namespace {

using Lines = std::vector<std::string>;
using testing_tools::ToolLines;

// Gives each test its own sample data source in `sample`. Every path a test builds comes from
// sample.Path, so files land beside that data source.
class BackupToolsTest : public ::testing::Test {
 protected:
  // Clears the failure variable so each test starts with the tools in their normal mode. TestApp
  // is called first.
  BackupToolsTest() {
    TestApp();
    unsetenv("SYMFOWARE_TOOL_FAIL");
  }
  // The first test sets the failure variable and never clears it, so teardown clears it here.
  ~BackupToolsTest() override { unsetenv("SYMFOWARE_TOOL_FAIL"); }
  // Returns the sample path for `name` and writes `text` there only when it is non-empty. With
  // empty text no file is made, so File("errors.txt") just names a path for a tool to write.
  QString File(const std::string& name, const QByteArray& text = {}) {
    const QString path = QString::fromStdString(sample.Path(name));
    if (!text.isEmpty()) {
      QFile file(path);
      file.open(QIODevice::WriteOnly);
      file.write(text);
    }
    return path;
  }
  // A count on the data source as a session sees it.
  long long Count(const std::string& sql) {
    symfoware::SqliteFolder folder(sample.Folder());
    QSqlQuery q(folder.Database());
    q.exec(QString::fromStdString(sql));
    q.next();
    return q.value(0).toLongLong();
  }
  testing_tools::SampleDataSource sample;
};

// rdbrtr succeeds once, a second rdbrtr is refused with two lines ending in code 08, and rdbrtr
// succeeds again only after rdbrls. rdbinh and rdbpmt follow the same pattern.
TEST_F(BackupToolsTest, RetainsAndInhibitsSayNothingUnlessTheyAreRefused) {
  const QStringList dsi{"-i", "orvsample.CUSTOMER_DSI"};
  EXPECT_EQ(ToolLines("rdbrtr", dsi), Lines{});
  EXPECT_EQ(ToolLines("rdbrtr", dsi),
            (Lines{"rdbrtr: DSI ORVSAMPLE.CUSTOMER_DSI は他のプロセスで退避中です", "rdbrtrが異常終了しました 復帰コード 08"}));
  EXPECT_EQ(ToolLines("rdbrls", dsi), Lines{});
  EXPECT_EQ(ToolLines("rdbrtr", dsi), Lines{});
  EXPECT_EQ(ToolLines("rdbinh", dsi), Lines{});
  EXPECT_EQ(ToolLines("rdbinh", dsi).size(), 2u);
  EXPECT_EQ(ToolLines("rdbpmt", dsi), Lines{});
  EXPECT_EQ(ToolLines("rdbinh", dsi), Lines{});
  // In the talk mode, rdbrls prints one line even though it succeeds.
  setenv("SYMFOWARE_TOOL_FAIL", "rdbrls:talk", 1);
  EXPECT_EQ(ToolLines("rdbrls", dsi), Lines{"rdbrls: 処理しました"});
  EXPECT_EQ(ToolLines("rdbrtr", {"-i", "ORVSAMPLE.NO_SUCH_DSI"}).back(), "rdbrtrが異常終了しました 復帰コード 08");
}

// The first dump with -N writes ITEM.DMP, and a second dump to the same target fails with 08.
// Adding -e -y lets the second one overwrite the file and succeed.
TEST_F(BackupToolsTest, ADumpIsDescribedInNineLinesAndKeptUnlessOverwritingIsAsked) {
  const std::string target = "ITEM.DMP@" + sample.Path("bk");
  QDir().mkpath(QString::fromStdString(sample.Path("bk")));
  const QStringList dump{"-i", "ORVSAMPLE.ITEM_DSI", "-f", QString::fromStdString(target), "-N"};
  EXPECT_EQ(ToolLines("rdbdmp", dump).back(), "rdbdmpが正常終了しました 復帰コード 00");
  EXPECT_EQ(ToolLines("rdbdmp", dump).back(), "rdbdmpが異常終了しました 復帰コード 08");
  EXPECT_EQ(ToolLines("rdbdmp", dump + QStringList{"-e", "-y"}).back(), "rdbdmpが正常終了しました 復帰コード 00");

  // rdbdvinf prints nine lines for this dump, and the last one names the tool, the kind and the
  // DSI. The extra and short modes add or drop one line, and a text file that is not a dump gives
  // two lines.
  const QStringList describe{"-r", QString::fromStdString(sample.Path("bk/ITEM.DMP")), "-h", "-a"};
  const Lines lines = ToolLines("rdbdvinf", describe);
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[8], "rdbdmp    DSI   ORVSAMPLE.ITEM_DSI");
  setenv("SYMFOWARE_TOOL_FAIL", "rdbdvinf:extra", 1);
  EXPECT_EQ(ToolLines("rdbdvinf", describe).size(), 10u);
  setenv("SYMFOWARE_TOOL_FAIL", "rdbdvinf:short", 1);
  EXPECT_EQ(ToolLines("rdbdvinf", describe).size(), 8u);
  unsetenv("SYMFOWARE_TOOL_FAIL");
  EXPECT_EQ(ToolLines("rdbdvinf", {"-r", File("plain.txt", "text"), "-h", "-a"}).size(), 2u);

  // A recovery needs the DSI inhibited and a dump of that DSI.
  const QStringList recover{"-L", "-i", "ORVSAMPLE.ITEM_DSI", "-f", QString::fromStdString(target), "-w",
                            QString::fromStdString(sample.Path("bk"))};
  // This fails because ITEM_DSI has not been inhibited yet.
  EXPECT_EQ(ToolLines("rdbrcv", recover).back(), "rdbrcvが異常終了しました 復帰コード 08");
  // With INVENTORY_DSI inhibited, this recovery passes the inhibit check and is refused only
  // because the dump belongs to ITEM_DSI.
  ToolLines("rdbinh", {"-i", "ORVSAMPLE.INVENTORY_DSI"});
  EXPECT_EQ(ToolLines("rdbrcv", {"-L", "-i", "ORVSAMPLE.INVENTORY_DSI", "-f", QString::fromStdString(target), "-w",
                                 QString::fromStdString(sample.Path("bk"))})
                .front(),
            "rdbrcv: ダンプファイルは ORVSAMPLE.ITEM_DSI のものです");
  ToolLines("rdbinh", {"-i", "ORVSAMPLE.ITEM_DSI"});
  {
    // Empties ITEM in the schema file directly, so the count below can be 1 only if rdbrcv put the
    // dumped row back. The inner scope closes the file before rdbrcv runs.
    symfoware::SqliteFile file(symfoware::SchemaFilePath(sample.Folder(), "STOCK"));
    QSqlQuery(file.Database()).exec("DELETE FROM ITEM");
  }
  EXPECT_EQ(ToolLines("rdbrcv", recover).back(), "rdbrcvが正常終了しました 復帰コード 00");
  EXPECT_EQ(Count("SELECT COUNT(*) FROM STOCK.ITEM WHERE PRICE = 1200.5 AND ITEM_NAME = 'ノート'"), 1);
}

// The ; delimiter and the ' quote apply to every row. Row A-100 is already in the table, so it is
// the one failing row.
TEST_F(BackupToolsTest, TheLoaderHonoursItsDelimiterQuotesAndErrorCount) {
  const QString data = File("items.dat",
                            "'C-300';'消しゴム';80.5;0.01\r\n"
                            "'A-100';'dup';1;1\r\n"
                            "'D-400';'x;y';;;\r\n");
  const QString errors = File("errors.txt");
  const QStringList load{"-ma", "-i", "ORVSAMPLE.ITEM_DSI", "-t", "-e", "-p", ";", "-l", "'", "-r"};
  // At the first failing row the load stops and adds nothing.
  EXPECT_EQ(ToolLines("rdbsaloader", load + QStringList{"1," + errors, data}).back(),
            "rdbsaloaderが異常終了しました 復帰コード 08");
  // The count of 2 is the sample's own rows. Even C-300, which comes before the failing row, was
  // not kept.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM STOCK.ITEM"), 2);
  // With ALL, each failing row is skipped instead of ending the load: C-300 and D-400 are added,
  // and A-100 is the one error.
  EXPECT_EQ(ToolLines("rdbsaloader", load + QStringList{"ALL," + errors, data}),
            (Lines{"rdbsaloader: 2 件のデータを追加しました", "rdbsaloader: 1 件のエラーがありました",
                   "rdbsaloaderが正常終了しました 復帰コード 00"}));
  // The quotes keep the ; inside 'x;y' as text, and the empty field leaves PRICE NULL.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM STOCK.ITEM WHERE ITEM_CODE = 'D-400' AND ITEM_NAME = 'x;y' AND PRICE IS NULL"),
            1);
  // The error file gets the refused row exactly as it was read, CRLF included.
  QFile failed(errors);
  failed.open(QIODevice::ReadOnly);
  EXPECT_EQ(failed.readAll().toStdString(), "'A-100';'dup';1;1\r\n");

  // The condition file names the output, then the condition; -n leaves out
  // the rows with NULL.
  const QString out = QString::fromStdString(sample.Path("out.dat"));
  const QString condition = File("cond.txt", (out + "\nPRICE < 1000\n").toUtf8());
  // Two rows are written: A-100 and C-300. D-400 has no price, and the 1200.5 row is above the
  // bound.
  EXPECT_EQ(ToolLines("rdbunl", {"-i", "ORVSAMPLE.ITEM_DSI", "-t", "-n", "-f", condition}).front(),
            "rdbunl: 2 件のデータを出力しました");
  QFile written(out);
  written.open(QIODevice::ReadOnly);
  // The output uses commas and double quotes whatever the loader's ; and ' were, with numbers
  // unquoted and CRLF line ends.
  EXPECT_EQ(written.readAll().toStdString(), "\"A-100\",\"ボールペン\",150,0.02\r\n\"C-300\",\"消しゴム\",80.5,0.01\r\n");
  EXPECT_EQ(ToolLines("rdbunl", {"-i", "ORVSAMPLE.ITEM_DSI", "-o", out}).back(), "rdbunlが異常終了しました 復帰コード 08");
}

// A loaded row passes its columns' checks as an INSERT does, and keeps
// its values as its columns keep them: a timestamp in its one text, an
// integer rounded; a date in a TIMESTAMP column, a day off the calendar
// or a word in an INTEGER column fails its row.
TEST_F(BackupToolsTest, TheLoaderKeepsEachValueAsItsColumnsType) {
  // Rows E-1 and E-5 are kept. E-1's T-separated time with milliseconds and E-5's time without
  // seconds are both stored in the single form the CHECKED_AT count matches, so that count is 2.
  // E-5's 2.5 is stored as the integer 3.
  const QString data = File("inventory.dat",
                            "E-1,T01,5,2026-03-02T08:00:00.000\r\n"
                            "E-2,T01,5,2026-03-02\r\n"
                            "E-3,T01,5,2026-02-30 08:00:00\r\n"
                            "E-4,T01,many,2026-03-02 08:00:00\r\n"
                            "E-5,T01,2.5,2026-03-02 08:00\r\n");
  const QString errors = File("inventory_errors.txt");
  EXPECT_EQ(ToolLines("rdbsaloader", {"-ma", "-i", "ORVSAMPLE.INVENTORY_DSI", "-t", "-r", "ALL," + errors, data}),
            (Lines{"rdbsaloader: 2 件のデータを追加しました", "rdbsaloader: 3 件のエラーがありました",
                   "rdbsaloaderが正常終了しました 復帰コード 00"}));
  EXPECT_EQ(Count("SELECT COUNT(*) FROM STOCK.INVENTORY WHERE CHECKED_AT = '2026-03-02 08:00:00'"), 2);
  EXPECT_EQ(Count("SELECT COUNT(*) FROM STOCK.INVENTORY WHERE ON_HAND = 3 AND typeof(ON_HAND) = 'integer'"), 1);
  QFile failed(errors);
  failed.open(QIODevice::ReadOnly);
  // Refused rows are written in input order, each with its CRLF.
  EXPECT_EQ(failed.readAll().toStdString(),
            "E-2,T01,5,2026-03-02\r\nE-3,T01,5,2026-02-30 08:00:00\r\nE-4,T01,many,2026-03-02 08:00:00\r\n");
}

// Views name their tables with the schema, as every rebuild makes them; the
// tools read, load, dump and recover such a schema and one beside it.
TEST_F(BackupToolsTest, ToolsWorkOnSchemasWhoseViewsNameTheirSchema) {
  {
    // The session is closed at the end of the scope, before any tool opens the folder.
    auto session = symfoware::OpenStandinFolder(sample.Folder(), testing_tools::kSampleUser,
                                                testing_tools::kSamplePassword);
    testing_odbc::RunDdl(*session, "CREATE VIEW STOCK.ITEM_CODES AS SELECT ITEM_CODE FROM STOCK.ITEM");
    testing_odbc::RunDdl(*session, "CREATE VIEW SALES.BIG_ORDERS AS SELECT * FROM SALES.ORDERS WHERE AMOUNT > 100");
  }
  const QString out = QString::fromStdString(sample.Path("items.out"));
  EXPECT_EQ(ToolLines("rdbunl", {"-i", "ORVSAMPLE.ITEM_DSI", "-t", out}).front(), "rdbunl: 2 件のデータを出力しました");
  const QString data = File("more.dat", "\"Z-900\",\"定規\",300,0.1\r\n");
  EXPECT_EQ(ToolLines("rdbsaloader", {"-ma", "-i", "ORVSAMPLE.ITEM_DSI", "-t", data}).front(),
            "rdbsaloader: 1 件のデータを追加しました");
  // The count of 3 is the two sample rows plus Z-900.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM STOCK.ITEM"), 3);
  QDir().mkpath(QString::fromStdString(sample.Path("bk")));
  const QString target = QString::fromStdString("ITEM.DMP@" + sample.Path("bk"));
  EXPECT_EQ(ToolLines("rdbdmp", {"-i", "ORVSAMPLE.ITEM_DSI", "-f", target, "-N"}).back(),
            "rdbdmpが正常終了しました 復帰コード 00");
  ToolLines("rdbinh", {"-i", "ORVSAMPLE.ITEM_DSI"});
  EXPECT_EQ(ToolLines("rdbrcv", {"-L", "-i", "ORVSAMPLE.ITEM_DSI", "-f", target, "-w",
                                 QString::fromStdString(sample.Path("bk"))})
                .back(),
            "rdbrcvが正常終了しました 復帰コード 00");
  // The count is still 3 after recovery because the dump was taken after the load, so it carries
  // Z-900.
  EXPECT_EQ(Count("SELECT COUNT(*) FROM STOCK.ITEM"), 3);
}

// Gives empty bytes when the file cannot be opened, so a missing file compares equal to an empty
// one.
QByteArray FileBytes(const std::string& path) {
  QFile file(QString::fromStdString(path));
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A new data source `name` in `folder`, with no objects, entered in the
// ODBC settings of `odbc` (an entry of that name is replaced).
void MakeDataSource(const QString& odbc, const QString& name, const std::string& folder, const std::string& scratch) {
  // An empty SQL file is handed to setup, so the new data source starts with no objects.
  const QString empty = QString::fromStdString(scratch + "/empty.sql");
  QFile(empty).open(QIODevice::WriteOnly);
  // The setup arguments are the ODBC settings folder, the name, the data folder, the SQL file, and
  // the user and password joined by a slash. The ASSERTs below end only this helper, not the
  // calling test.
  QProcess setup;
  setup.start(QStringLiteral(TEST_BINARY_DIR "/standin/symfoware/symfoware-setup"),
              {odbc, name, QString::fromStdString(folder), empty,
               QString(testing_tools::kSampleUser) + "/" + testing_tools::kSamplePassword});
  ASSERT_TRUE(setup.waitForFinished(testing_tools::kSetupMillis));
  ASSERT_EQ(setup.exitCode(), 0) << setup.readAllStandardError().toStdString();
}

// The dictionary comes back into the data source of its name that the
// tool's settings hold, wherever the dump was made: a fresh data source of
// the same name in another folder gets it, and the old folder keeps what
// was made there after the dump. A dump of a data source the settings do
// not hold is refused and writes nothing.
TEST_F(BackupToolsTest, TheDictionaryIsRestoredIntoTheDataSourceTheSettingsName) {
  const std::string backups = sample.Path("bk");
  QDir().mkpath(QString::fromStdString(backups));
  const QString dump = QString::fromStdString("DIC.DMP@" + backups);
  ASSERT_EQ(ToolLines("rdbdmpdic", {"-f", dump}).back(), "rdbdmpdicが正常終了しました 復帰コード 00");
  const std::string oldCatalogue = symfoware::SchemaFilePath(sample.Folder(), symfoware::kCatalogueSchema);
  // Keeps the catalogue's bytes as they were when the dump was made.
  const QByteArray dumped = FileBytes(oldCatalogue);
  {
    auto session = symfoware::OpenStandinFolder(sample.Folder(), testing_tools::kSampleUser,
                                                testing_tools::kSamplePassword);
    // A table made after the dump changes the old catalogue, and the restore must leave that
    // change in place.
    testing_odbc::RunDdl(*session, "CREATE TABLE SALES.AFTER_DUMP (A INTEGER)");
  }
  const QByteArray madeAfter = FileBytes(oldCatalogue);
  ASSERT_NE(madeAfter, dumped);

  const QString odbc = QString::fromLocal8Bit(std::getenv("ODBCSYSINI"));
  const std::string fresh = sample.Path("FRESH");
  // The fresh data source reuses the sample's name in the current settings and replaces its entry,
  // so the restore goes to FRESH instead of the sample folder.
  MakeDataSource(odbc, testing_tools::kSampleDataSource, fresh, sample.Path(""));
  const std::string freshCatalogue = symfoware::SchemaFilePath(fresh, symfoware::kCatalogueSchema);
  ASSERT_NE(FileBytes(freshCatalogue), dumped);
  EXPECT_EQ(ToolLines("rdbrcvdic", {"-L", "-f", dump}).back(), "rdbrcvdicが正常終了しました 復帰コード 00");
  EXPECT_EQ(FileBytes(freshCatalogue), dumped);
  EXPECT_EQ(FileBytes(oldCatalogue), madeAfter);

  // Settings that hold only another data source.
  const QString otherOdbc = QString::fromStdString(sample.Path("odbc2"));
  const std::string other = sample.Path("OTHER");
  MakeDataSource(otherOdbc, "OTHERDS", other, sample.Path(""));
  // Points both ODBC variables at settings that hold only OTHERDS. The dump names ORVSAMPLE, so
  // rdbrcvdic has no data source to restore into.
  setenv("ODBCSYSINI", otherOdbc.toUtf8().constData(), 1);
  setenv("ODBCINI", (otherOdbc + "/odbc.ini").toUtf8().constData(), 1);
  const std::string otherCatalogue = symfoware::SchemaFilePath(other, symfoware::kCatalogueSchema);
  const QByteArray otherBefore = FileBytes(otherCatalogue);
  const Lines refused = ToolLines("rdbrcvdic", {"-L", "-f", dump});
  ASSERT_EQ(refused.size(), 2u);
  EXPECT_EQ(refused[0], "rdbrcvdic: ダンプファイルのデータベース ORVSAMPLE はこの環境のデータソースにありません: " +
                            backups + "/DIC.DMP");
  EXPECT_EQ(refused[1], "rdbrcvdicが異常終了しました 復帰コード 08");
  // A refused restore changes neither the other catalogue nor the one restored earlier.
  EXPECT_EQ(FileBytes(otherCatalogue), otherBefore);
  EXPECT_EQ(FileBytes(freshCatalogue), dumped);
}

}  // namespace
