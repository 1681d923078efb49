#!/usr/bin/env bash
# The processor pool's cost on the running program: the demo organ with every
# stop and coupler drawn, a chord of twelve keys held over JACK MIDI, on a JACK
# dummy server of this script's own (44.1 kHz, the rate the program asks for;
# 1024-frame periods; no real-time scheduling), once with the pool on ("Use
# multithread") and once off. The program (build/bench/pelmora, optimised)
# runs on a private display, settings, user folder and XDG_RUNTIME_DIR;
# pelmora_bench_keys sends the chord, reads the program's processor time from
# /proc over PELMORA_DEMO_SECONDS (15) once the chord sounds, and counts the
# server's xruns. Prints
#   pool on: X % CPU (E without the window), N xruns (L late); pool off: ...
# (processor time of all the program's threads in % of one core, and without
# its main thread, whose window, meters and timers vary from run to run; the
# server's xruns in that time, and of those the ones in which a client of the
# program had not finished), PELMORA_DEMO_ROUNDS (1) times, on and off in
# turn, and with PELMORA_DEMO_THREADS=1 the busiest threads of each run.
# Builds what it needs in build/bench unless PELMORA_DEMO_NO_BUILD is set.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
seconds=${PELMORA_DEMO_SECONDS:-15}

# A display of its own for the program's window.
if [ -z "${PELMORA_DEMO_IN_XVFB:-}" ]; then
    if [ -z "${PELMORA_DEMO_NO_BUILD:-}" ]; then
        cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPELMORA_BENCH=ON \
            -DPELMORA_TESTS=OFF >/dev/null
        cmake --build "$build" -j "${JOBS:-$(nproc)}" --target pelmora pelmora_make_demo \
            pelmora_bench_keys >/dev/null
    fi
    PELMORA_DEMO_IN_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" "$0" "$@"
fi

for tool in jackd jack_wait; do
    command -v "$tool" >/dev/null || { echo "$tool is not installed (package jackd2)" >&2; exit 1; }
done
work=$(mktemp -d)
# One name for every run: JACK frees the entry of a server that died without
# stopping (its table holds eight) only when one of the same name starts.
server=pelmora-bench
jackd_pid=
program_pid=
keys_pid=
# Defined before the exit handler that calls it can run.
stop_server() {
    if [ -n "$jackd_pid" ]; then
        kill "$jackd_pid" 2>/dev/null || true
        wait "$jackd_pid" 2>/dev/null || true
    fi
    jackd_pid=
}
# Each run has its own subshell: it ends its server, sender and program.
cleanup() {
    stop_server
    for pid in $keys_pid $program_pid; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
finish() {
    cleanup
    [ -n "${PELMORA_DEMO_KEEP:-}" ] && echo "kept $work" >&2 || rm -rf "$work"
}
trap finish EXIT

# One run at a time holds the server (and writes the demo): a second one
# says so and ends.
exec 9>"/tmp/$server.lock"
flock -n 9 || { echo "another run uses the JACK server $server" >&2; exit 1; }

demo=$build/demo-bench
if [ ! -f "$demo/Demo.disp" ]; then
    "$build/tools/gen/pelmora_make_demo" "$demo" >/dev/null
fi

export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER=$server
# The server does not start while JACK's table of servers is full (other
# programs' test servers): tried again for up to two minutes. One server per
# run, stopped before the program ends, and with SIGPIPE ignored: a server
# that writes to the socket of a client that ended without closing ends by
# SIGPIPE and keeps its entry in the table.
start_server() {
    local attempt
    for attempt in $(seq 40); do
        (trap '' PIPE && exec jackd --no-realtime -n "$server" -d dummy -r 44100 -p 1024 \
            >>"$work/jackd.log" 2>&1) &
        jackd_pid=$!
        if jack_wait -s "$server" -w -t 10 >/dev/null 2>&1 && kill -0 "$jackd_pid" 2>/dev/null; then
            return 0
        fi
        stop_server
        sleep 3
    done
    echo "the JACK server $server did not start:" >&2
    tail -5 "$work/jackd.log" >&2
    return 1
}

# One run: the pool on (1) or off (0). Prints "X % CPU (E without the window), N xruns (L late)".
run() {
    local pool=$1 home=$work/home-$1
    trap cleanup EXIT
    rm -rf "$home"
    mkdir -p "$home/.config" "$home/data" "$home/run" "$home/user"
    chmod 700 "$home/run"
    start_server || return 1
    # The cache is not written (no question), the pool set as asked.
    printf 'MultiThread=%s\nPipesFileNotExist=0\nUserPath=%s\n' "$pool" "$home/user" \
        >"$home/.config/Pelmora.conf"
    # The general drawn at load: every stop of the three divisions and every
    # coupler.
    printf '[_Main]\r\nChurchName=Pelmora Demo Organ\r\n\r\n[_Gen1]\r\nStp0=%s\r\nStp1=%s\r\nStp2=%s\r\nCpl0=%s\r\nCpl1=%s\r\n\r\n' \
        0000000000000007 0000000000000007 0000000000000007 0000000003 0000000001 \
        >"$home/user/Demo.user"
    "$build/bench/pelmora_bench_keys" "$home/pid" "$seconds" "$work/jackd.log" >"$home/keys.out" 2>"$home/keys.err" &
    keys_pid=$!
    local waited=0
    until grep -q '^ready' "$home/keys.out" 2>/dev/null; do
        kill -0 "$keys_pid" 2>/dev/null || { cat "$home/keys.err" >&2; return 1; }
        [ $waited -lt 3000 ] || { echo "the key sender did not start" >&2; return 1; }
        sleep 0.01
        waited=$((waited + 1))
    done
    HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/data XDG_RUNTIME_DIR=$home/run \
        "$build/pelmora" "$demo/Demo.disp" >"$home/pelmora.log" 2>&1 &
    program_pid=$!
    echo "$program_pid" >"$home/pid"
    local status=0
    wait "$keys_pid" || status=$?
    keys_pid=
    stop_server
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
    program_pid=
    if [ $status -ne 0 ]; then
        cat "$home/keys.err" >&2
        return 1
    fi
    awk '/^cpu_percent=/ {
        for (i = 1; i <= NF; ++i) { split($i, kv, "="); v[kv[1]] = kv[2] }
        printf "%.1f %% CPU (%.1f without the window), %s xruns (%s late)\n",
            v["cpu_percent"], v["cpu_percent"] - v["main_percent"], v["xruns"], v["late"]
    }' "$home/keys.out"
    if [ -n "${PELMORA_DEMO_THREADS:-}" ]; then
        grep '^  ' "$home/keys.out" >&2
    fi
}

for _ in $(seq "${PELMORA_DEMO_ROUNDS:-1}"); do
    on=$(run 1)
    off=$(run 0)
    echo "pool on: $on; pool off: $off"
done
