// The statement router: checks a request against the server's feature
// level and the limits of array host variables, answers some cursor
// requests locally, and hands the rest to the executors.
#pragma once

#include <stdint.h>

#include "zelkit.h"

// Runs a request of an established connection ("DISC" and "DISR" also
// without one): 0, or -1 with the SQLCA filled.
int32_t clt_exec_statement(rdb_sql_area* area);
