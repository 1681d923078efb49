#!/usr/bin/env bash
# Runs one test program for the test runner, in a session of its own.
#
# The program's output goes through files, never straight into the runner's
# pipe: a process the test started and left behind (a sound server, a helper
# that hung) would otherwise hold that pipe open, and the runner would wait for
# it long after its own time limit killed the test. A program that runs past
# PELMORA_TEST_SECONDS (default 280, below the runner's limit) is stopped here
# and reported, and whatever is left in its session afterwards is killed.
#
# Each program gets a /dev/shm of its own where the system allows it (a mount
# namespace, as root or through a user namespace). JACK keeps its table of
# servers there, and the listening socket of each client under the client's
# name alone, whatever its server: two tests whose servers each had a client
# called "Pelmora" (or "lamps") at once could swap or lose the server's
# answers, and a client failed to open or missed its notices. Servers and
# their leftovers of a killed run also go with the program's own folder.
#
# Suites named "...InputGui" move the real pointer and type on the real
# keyboard. On the display the other tests share, their clicks and keys could
# land in another test's window, so each of them gets an X server of its own.
# Suites named "...Dpi<N>Gui" (Dpi96Gui, Dpi144Gui) get one of their own too,
# at N dots per inch (Xvfb's own default is 100). So do suites named
# "...OwnDisplayGui", which count what their windows paint: another test's
# window opening or closing over theirs would make them paint again.
set -u
limit=${PELMORA_TEST_SECONDS:-280}
# The test desktop has no settings service: the toolkit's file chooser keeps
# what it remembers in memory instead of failing to reach one.
export GSETTINGS_BACKEND=memory
out=$(mktemp)
err=$(mktemp)
server=
cleanup() {
  rm -f "$out" "$err"
  if [ -n "$server" ]; then kill "$server" 2>/dev/null; wait "$server" 2>/dev/null; fi
}
trap cleanup EXIT

dpi=$(printf '%s\n' "$*" | sed -n 's/.* --gtest_filter=[^ ]*Dpi\([0-9][0-9]*\)Gui\..*/\1/p')
case " $* " in
  *" --gtest_filter="*InputGui.*|*" --gtest_filter="*Dpi[0-9]*Gui.*|*" --gtest_filter="*OwnDisplayGui.*)
    ready=$(mktemp -u)
    mkfifo "$ready"
    # The server picks a free display number itself and writes it to fd 3.
    # It never resets: a reset, when its last client leaves, drops a
    # connection still being set up, and the program starting just then
    # could not open the display.
    Xvfb -displayfd 3 -screen 0 1280x1024x24 ${dpi:+-dpi "$dpi"} -nolisten tcp -noreset 3>"$ready" >/dev/null 2>&1 </dev/null &
    server=$!
    number=
    read -r -t 20 number <"$ready"
    rm -f "$ready"
    if [ -z "$number" ]; then
      echo "run_test.sh: no X server of its own could be started for $*" >&2
      exit 1
    fi
    export DISPLAY=":$number"
    # The toolkit takes the screen's resolution from the desktop's font
    # setting (96 dpi where no desktop sets it), not from the server: a
    # desktop at N dpi is what GDK_DPI_SCALE = N / 96 makes of it.
    if [ -n "$dpi" ]; then
      GDK_DPI_SCALE=$(awk -v dpi="$dpi" 'BEGIN { print dpi / 96 }')
      export GDK_DPI_SCALE
    fi
    unset XAUTHORITY
    ;;
esac

own_shm='mount -t tmpfs -o mode=1777 pelmora-test-shm /dev/shm && exec "$@"'
isolate=()
for how in "--mount" "--user --map-root-user --mount"; do
  # shellcheck disable=SC2086
  if unshare $how --propagation private sh -c "$own_shm" sh true 2>/dev/null; then
    # shellcheck disable=SC2206
    isolate=(unshare $how --propagation private sh -c "$own_shm" sh)
    break
  fi
done

# setsid makes the program lead a new session; timeout signals its whole group.
setsid timeout -k 10 "$limit" "${isolate[@]}" "$@" >"$out" 2>"$err" </dev/null &
leader=$!
wait "$leader"
status=$?

cat "$out"
cat "$err" >&2
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "run_test.sh: $1 did not end within ${limit} s and was stopped" >&2
fi
# Anything the test left running in its session.
kill -KILL -- "-$leader" 2>/dev/null
exit "$status"
