#!/usr/bin/env bash
# Builds a sample data source of the Symfoware stand-in (ORVSAMPLE unless
# another name is given) when it is missing or its script changed since it
# was built; what a user did in an existing sample is never deleted.
#   scripts/sample.sh SETUP_TOOL SAMPLE_DIR SCRIPT [DATA_SOURCE]
# SAMPLE_DIR receives DATA_SOURCE/ and odbc/ (its own ODBC configuration,
# which names every sample built there, so that a second one, say
# ORVSAMPLE2, can be compared with the first). A sample built from an older
# script, or one whose files fail SQLite's quick check (a machine crash may
# damage a file: the stand-in does not wait for the disk on every commit),
# is moved aside, not removed, and built afresh.
set -euo pipefail
setup_tool=$1
sample=$2
script=$3
name=${4:-ORVSAMPLE}

# The name is a folder, an ODBC section and the catalogue's DB_NAME.
if ! [[ $name =~ ^[A-Za-z][A-Za-z0-9_]*$ ]]; then
  echo "sample.sh: a data source name is a letter followed by letters, digits or '_': $name" >&2
  exit 2
fi
folder="$sample/$name"
stamp="$sample/$name.script.sha256"
server_files="$(dirname "$0")/../standin/symfoware/sample"

# The sample server's files, each copied when the folder lacks it, so that
# a change made in the sample stays. Its monitors list the sessions and
# locks of the programs logged on to it, none made up.
copy_server_files() {
  local file
  for file in rdbbuf rdb.env; do
    [ -e "$folder/$file" ] || cp "$server_files/$file" "$folder/$file"
  done
  [ -e "$folder/rdb.cfg" ] || sed "s|@FOLDER@|$folder|g" "$server_files/rdb.cfg" > "$folder/rdb.cfg"
}

# Moves the sample aside as <name>.<date>, saying why.
set_aside() {
  local aside
  aside="$folder.$(date +%Y%m%d-%H%M%S)"
  n=1
  while [ -e "$aside" ]; do
    aside="$folder.$(date +%Y%m%d-%H%M%S)-$n"
    n=$((n + 1))
  done
  mv "$folder" "$aside"
  echo "$1: the old sample data source was kept as $aside."
}

# The first file of the sample that fails SQLite's quick check, if any.
damaged_file() {
  local file
  for file in "$folder"/*.sqlite; do
    [ -e "$file" ] || continue
    [ "$(sqlite3 "$file" 'PRAGMA quick_check' 2>&1)" = ok ] || { echo "$file"; return; }
  done
}

# Whether the ODBC configuration names the data source.
registered() {
  [ -f "$sample/odbc/odbc.ini" ] && grep -qixF "[$name]" "$sample/odbc/odbc.ini"
}

wanted=$(sha256sum "$script" | cut -d' ' -f1)
if [ -d "$folder" ]; then
  damaged=$(damaged_file)
  [ -z "$damaged" ] || set_aside "The sample's file $(basename "$damaged") is damaged (SQLite's quick check failed); a new sample is built"
fi
if [ -d "$folder" ] && registered && [ "$(cat "$stamp" 2>/dev/null)" = "$wanted" ]; then
  copy_server_files
  exit 0
fi
[ ! -e "$folder" ] || set_aside "The sample's script changed"
mkdir -p "$sample"
"$setup_tool" "$sample/odbc" "$name" "$folder" "$script" ORVUSER/orvuser GUEST/guest
echo "$wanted" > "$stamp"
copy_server_files
