#!/usr/bin/env bash
# make deb builds vornlens_<version>_<arch>.deb; lintian finds no error or warning in it; unpacked
# (dpkg -x, nothing installed on the machine) its programs run on its own demo game, and its menu
# entry starts the viewer in a folder that the package holds.
source "$(dirname "$0")/lib.bash"

version=$(built_version)
deb=$WORK/out/vornlens_${version}_$(dpkg --print-architecture).deb
project_make deb PACKAGE_DIR="$WORK/out" >"$WORK/deb.log" 2>&1 || { cat "$WORK/deb.log"; exit 1; }
[ -f "$deb" ] || { echo "FAIL: $deb was not made"; ls -l "$WORK/out"; exit 1; }
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"

# Warnings are mended, not kept (README, "Installing" names the remaining notes).
lintian_status=0
lintian --tag-display-limit 0 "$deb" >"$WORK/lintian" 2>&1 || lintian_status=$?
cat "$WORK/lintian"
check "lintian ran and found no error (status $lintian_status)" test "$lintian_status" -eq 0
check "lintian reports no error or warning" test -z "$(grep -E '^[EW]: ' "$WORK/lintian")"

dpkg-deb -f "$deb" Version >"$WORK/control-version"
check "the package's version is the programs' one" test "$(cat "$WORK/control-version")" = "$version"
depends=$(dpkg-deb -f "$deb" Depends)
for library in libc6 libsdl2 libpng16; do
  check "Depends names $library (found by dpkg-shlibdeps): $depends" grep -q "$library" <<<"$depends"
done

root=$WORK/root
dpkg -x "$deb" "$root"
demo=$root/usr/share/vornlens/demo-game
check "vornlens-tool --version from the package" test "$("$root/usr/bin/vornlens-tool" --version)" = "vornlens-tool $version"
check "vornlens --version from the package" test "$("$root/usr/bin/vornlens" --version)" = "vornlens $version"
check "the package's tool exports room 1 of the package's demo" \
  "$root/usr/bin/vornlens-tool" export --game "$demo" --room 1 --out "$WORK/packaged.png"
"$BUILD/vornlens-tool" export --game "$BUILD/demo-game" --room 1 --out "$WORK/built.png"
check "the packaged room 1 is the built one" cmp -s "$WORK/packaged.png" "$WORK/built.png"

check "Recommends names the launcher's folder choosers" test "$(dpkg-deb -f "$deb" Recommends)" = "zenity | kdialog"
check "the package's launcher prints its usage" grep -q "^Usage: vornlens-launch" <("$root/usr/bin/vornlens-launch" --help)

entry=$root/usr/share/applications/vornlens.desktop
check "desktop-file-validate accepts the package's entry without a remark" \
  test -z "$(desktop-file-validate "$entry" 2>&1 || echo "status $?")"
path=$(desktop_key "$entry" Path)
check "Path= ($path) is the demo game under /usr" test "$path" = /usr/share/vornlens/demo-game
for file in VORN.ROO vorn.dat VORN.TIT VORN.EGA VORN.CGA; do
  check "the folder of Path= holds $file" test -f "$root$path/$file"
done
check "the package holds the icon that Icon= names" \
  test -f "$root/usr/share/icons/hicolor/48x48/apps/$(desktop_key "$entry" Icon).png"
check "the copyright file refers to the GPL" grep -q "^License: GPL-2+" "$root/usr/share/doc/vornlens/copyright"
check "the changelog names this version" \
  grep -q "^vornlens ($version)" <(gzip -dc "$root/usr/share/doc/vornlens/changelog.gz")
finish
