#!/usr/bin/env bash
# make install DESTDIR=... PREFIX=... puts every file in its place, the desktop entry names the demo
# game under that prefix, and make uninstall takes it all away again.
source "$(dirname "$0")/lib.bash"

# A real install of this tree keeps its manifest (make uninstall reads it); the test's own must not
# take its place.
manifest=$BUILD/install_manifest.txt
if [ -f "$manifest" ]; then cp -p "$manifest" "$WORK/kept-manifest"; fi
restore_manifest() {
  if [ -f "$WORK/kept-manifest" ]; then cp -p "$WORK/kept-manifest" "$manifest"; else rm -f "$manifest"; fi
  rm -rf "$WORK"
}
trap restore_manifest EXIT

for prefix in /usr/local /opt/vornlens; do
  root=$WORK/root$(echo "$prefix" | tr / _)
  project_make install DESTDIR="$root" PREFIX="$prefix" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; exit 1; }
  top=$root$prefix
  expected=(
    bin/vornlens bin/vornlens-tool bin/vornlens-launch
    share/vornlens/demo-game/VORN.ROO share/vornlens/demo-game/vorn.dat share/vornlens/demo-game/VORN.TIT
    share/vornlens/demo-game/VORN.EGA share/vornlens/demo-game/VORN.CGA
    share/man/man1/vornlens.1.gz share/man/man1/vornlens-tool.1.gz share/man/man1/vornlens-launch.1.gz
    share/applications/vornlens.desktop
    share/icons/hicolor/16x16/apps/vornlens.png share/icons/hicolor/32x32/apps/vornlens.png
    share/icons/hicolor/48x48/apps/vornlens.png share/icons/hicolor/64x64/apps/vornlens.png
    share/icons/hicolor/128x128/apps/vornlens.png share/icons/hicolor/192x192/apps/vornlens.png
    share/icons/hicolor/256x256/apps/vornlens.png share/icons/hicolor/512x512/apps/vornlens.png
    share/doc/vornlens/README.md share/doc/vornlens/LICENSE share/doc/vornlens/demo/README.md
    share/doc/vornlens/strokes.md
  )
  for picture in "$SOURCE"/docs/strokes/*.png; do expected+=("share/doc/vornlens/strokes/$(basename "$picture")"); done
  printf '%s\n' "${expected[@]}" | sort >"$WORK/expected"
  (cd "$top" && find . -type f -o -type l | sed 's|^\./||' | sort) >"$WORK/found"
  check "$prefix: the installed files are those listed" diff -u "$WORK/expected" "$WORK/found"
  for program in vornlens vornlens-tool vornlens-launch; do
    check "$prefix: $program is executable" test -x "$top/bin/$program"
  done
  check "$prefix: nothing is installed outside the prefix" \
    test -z "$(cd "$root" && find . -type f | grep -v "^\.$prefix/")"

  entry=$top/share/applications/vornlens.desktop
  check "$prefix: desktop-file-validate accepts the entry without a remark" \
    test -z "$(desktop-file-validate "$entry" 2>&1 || echo "status $?")"
  check "$prefix: Path= is the installed demo game" \
    test "$(desktop_key "$entry" Path)" = "$prefix/share/vornlens/demo-game"
  check "$prefix: Exec= starts the launcher" test "$(desktop_key "$entry" Exec)" = vornlens-launch
  check "$prefix: the installed manual page names the prefix" \
    grep -q "$prefix/share/vornlens/demo" <(gzip -dc "$top/share/man/man1/vornlens.1.gz")
  check "$prefix: Icon= names the installed icon" test "$(desktop_key "$entry" Icon)" = vornlens
  check "$prefix: the installed tool exports a room of the installed demo" \
    "$top/bin/vornlens-tool" export --game "$top/share/vornlens/demo-game" --room 1 --out "$WORK/room-1.png"
  check "$prefix: the manual pages are gzip files" gzip -t "$top/share/man/man1/vornlens.1.gz" \
    "$top/share/man/man1/vornlens-tool.1.gz"

  project_make uninstall DESTDIR="$root" >"$WORK/uninstall.log" 2>&1 || { cat "$WORK/uninstall.log"; exit 1; }
  check "$prefix: make uninstall leaves no file" test -z "$(find "$root" -type f -o -type l)"
  for folder in share/vornlens share/doc/vornlens; do
    check "$prefix: make uninstall removes $folder" test ! -e "$top/$folder"
  done
done

# An install with nothing built (sudo make install before make build) builds nothing itself: it
# says so, fails, and writes nothing.
mkdir -p "$WORK/unbuilt"
if env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make --no-print-directory -C "$SOURCE" install BUILD="$WORK/unbuilt" \
  DESTDIR="$WORK/unbuilt-root" >"$WORK/unbuilt.log" 2>&1; then
  check "an install with nothing built fails" false
fi
check "an install with nothing built says to build first" grep -q "run 'make build' first" "$WORK/unbuilt.log"
check "an install with nothing built builds and writes nothing" \
  test -z "$(find "$WORK/unbuilt" "$WORK/unbuilt-root" -mindepth 1 2>/dev/null)"

# Brackets and stars in DESTDIR and PREFIX are plain characters of a path: files the user put among
# the installed ones (a capture beside the demo, a game of their own) stay with their folders.
root="$WORK/root[1]*"
prefix="/opt/vorn[lens"
project_make install DESTDIR="$root" PREFIX="$prefix" >"$WORK/install.log" 2>&1 || { cat "$WORK/install.log"; exit 1; }
top=$root$prefix
echo capture >"$top/share/vornlens/demo-game/capture-001.png"
mkdir -p "$top/share/vornlens/my-game"
echo rooms >"$top/share/vornlens/my-game/VORN.ROO"
project_make uninstall DESTDIR="$root" >"$WORK/uninstall.log" 2>&1 || { cat "$WORK/uninstall.log"; exit 1; }
check "brackets: the user's files stay" diff <(printf '%s\n' "$top/share/vornlens/demo-game/capture-001.png" \
  "$top/share/vornlens/my-game/VORN.ROO") <(find "$root" -type f -o -type l | sort)
check "brackets: the folders left empty go" test ! -e "$top/share/doc/vornlens"
finish
