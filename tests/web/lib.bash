# Sourced by the web page tests' scripts: what the machine lacks ends the test as skipped (status
# 77), loudly; on CI (CI=true) it fails instead, since CI must run the web tests.
web_needs() {
  local missing=()
  for tool in "$@"; do command -v "$tool" >/dev/null 2>&1 || missing+=("$tool"); done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "##############################################################" >&2
  echo "# WEB TESTS NOT RUN: this machine lacks ${missing[*]}" >&2
  echo "# (Debian: chromium, firefox-esr, webkit2gtk-driver, xvfb, imagemagick, nodejs, npm, emscripten)" >&2
  echo "##############################################################" >&2
  if [ "${CI:-}" = true ]; then exit 1; fi
  exit 77
}
