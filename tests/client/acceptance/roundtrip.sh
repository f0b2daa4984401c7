#!/usr/bin/env bash
# Runs the acceptance program against the test server in every setting the
# round trip must hold in: the SQLDA form and (PDCLTOPTIONSTR=S) the
# descriptor form; a big-endian server, a "PC" one and one reached by the
# second server protocol; no conversion and a converting mode, against an
# EUC server and a UTF-8 one.
# Arguments: the emulator that runs the build's programs (may be empty),
# marlo_testserver, the program, the table fixture.
set -uo pipefail
emulator=$1 server=$2 program=$3 tables=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# code set, PDCLTCNVMODE, a word in the client's code that the text column
# takes and gives back
settings=(
  "3j NOUSE C6FCCBDC"
  "3j EUCHJ 93FA967B"
  "5u NOUSE E697A5E69CAC"
  "5u UTF8 93FA967B"
)
status=0
for setting in "${settings[@]}"; do
  read -r code_set mode word <<<"$setting"
  for form in "" S; do
    for order in big pc second; do
      flags=(--service sds01 --code-set "$code_set" --tables "$tables")
      # How the client finds the server: the name port of the second
      # protocol, else the front-end host.
      reach=(PDFESHOST PDSERVICEGRP=sds01)
      case $order in
        pc) flags+=(--little-endian) type=PC same=1 ;;
        second) flags+=(--second-protocol) type=ZUM4 same=0 reach=(PDNAMEPORT) ;;
        *) type=WS same=0 ;;
      esac
      # The second protocol carries no zoned decimals, nor national
      # characters to a UTF-8 server.
      skip= remote=0
      if [ "$order" = second ]; then
        skip=ZON remote=1
        [ "$code_set" = 5u ] && skip="$skip NVC NB8 NFX"
      fi
      coproc srv { exec $emulator "$server" "${flags[@]}"; }
      read -r ports <&"${srv[0]}"
      name=${ports#name=}
      name=${name%% *}
      if [ "${reach[0]}" = PDNAMEPORT ]; then
        reach=(PDNAMEPORT="$name")
      else
        reach[0]="PDFESHOST=127.0.0.1:$name"
      fi
      out=$(env "${reach[@]}" PDHOST=127.0.0.1 PDAUTOCONNECT=OFF \
        PDMEMTRCFILE="$work/pdmem.trc" PDDFLNVAL=USE PDCLTOPTIONSTR="$form" PDCLTCNVMODE="$mode" \
        PDSRVTYPE=$type ZK_SAME_ORDER=$same ZK_WORD="$word" ZK_SKIP="$skip" ZK_REMOTE=$remote $emulator "$program" 2>&1)
      rc=$?
      exec {srv[1]}>&-
      wait "$srv_PID" 2>/dev/null
      if [ $rc -ne 0 ]; then
        echo "FAILED: server $code_set $order, PDCLTCNVMODE=$mode, PDCLTOPTIONSTR=$form"
        echo "$out"
        status=1
      fi
    done
  done
done
[ $status -eq 0 ] && echo "every setting held"
exit $status
