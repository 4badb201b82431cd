#!/usr/bin/env bash
# Installs the Debian packages that are missing: `setup.sh run` those the build and the window need,
# `setup.sh web` also Emscripten (and Node.js) for the web page, `setup.sh test` also those the tests, the
# benchmarks and the fuzzers need. `setup.sh list WHAT` prints the packages of WHAT, one a line.
# As root it runs apt-get itself, otherwise through sudo (asking for the password when started from
# a terminal); failing both it says which packages are missing and the one command to run.
# Every way it stops prints what it tried and why; it never ends with a bare status.
set -uo pipefail

usage() {
  echo "usage: $0 run|web|test  (or: $0 list run|web|test)" >&2
  exit 2
}

list_only=false
if [ "${1:-}" = list ]; then
  list_only=true
  shift
fi
what=${1:-test}

run_packages=(
  build-essential cmake pkg-config python3
  libsdl2-dev libx11-dev libpng-dev libcli11-dev zlib1g-dev libzstd-dev libpugixml-dev
  libgtest-dev libgmock-dev libbenchmark-dev
)
web_packages=(emscripten)
test_packages=(
  clang libclang-rt-14-dev clang-format shellcheck
  xvfb xauth xdotool wmctrl openbox imagemagick x11-utils strace valgrind
  time procps unzip python3-xlib
  tiled zstd emscripten chromium firefox-esr webkit2gtk-driver
  lintian desktop-file-utils man-db fakeroot dpkg-dev file
)

case "$what" in
  run) packages=("${run_packages[@]}") ;;
  web) packages=("${run_packages[@]}" "${web_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) usage ;;
esac
# The page's build and tests take pinned npm packages. The machine's own Node.js may come from outside
# Debian; Debian's is installed only when there is none.
if [ "$what" != run ] && ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

if $list_only; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

stop() {
  echo "setup: $1" >&2
  shift
  for line in "$@"; do echo "  $line" >&2; done
  exit 1
}

if ! command -v dpkg-query >/dev/null 2>&1; then
  stop "dpkg-query was not found, so this is not a Debian system; install these packages with your system's own tools, then run make again:" "${packages[*]}"
fi

# One query for all (a query per package costs a third of a second, on every `make run`). dpkg-query
# ends with status 1 when any of the names is a package it never knew ("no packages found matching"),
# yet still lists the ones it knows: its status says nothing here, its listing says everything.
listing=$(dpkg-query -W -f='${Package} ${Status}\n' "${packages[@]}" 2>/dev/null)
installed=" $(awk '$NF == "installed" && $(NF-1) == "ok" {printf "%s ", $1}' <<<"$listing")"
missing=()
for p in "${packages[@]}"; do
  [[ "$installed" == *" $p "* ]] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  as_root=()
elif command -v sudo >/dev/null 2>&1 && sudo -n true 2>/dev/null; then
  as_root=(sudo -n)
elif command -v sudo >/dev/null 2>&1 && [ -t 0 ]; then
  as_root=(sudo) # asks for the password on the terminal
elif command -v sudo >/dev/null 2>&1; then
  stop "these Debian packages are missing: ${missing[*]}. Installing them needs root, and sudo cannot ask for a password without a terminal. Run as root:" "$line"
else
  stop "these Debian packages are missing: ${missing[*]}. Installing them needs root, and this is not root and has no sudo. Run as root:" "$line"
fi

echo "Installing the missing Debian packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
if ! "${as_root[@]}" apt-get update -qq; then
  stop "'${as_root[*]:+${as_root[*]} }apt-get update' failed (its message is above), so nothing was installed. Mend the package sources, then run as root:" "$line"
fi
if ! "${as_root[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"; then
  stop "'${as_root[*]:+${as_root[*]} }apt-get install' failed (its message is above), so the set-up is not complete. Run as root:" "$line"
fi
# A package that apt-get reports installed yet dpkg does not know would make every run try again.
listing=$(dpkg-query -W -f='${Package} ${Status}\n' "${missing[@]}" 2>/dev/null)
still=()
for p in "${missing[@]}"; do
  grep -qx "$p install ok installed" <<<"$listing" || still+=("$p")
done
if [ ${#still[@]} -gt 0 ]; then
  stop "apt-get ended well, yet these packages are still not installed: ${still[*]}. Run as root:" "apt-get install -y --no-install-recommends ${still[*]}"
fi
