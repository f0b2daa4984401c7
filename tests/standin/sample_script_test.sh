#!/usr/bin/env bash
# The run command's sample: built once, then kept with what was done in
# it; a changed script builds a new one and keeps the old one aside.
#   sample_script_test.sh SAMPLE_SH SETUP_TOOL SCRIPT
set -euo pipefail
sample_sh=$1
setup_tool=$2
script=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*"; exit 1; }
has_mine() { sqlite3 "$1/SALES.sqlite" "SELECT name FROM sqlite_master WHERE name = 'MINE'" | grep -q MINE; }

bash "$sample_sh" "$setup_tool" "$work/sample" "$script" > /dev/null
[ -f "$work/sample/ORVSAMPLE/SALES.sqlite" ] || fail "the sample was not built"
sqlite3 "$work/sample/ORVSAMPLE/SALES.sqlite" "CREATE TABLE MINE (A INTEGER)"

bash "$sample_sh" "$setup_tool" "$work/sample" "$script" > /dev/null
has_mine "$work/sample/ORVSAMPLE" || fail "a second start lost what was done in the sample"

cp "$script" "$work/changed.sql"
echo "-- changed" >> "$work/changed.sql"
bash "$sample_sh" "$setup_tool" "$work/sample" "$work/changed.sql" > /dev/null
has_mine "$work/sample/ORVSAMPLE" && fail "a changed script did not build a new sample"
aside=$(find "$work/sample" -maxdepth 1 -name 'ORVSAMPLE.2*' -type d | head -n 1)
[ -n "$aside" ] || fail "the old sample was not kept aside"
has_mine "$aside" || fail "the sample kept aside lost what was done in it"

# A file damaged on disk (as a machine crash may leave it) is found at the
# next start: the sample is set aside and built afresh, saying so.
printf 'garbage' | dd of="$work/sample/ORVSAMPLE/SALES.sqlite" bs=1 seek=4096 conv=notrunc status=none
printf '\x00\x00\x00\x00' | dd of="$work/sample/ORVSAMPLE/SALES.sqlite" bs=1 seek=100 conv=notrunc status=none
out=$(bash "$sample_sh" "$setup_tool" "$work/sample" "$work/changed.sql")
echo "$out" | grep -q "SALES.sqlite is damaged" || fail "a damaged sample was not reported: $out"
[ "$(sqlite3 "$work/sample/ORVSAMPLE/SALES.sqlite" 'PRAGMA quick_check')" = ok ] || fail "the damaged sample was not rebuilt"
[ "$(find "$work/sample" -maxdepth 1 -name 'ORVSAMPLE.2*' -type d | wc -l)" -eq 2 ] || fail "the damaged sample was not kept aside"
# A second sample under another name: its own folder, catalogue name and
# database spaces, its own entry beside the first one's.
odbc_ini="$work/sample/odbc/odbc.ini"
bash "$sample_sh" "$setup_tool" "$work/sample" "$script" ORVSAMPLE2 > /dev/null || fail "the second sample was not built"
[ "$(sqlite3 "$work/sample/ORVSAMPLE2/RDBII_SYSTEM.sqlite" 'SELECT DB_NAME FROM RDBII_DATABASE')" = ORVSAMPLE2 ] ||
  fail "the second sample's catalogue does not name it"
[ "$(sqlite3 "$work/sample/ORVSAMPLE2/RDBII_SYSTEM.sqlite" \
  "SELECT group_concat(DISTINCT DB_NAME) FROM (SELECT DB_NAME FROM RDBII_OBJECT UNION ALL SELECT DB_NAME FROM RDBII_DSI_STATUS UNION ALL SELECT DB_NAME FROM STANDIN_DBSPACE)")" = ORVSAMPLE2 ] ||
  fail "the second sample's spaces and storage are not its own"
grep -qx "Database=$work/sample/ORVSAMPLE2" "$odbc_ini" || fail "the second sample has no ODBC entry"
grep -qx "Database=$work/sample/ORVSAMPLE" "$odbc_ini" || fail "the first sample lost its ODBC entry"
has_mine "$work/sample/ORVSAMPLE" && fail "the first sample is not the one built last for it"
sqlite3 "$work/sample/ORVSAMPLE/SALES.sqlite" "CREATE TABLE MINE (A INTEGER)"
bash "$sample_sh" "$setup_tool" "$work/sample" "$work/changed.sql" ORVSAMPLE2 > /dev/null
has_mine "$work/sample/ORVSAMPLE" || fail "building the second sample touched the first"
[ "$(grep -c '^\[ORVSAMPLE2\]$' "$odbc_ini")" -eq 1 ] || fail "the second sample's entry is not there once"
out=$(bash "$sample_sh" "$setup_tool" "$work/sample" "$script" 'two words' 2>&1) && fail "a name with a blank was taken"
echo "$out" | grep -q "a data source name is" || fail "a bad name was not explained: $out"
echo "sample script: 3 passed, 0 failed"
