#!/usr/bin/env bash
# Starts the program on the demo organ again and again on a JACK server of
# its own (dummy driver), each start at once after the last one ended, and
# checks each: the organ loads and both outputs feed the speakers within
# 60 s, jack_lsp answers within 5 s while it runs, and SIGTERM (1 s after
# the organ and its ports are up) ends it within 10 s with status 0.
# Everything runs on a display, in a home and a runtime folder of its own.
#   tools/jack_starts.sh [starts] [program] [demo folder]
# With STRESS=N, `stress-ng --cpu N` runs beside it.
set -u
starts=${1:-40}
program=${2:-build/release/pelmora}
demo=${3:-build/release/demo}
[ -x "$program" ] || { echo "no program at $program" >&2; exit 2; }
[ -f "$demo/Demo.disp" ] || { echo "no demo organ in $demo" >&2; exit 2; }
program=$(realpath "$program")

work=$(mktemp -d)
server=pelmora-starts-$$
display=:$((100 + $$ % 400))
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home/.config" "$work/run"
chmod 700 "$work/run"
echo "PipesFileNotExist=0" >"$work/home/.config/Pelmora.conf"
cp -r "$demo" "$work/demo"

export JACK_DEFAULT_SERVER=$server JACK_NO_START_SERVER=1
Xvfb "$display" -screen 0 1280x1024x24 -noreset >"$work/xvfb.log" 2>&1 &
pids+=($!)
jackd --no-realtime -n "$server" -d dummy -r 44100 -p 1024 >"$work/jackd.log" 2>&1 &
pids+=($!)
jack_wait -s "$server" -w -t 30 >/dev/null || { echo "the JACK server did not start" >&2; exit 2; }
if [ -n "${STRESS:-}" ]; then
    stress-ng --cpu "$STRESS" --quiet &
    pids+=($!)
fi

now() { date +%s.%N; }
since() { echo "$(now) - $1" | bc; }
# The probes are bounded too: jack_lsp is a libjack client like any other
# and can itself hang in its close, also past SIGTERM; each such hang is
# counted, so that the measure never waits on its own tools.
# (The probes run in subshells: the count is a file's lines.)
probe() {
    timeout -k 1 5 "$@"
    local status=$?
    [ "$status" -lt 124 ] || echo "$1" >>"$work/probe-hangs"
    return "$status"
}
up() {
    DISPLAY=$display probe xwininfo -root -tree 2>/dev/null | grep -q '"Pelmora - ' &&
        [ "$(probe jack_lsp -c 2>/dev/null | grep -A1 '^Pelmora[^:]*:outport' | grep -c 'system:playback')" = 2 ]
}

passed=0 failed=0
for start in $(seq 1 "$starts"); do
    began=$(now)
    HOME=$work/home XDG_RUNTIME_DIR=$work/run DISPLAY=$display \
        "$program" "$work/demo/Demo.disp" >"$work/start-$start.log" 2>&1 &
    app=$!
    loaded=no
    while kill -0 "$app" 2>/dev/null && [ "$(echo "$(since "$began") < 60" | bc)" = 1 ]; do
        if up; then loaded=yes; break; fi
        sleep 0.2
    done
    load=$(since "$began")
    sleep 1
    asked=$(now)
    if timeout -k 1 5 jack_lsp >/dev/null 2>&1; then answered=yes; else answered=no; fi
    answer=$(since "$asked")
    kill -TERM "$app" 2>/dev/null
    termed=$(now)
    ended=no
    while [ "$(echo "$(since "$termed") < 10" | bc)" = 1 ]; do
        if ! kill -0 "$app" 2>/dev/null; then ended=yes; break; fi
        sleep 0.1
    done
    if [ $ended = yes ]; then
        wait "$app"
        status=$?
    else
        kill -KILL "$app" 2>/dev/null
        wait "$app" 2>/dev/null
        status=killed
    fi
    took=$(since "$termed")
    if [ $loaded = yes ] && [ $answered = yes ] && [ "$status" = 0 ]; then
        passed=$((passed + 1))
        verdict=ok
    else
        failed=$((failed + 1))
        verdict=FAILED
    fi
    printf 'start %2d %s: organ %s in %.1f s, jack_lsp %s in %.1f s, end %s in %.1f s\n' \
        "$start" "$verdict" "$loaded" "$load" "$answered" "$answer" "$status" "$took"
    [ $verdict = ok ] || tail -5 "$work/start-$start.log" | sed 's/^/    /'
done
echo "starts: $passed of $starts met the bar; probes that hung and were killed: $(cat "$work/probe-hangs" 2>/dev/null | wc -l)"
[ "$failed" = 0 ]
