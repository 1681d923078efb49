#!/usr/bin/env bash
# Runs the README's run command, `bash tools/run.sh`, as a new user would,
# and checks that the program it builds starts on the demo organ: its main
# window shows "Pelmora - Pelmora Demo Organ", it plays into a JACK server,
# and SIGTERM ends it with status 0 and no toolkit complaint in its output.
#
# Everything it needs is its own: an X server, a JACK server on the dummy
# driver, a /dev/shm where the system allows it (JACK names its clients'
# sockets there), and a home, runtime and data folder in a scratch folder,
# so that it neither meets nor changes the user's own program or settings.
# The build is run.sh's own (build/release, the default compiler, no
# batches): a header that compiles only after what another header happened
# to include fails here, as it would for a new user.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${PELMORA_RUN_CHECK_ISOLATED:-}" ]; then
  export PELMORA_RUN_CHECK_ISOLATED=1
  own_shm='mount -t tmpfs -o mode=1777 pelmora-run-shm /dev/shm && exec "$@"'
  for how in "--mount" "--user --map-root-user --mount"; do
    # shellcheck disable=SC2086
    if unshare $how --propagation private sh -c "$own_shm" sh true 2>/dev/null; then
      # shellcheck disable=SC2086
      exec unshare $how --propagation private sh -c "$own_shm" sh bash "$0" "$@"
    fi
  done
fi

# Every wait below ends with the event it waits for; the bounds only keep a
# hung step from holding CI. The first one covers a cold build of the program
# on two cores.
build_bound=${PELMORA_RUN_CHECK_BUILD_SECONDS:-2400}
step_bound=120

scratch=$(mktemp -d)
xvfb=
jackd_pid=
program=
cleanup() {
  local status=$? pid
  # The servers' own end (by whatever signal) is not the check's outcome.
  set +e
  [ -n "$program" ] && kill -KILL "$program" 2>/dev/null
  for pid in $program $jackd_pid $xvfb; do
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$scratch"
  exit "$status"
}
trap cleanup EXIT
fail() {
  echo "run check: $*" >&2
  if [ -s "$scratch/run.log" ]; then
    echo "--- the run command's output (last 80 lines):" >&2
    tail -n 80 "$scratch/run.log" >&2
  fi
  exit 1
}
# until SECONDS COMMAND...: runs COMMAND every half second until it succeeds
# (0) or SECONDS have passed (1); stops early (2) when the program has ended.
until_ok() {
  local bound=$1 end
  shift
  end=$((SECONDS + bound))
  while [ "$SECONDS" -lt "$end" ]; do
    "$@" && return 0
    if [ -n "$program" ] && ! kill -0 "$program" 2>/dev/null; then
      return 2
    fi
    sleep 0.5
  done
  return 1
}

# The scratch home is the program's. The build keeps the compiler cache of
# whoever runs the check (in the scratch home it began empty every time, and
# the program's build took twenty minutes on two cores): a hit is the object
# the compiler made for the same input, and a failed compile is never kept,
# so the build fails here wherever a new user's would.
if command -v ccache >/dev/null 2>&1 && [ -z "${CCACHE_DIR:-}" ]; then
  CCACHE_DIR=$(ccache -k cache_dir)
  export CCACHE_DIR
fi
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/runtime
export XDG_DATA_HOME=$scratch/home/.local/share XDG_CONFIG_HOME=$scratch/home/.config
mkdir -p "$HOME" "$XDG_DATA_HOME" "$XDG_CONFIG_HOME"
mkdir -m 700 "$XDG_RUNTIME_DIR"
unset XAUTHORITY

# The X server picks a free display number itself and writes it to fd 3. It
# never resets: a reset, when its last client leaves, drops a connection still
# being set up, and a program starting just then could not open the display.
mkfifo "$scratch/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$scratch/display" >/dev/null 2>&1 </dev/null &
xvfb=$!
number=
read -r -t 20 number <"$scratch/display" || true
[ -n "$number" ] || fail "no X server could be started"
export DISPLAY=":$number"

server=pelmora-run-check-$$
export JACK_DEFAULT_SERVER=$server
jackd --no-realtime -S -t 10000 -n "$server" -d dummy -r 44100 -p 256 >"$scratch/jackd.log" 2>&1 </dev/null &
jackd_pid=$!
jack_wait -s "$server" -w -t 60 >/dev/null 2>&1 || fail "the JACK server did not start: $(cat "$scratch/jackd.log")"

echo "Running 'bash tools/run.sh' on display $DISPLAY and JACK server $server"
# run.sh ends by replacing itself with the program, so this process is it.
bash tools/run.sh >"$scratch/run.log" 2>&1 </dev/null &
program=$!

title="Pelmora - Pelmora Demo Organ"
# The first start of a new user asks whether to make the demo's .pipes cache
# and then says that it was written: the check answers each box as a user
# who accepts it does, with Return in the box in front (a small window; the
# load's progress window, taller, is left alone). The main window's
# title names the organ once its load has ended.
answered=0
window_shown() {
  local tree visible id
  tree=$(xwininfo -root -tree 2>/dev/null) || return 1
  grep -qF "\"$title\"" <<<"$tree" && return 0
  visible=" $(xdotool search --onlyvisible --name '.' 2>/dev/null | tr '\n' ' ') "
  # Top-level windows, the one in front first.
  for id in $(awk '/^     0x/ && /"/ { print $1 }' <<<"$tree"); do
    case "$visible" in *" $((id)) "*) ;; *) continue ;; esac
    grep -F "$id " <<<"$tree" | grep -q '"Pelmora v\|"Pelmora - ' && return 1
    # The load's progress window is no box: Return there would cancel it.
    [ "$(xwininfo -id "$id" 2>/dev/null | awk '/Height:/ { print $2 }')" -lt 300 ] 2>/dev/null || return 1
    xdotool windowfocus --sync "$((id))" key Return 2>/dev/null || return 1
    answered=$((answered + 1))
    [ "$answered" -le 5 ] || fail "the start asks more than five questions"
    return 1
  done
  return 1
}
until_ok "$build_bound" window_shown || fail "no window titled \"$title\" (the run command ended or hung)"
echo "The main window shows \"$title\""

plays_into_jack() {
  jack_lsp -s "$server" -c 2>/dev/null | awk '
    /^[^ \t]/ { port = $0; next }
    port ~ /^Pelmora[^:]*:/ { found = 1 }
    END { exit !found }'
}
# A first start opens the first default output at 44.1 kHz: this JACK server.
until_ok "$step_bound" plays_into_jack || {
  jack_lsp -s "$server" -c >&2 || true
  fail "the program has no connected port on the JACK server"
}
echo "The program plays into the JACK server"

kill -TERM "$program"
end=$((SECONDS + step_bound))
while kill -0 "$program" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.2; done
kill -0 "$program" 2>/dev/null && fail "SIGTERM did not end the program within ${step_bound} s"
status=0
wait "$program" || status=$?
program=
[ "$status" -eq 0 ] || fail "SIGTERM ended the program with status $status"
if grep -E 'Gtk-CRITICAL|Gtk-WARNING|GLib-CRITICAL|GLib-GObject-CRITICAL' "$scratch/run.log" >&2; then
  fail "the program's output holds the toolkit's complaints above"
fi
echo "SIGTERM ended the program with status 0"
