#!/usr/bin/env bash
# The viewer never opens a file for writing, creates, renames or removes one: the whole program on
# the demo game through replay, under strace, walking every screen and leaving through the exit screen.
# The one thing written is replay's own picture of the last screen (the exit screen's text picture),
# under a temporary name beside --out and then renamed to it; nothing else may change.
set -euo pipefail
build=$1
game=$build/demo-game
tool=$build/vornlens-tool
[ -f "$game/VORN.ROO" ] || { echo "no demo game in $game"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

keys=a,1,right,right,left,left,left,1,2,1,2,down,up,esc
strace -f -qq -o "$work/trace" \
  -e trace=open,openat,openat2,creat,rename,renameat,renameat2,unlink,unlinkat,mkdir,mkdirat,rmdir,truncate,ftruncate,link,linkat,symlink,symlinkat \
  "$tool" replay --game "$game" --keys "$keys" --out "$work/last-screen.png" >"$work/stdout"
grep -q "Feel free to send suggestions" "$work/stdout" || { echo "the walk did not reach the exit screen"; exit 1; }

bad=$(grep -E 'O_WRONLY|O_RDWR|O_CREAT|O_TRUNC|creat\(|rename|unlink|mkdir|rmdir|truncate|link\(|linkat\(|symlink' "$work/trace" \
      | grep -v -- '= -1 ENOENT' \
      | grep -v -E "openat\(AT_FDCWD, \"$work/\.last-screen\.png\.[0-9-]+\.tmp\", O_WRONLY\|O_CREAT\|O_EXCL" \
      | grep -v -E "rename\(\"$work/\.last-screen\.png\.[0-9-]+\.tmp\", \"$work/last-screen\.png\"\) = 0" || true)
if [ -n "$bad" ]; then
  echo "file system changes seen:"; echo "$bad"; exit 1
fi
[ -f "$work/last-screen.png" ] || { echo "replay wrote no picture of the exit screen"; exit 1; }
echo "1 passed, 0 failed"
