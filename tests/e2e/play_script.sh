#!/usr/bin/env bash
# ./play as a newcomer meets it: a built tree answers --version and --help
# at once, with no build's progress before them; with no display, one line
# naming the way that needs none.
#   play_script.sh REPO_ROOT BUILD_DIR
source "$(dirname "$0")/lib.sh"
root=$1 build=$2
work=$E2E_WORK

ARBOR_BUILD=$build "$root/play" --version >"$work/version.out" 2>"$work/version.err" ||
  e2e_fail "./play --version: status $?"
[ "$(cat "$work/version.out" "$work/version.err" | wc -l)" -eq 1 ] &&
  grep -qE '^arborvance [0-9]+\.[0-9]+\.[0-9]+$' "$work/version.out" ||
  e2e_fail "./play --version is not one line: $(cat "$work/version.out" "$work/version.err")"
ARBOR_BUILD=$build "$root/play" --help >"$work/help.out" 2>"$work/help.err" || e2e_fail "./play --help: status $?"
[ ! -s "$work/help.err" ] && head -n 1 "$work/help.out" | grep -q '^ARBORVANCE: ' ||
  e2e_fail "./play --help says something before the usage: $(head -n 2 "$work/help.err" "$work/help.out")"
e2e_log "pass: ./play --version and --help answer first"

status=0
env -u DISPLAY ARBOR_BUILD=$build "$root/play" >"$work/nodisplay.out" 2>"$work/nodisplay.err" || status=$?
[ "$status" -eq 1 ] || e2e_fail "./play with no display: status $status, not 1"
[ "$(cat "$work/nodisplay.out" "$work/nodisplay.err" | wc -l)" -eq 1 ] &&
  grep -q -- '--headless' "$work/nodisplay.err" ||
  e2e_fail "./play with no display: $(cat "$work/nodisplay.out" "$work/nodisplay.err")"
e2e_log "pass: ./play with no display: $(cat "$work/nodisplay.err")"
