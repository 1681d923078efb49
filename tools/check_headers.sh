#!/usr/bin/env bash
# Compiles every header under src/ on its own, twice in one file, with the
# default compiler and the flags of the program's own build (build/release,
# as tools/run.sh configures it), so that a header that leans on what another
# header happened to include before it fails here, where it is written, and
# not in a new user's build. Batched builds hide such a header: the batch
# includes what it needs earlier by chance.
#
# Usage: tools/check_headers.sh [BUILD_DIR]   (default build/release)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/release}
commands=$build/compile_commands.json
[ -f "$commands" ] || { echo "check_headers: no $commands (configure $build first)" >&2; exit 1; }

# The compile command of a file of the top layer: its include folders and
# definitions are those every header may rely on. Its output, input and
# dependency options are dropped, and it only checks syntax.
flags=$(python3 - "$commands" <<'PY'
import json, shlex, sys
entries = json.load(open(sys.argv[1]))
entry = next(e for e in entries if e["file"].endswith("/src/app/OrgApp.cpp"))
words = shlex.split(entry["command"]) if "command" in entry else entry["arguments"]
out, skip = [], False
for w in words[1:]:
    if skip:
        skip = False
        continue
    if w in ("-o", "-c", "-MF", "-MT", "-MQ"):
        skip = True
        continue
    if w.startswith("-M") or w.endswith(".cpp"):
        continue
    out.append(w)
print(shlex.join([words[0]] + out))
PY
)

# Each header gets a file of its own in the build folder, so that the
# compiler cache, when installed, serves the headers that did not change.
cache=
command -v ccache >/dev/null 2>&1 && cache="env CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1 ccache"
work=$build/header-check
check_one() {
  local header=$1 source log
  source=$work/${header%.h}.cpp
  mkdir -p "$(dirname "$source")"
  printf '#include "%s"\n#include "%s"\n' "$header" "$header" >"$source.new"
  cmp -s "$source.new" "$source" 2>/dev/null && rm "$source.new" || mv "$source.new" "$source"
  # No optimisation nor debug information: only whether it compiles matters.
  log=$(eval "$cache $flags -O0 -g0 -iquote . -c $source -o ${source%.cpp}.o" 2>&1) || {
    printf '=== %s does not compile on its own:\n%s\n' "$header" "$log"
    return 1
  }
}
export -f check_one
export flags cache work

mapfile -t headers < <(git ls-files 'src/*.h' 2>/dev/null || find src -name '*.h' | sort)
echo "Compiling ${#headers[@]} headers on their own with $(eval "${flags%% *} --version" | head -n 1)"
printf '%s\n' "${headers[@]}" | xargs -P "$(nproc)" -I{} bash -c 'check_one "$1"' _ {}
