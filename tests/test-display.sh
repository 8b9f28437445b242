#!/usr/bin/env bash
# test-display.sh start|stop STATE_FOLDER
# Starts and stops the private X display the window tests of a test tree use,
# so that ctest alone runs them whether or not a display is at hand.
# start: runs Xvfb on the first free display number (Xvfb chooses it and
# reports it, so parallel test runs never collide) and writes that number to
# STATE_FOLDER/number and the server's process id to STATE_FOLDER/pid.
# stop: ends that server and removes both files.
set -euo pipefail

usage() { echo "usage: $0 start|stop STATE_FOLDER" >&2; exit 2; }
[ $# -eq 2 ] || usage
action=$1
state=$2

# Ends the server the state folder names, if it still runs: a run cut short
# leaves its server behind, and the next start ends it.
stop_server() {
  local pid
  pid=$(cat "$state/pid" 2>/dev/null) || pid=""
  if [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
  fi
  rm -f "$state/pid" "$state/number"
}

start_server() {
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is missing: the window tests need it (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  mkdir -p "$state"
  stop_server
  local reported="$state/number.new"
  rm -f "$reported"
  # The server gets none of this script's output streams: ctest waits for
  # those to close before the test counts as done.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    </dev/null >"$state/xvfb.log" 2>&1 3>"$reported" &
  local pid=$!
  echo "$pid" >"$state/pid"
  for _ in $(seq 100); do
    if [ -s "$reported" ] && grep -q '^[0-9][0-9]*$' "$reported"; then
      mv "$reported" "$state/number"
      echo "private display :$(cat "$state/number") (Xvfb $pid)"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "Xvfb did not start; its output:" >&2
  cat "$state/xvfb.log" >&2
  stop_server
  exit 1
}

case $action in
  start) start_server ;;
  stop) stop_server ;;
  *) usage ;;
esac
