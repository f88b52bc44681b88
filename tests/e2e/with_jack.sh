#!/usr/bin/env bash
# with_jack.sh [--period FRAMES] COMMAND...: runs COMMAND beside a JACK
# server of its own and returns its status. The period (frames per buffer,
# 512 by default) is exported as ARBOR_JACK_PERIOD.
source "$(dirname "$0")/lib.sh"
period=512
if [ "${1:-}" = "--period" ]; then
  period=$2
  shift 2
fi
e2e_start_jack "$period"
export ARBOR_JACK_PERIOD=$period
"$@"
