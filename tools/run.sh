#!/usr/bin/env bash
# Builds Pelmora and starts it on the bundled demo organ.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/deps.sh --run
# Configured once; the build itself re-runs cmake when a CMakeLists changes.
if [ ! -f build/release/build.ninja ]; then
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPELMORA_TESTS=OFF
fi
cmake --build build/release -j "$(nproc)" --target pelmora pelmora_make_demo
# The demo organ (disposition and generated pipe samples) is made by our own
# tool, only when it is missing or the generator's sources changed since it
# was made: rewriting its samples would also make its .pipes cache stale. Its
# user settings, with a small registration drawn at load, go where the
# program keeps the user's files ($XDG_DATA_HOME/Pelmora, by default
# ~/.local/share/Pelmora), unless the organist has some already.
user_dir=${XDG_DATA_HOME:-}
case "$user_dir" in
/*) ;;
*) user_dir=$HOME/.local/share ;;
esac
user_dir=$user_dir/Pelmora
demo=build/release/demo
stamp=$demo/.generator
generator=$(cat tools/gen/*.cpp tools/gen/*.h | sha256sum | cut -d' ' -f1)
if [ ! -f "$demo/Demo.disp" ] || [ "$(cat "$stamp" 2>/dev/null)" != "$generator" ]; then
    rm -f "$demo/Demo.pipes" "$stamp"
    build/release/tools/gen/pelmora_make_demo "$demo" --user-dir "$user_dir"
    echo "$generator" >"$stamp"
else
    build/release/tools/gen/pelmora_make_demo --user-dir "$user_dir"
fi
exec build/release/pelmora "$demo/Demo.disp" "$@"
