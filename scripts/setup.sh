#!/usr/bin/env bash
# Installs the Debian packages that are missing: `setup.sh run` those the build and the window need,
# `setup.sh web` also Emscripten for the web page, `setup.sh test` also those the tests, the
# benchmarks and the fuzzers need.
# As root it runs apt-get itself, otherwise through sudo (asking for the password when started from
# a terminal); failing both it prints the one apt-get line to run and stops.
set -euo pipefail

what=${1:-test}

run_packages=(
  build-essential cmake pkg-config python3
  libsdl2-dev libx11-dev libpng-dev libcli11-dev zlib1g-dev libzstd-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
web_packages=(emscripten)
test_packages=(
  clang libclang-rt-14-dev
  xvfb xauth xdotool wmctrl openbox imagemagick x11-utils strace valgrind
  time procps
  tiled zstd emscripten chromium
  lintian desktop-file-utils man-db fakeroot dpkg-dev file
)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  web) packages=("${run_packages[@]}" "${web_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 run|web|test" >&2; exit 2 ;;
esac
# The machine's own Node.js may come from outside Debian; Debian's is installed only when there is none.
if [ "$what" = test ] && ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

# One query for all (a query per package costs a third of a second, on every `make run`).
installed=" $(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null |
  awk '$NF == "installed" && $(NF-1) == "ok" {printf "%s ", $1}')"
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
  as_root=(sudo)  # asks for the password on the terminal
else
  echo "Missing packages. Run as root:" >&2
  echo "  apt-get update && $line" >&2
  exit 1
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -qq
"${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
