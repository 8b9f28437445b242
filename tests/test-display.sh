#!/usr/bin/env bash
# test-display.sh start STATE_FOLDER [COUNT] | stop STATE_FOLDER
# Starts and stops the private X displays the window tests of a test tree use,
# so that ctest alone runs them whether or not a display is at hand.
# start: runs COUNT (default 1, at most 8) Xvfb servers, each on the first
# free display number (Xvfb chooses it and reports it, so parallel test runs
# never collide); server N writes its number to STATE_FOLDER/N/number and its
# process id to STATE_FOLDER/N/pid.
# stop: ends every server the state folder names and removes those files.
set -euo pipefail

usage() { echo "usage: $0 start STATE_FOLDER [COUNT] | stop STATE_FOLDER" >&2; exit 2; }
[ $# -ge 2 ] || usage
action=$1
state=$2
count=${3:-1}
[[ "$count" =~ ^[1-8]$ ]] || usage

# Ends the servers the display folders name, if they still run: a run cut
# short leaves its servers behind, and the next start ends them. All are told
# first, then waited for, so the servers wind down together.
server_pid() {
  local pid
  pid=$(cat "$1/pid" 2>/dev/null) || pid=""
  if [[ "$pid" =~ ^[0-9]+$ ]] && [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = Xvfb ]; then echo "$pid"; fi
}

stop_all() {
  local folder pid pids=()
  for folder in "$state"/*/; do
    [ -d "$folder" ] || continue
    pid=$(server_pid "${folder%/}")
    if [ -n "$pid" ]; then
      kill "$pid" 2>/dev/null || true
      pids+=("$pid")
    fi
  done
  for _ in $(seq 50); do
    local running=no
    for pid in "${pids[@]}"; do
      if kill -0 "$pid" 2>/dev/null; then running=yes; fi
    done
    [ "$running" = yes ] || break
    sleep 0.1
  done
  for folder in "$state"/*/; do
    [ -d "$folder" ] && rm -f "${folder%/}/pid" "${folder%/}/number"
  done
  return 0
}

start_server() {
  local folder=$1
  mkdir -p "$folder"
  local reported="$folder/number.new"
  rm -f "$reported"
  # The server gets none of this script's output streams: ctest waits for
  # those to close before the test counts as done.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp \
    </dev/null >"$folder/xvfb.log" 2>&1 3>"$reported" &
  local pid=$!
  echo "$pid" >"$folder/pid"
  for _ in $(seq 100); do
    if [ -s "$reported" ] && grep -q '^[0-9][0-9]*$' "$reported"; then
      mv "$reported" "$folder/number"
      echo "private display :$(cat "$folder/number") (Xvfb $pid)"
      return 0
    fi
    if ! kill -0 "$pid" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "Xvfb did not start; its output:" >&2
  cat "$folder/xvfb.log" >&2
  stop_all
  exit 1
}

start_all() {
  if ! command -v Xvfb >/dev/null; then
    echo "Xvfb is missing: the window tests need it (scripts/install-deps.sh installs it)" >&2
    exit 1
  fi
  mkdir -p "$state"
  stop_all
  local id
  for ((id = 0; id < count; id++)); do start_server "$state/$id"; done
}

case $action in
  start) start_all ;;
  stop) stop_all ;;
  *) usage ;;
esac
