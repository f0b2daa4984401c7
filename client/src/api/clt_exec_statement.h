// The statement router: checks a request against the server's feature
// level and the limits of array host variables, answers some cursor
// requests locally, and hands the rest to the executors.
#pragma once

#include <stdint.h>

#include "zelkit.h"

// Runs a request of an established connection ("DISC" and "DISR" also
// without one): 0, or -1 with the SQLCA filled.
int32_t clt_exec_statement(rdb_sql_area* area);

struct clt_fetch_repeat;

// Whether the call that leaves `area` so was a FETCH that a later one may
// repeat: through the array executor, on a connection still up, with no
// failure and no end of the transaction reported.
bool clt_fetch_repeatable(const clt_main* main, const rdb_sql_area* area);
// Its outcome's part: no failure and no end of the transaction reported.
bool clt_fetch_outcome_repeatable(const rdb_sql_area* area);

// A FETCH that repeats the plan-served one before it to the letter: every
// check and choice of the routing came out the same for it, so its row
// goes straight to the block's plan, with what the routing writes on the
// way. False, with nothing the routing would not write changed, when the
// plan cannot serve it.
bool clt_exec_statement_repeat(rdb_sql_area* area, const clt_fetch_repeat& repeat);
