#!/bin/bash
# Builds the host program as it stood at a commit from before compressed
# packages (its sources taken with git archive), for the tests that show
# that such a reader refuses a compressed package. Usage:
#   build_old_reader.sh SOURCE_TREE COMMIT OUT_DIR
# Writes OUT_DIR/pack, or OUT_DIR/unavailable with the reason (no git, a
# tree without that history, a failed build); it never fails the build.
src=$1 commit=$2 out=$3
rm -rf "$out"
mkdir -p "$out/src"
log=$out/build.log
if ! git -C "$src" archive "$commit" 2>"$log" | tar -x -C "$out/src" 2>>"$log" || [ ! -f "$out/src/CMakeLists.txt" ]; then
    echo "the sources of commit $commit cannot be taken with git archive from $src" >"$out/unavailable"
    exit 0
fi
if ! { cmake -S "$out/src" -B "$out/build" -DCMAKE_BUILD_TYPE=Release &&
       cmake --build "$out/build" -j4 --target pack; } >>"$log" 2>&1; then
    echo "the host program of commit $commit does not build (see $log)" >"$out/unavailable"
    exit 0
fi
cp "$out/build/pack" "$out/pack"
rm -rf "$out/build" "$out/src"
