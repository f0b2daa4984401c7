// The fixture of the statement tests: a data source with schema SALES and
// one administrator's session on it.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "odbc_fixture.h"
#include "session_script.h"
#include "standin/symfoware/session/standin.h"

namespace testing_statements {

using Rows = std::vector<std::vector<std::string>>;

class Statements : public ::testing::Test {
 protected:
  void SetUp() override {
    odbc_.CreateStandin("ADMIN", "secret");
    session_ = Open();
    testing_odbc::RunDdl(*session_, "CREATE SCHEMA SALES");
  }
  static std::unique_ptr<platform::SqlSession> Open() {
    return symfoware::OpenStandinSession("ORVTEST", "ADMIN", "secret");
  }

  // The tables of SALES as SQLite holds them and as the catalogue lists
  // them, with the columns the catalogue gives each.
  Rows Tables() {
    return testing_odbc::DirectQuery(*session_,
                       "SELECT 'SQLITE', name, '' FROM SALES.sqlite_master WHERE type = 'table' "
                       "UNION ALL SELECT 'LISTED', T.TABLE_NAME, (SELECT GROUP_CONCAT(COLUMN_NAME, ',') FROM "
                       "(SELECT C.COLUMN_NAME FROM RDBII_SYSTEM.RDBII_COLUMN C WHERE C.TABLE_CODE = T.TABLE_CODE "
                       "ORDER BY C.ORDINAL_POSITION)) FROM RDBII_SYSTEM.RDBII_TABLE T WHERE T.SCHEMA_NAME = 'SALES' "
                       "ORDER BY 1, 2");
  }

  testing_odbc::OdbcFixture odbc_;
  std::unique_ptr<platform::SqlSession> session_;
};

}  // namespace testing_statements
