#!/usr/bin/env bash
# The manual pages render without a warning, and they cannot drift from the programs: every
# subcommand that `vornlens-tool --help` lists has its own section, and every option that a --help
# of either program lists appears in its page.
source "$(dirname "$0")/lib.bash"

for page in vornlens vornlens-tool vornlens-launch; do
  file=$BUILD/packaging/$page.1
  MANWIDTH=80 man --warnings -l "$file" >"$WORK/$page.txt" 2>"$WORK/$page.warnings" || true
  check "$page.1 renders" test -s "$WORK/$page.txt"
  check "$page.1 renders without warnings: $(cat "$WORK/$page.warnings")" test ! -s "$WORK/$page.warnings"
  # Plain ASCII (man leaves out the overstrikes when not writing to a terminal) and wide lines, so
  # that options are neither turned into Unicode dashes nor broken.
  LC_ALL=C MANWIDTH=200 man -l "$file" >"$WORK/$page.plain" 2>/dev/null
  check "$page.1 shows this version" grep -q "Vornlens $(built_version)" "$WORK/$page.plain"
  check "$page.1 names no placeholder" test -z "$(grep -E '@[a-z_]+@|(^| )prefix/' "$WORK/$page.plain")"
done

# Option names at the start of --help's lines: "-h,--help ...", "--game TEXT:DIR ...".
help_options() { sed -nE 's/^ +((-[A-Za-z0-9],)?--[A-Za-z0-9-]+).*/\1/p' | tr , '\n'; }
documented() {  # documented PAGE WORD: the word stands on its own in the rendered page
  grep -qE -- "(^|[^A-Za-z0-9-])$2([^A-Za-z0-9-]|\$)" "$WORK/$1.plain"
}

tool=$BUILD/vornlens-tool
"$tool" --help >"$WORK/tool-help"
subcommands=$(awk '/^Subcommands:/ { listing = 1; next } listing && /^  [a-z]/ { print $1 }' "$WORK/tool-help")
check "vornlens-tool --help lists subcommands" test -n "$subcommands"
for option in $(help_options <"$WORK/tool-help"); do
  check "vornlens-tool.1 documents $option" documented vornlens-tool "$option"
done
for subcommand in $subcommands; do
  check "vornlens-tool.1 has a section for $subcommand" grep -qE "^   $subcommand\$" "$WORK/vornlens-tool.plain"
  "$tool" "$subcommand" --help >"$WORK/help-$subcommand"
  for option in $(help_options <"$WORK/help-$subcommand"); do
    check "vornlens-tool.1 documents $subcommand $option" documented vornlens-tool "$option"
  done
done

# The viewer's usage names its options in its first line ("Usage: vornlens [--help | --version]").
"$BUILD/vornlens" --help >"$WORK/viewer-help"
viewer_options=$({
  sed -n 's/^Usage: vornlens //p' "$WORK/viewer-help" | grep -oE -- '--?[A-Za-z0-9][A-Za-z0-9-]*'
  help_options <"$WORK/viewer-help"
} | sort -u)
check "vornlens --help names its options" test -n "$viewer_options"
for option in $viewer_options; do
  check "vornlens.1 documents $option" documented vornlens "$option"
done
finish
