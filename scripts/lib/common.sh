# Shared by the project's scripts: package installation and the wine server.

# What the native build (programs, tests, the demo builder) needs, and what
# the Windows build, its tests under wine and the packages add.
native_packages=(cmake ninja-build g++ googletest nlohmann-json3-dev)
packages=("${native_packages[@]}" g++-mingw-w64-x86-64-posix wine64 strace
  mandoc man-db lintian zip unzip dpkg-dev file python3-jsonschema python3-yaml ansible-core)

jobs() { nproc 2>/dev/null || echo 2; }

missing_packages() { # PACKAGE...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  echo "${missing[@]}"
}

install_packages() { # [PACKAGE...]: those named, or every package above
  local missing
  if [ $# -gt 0 ]; then
    missing=$(missing_packages "$@")
  else
    missing=$(missing_packages "${packages[@]}")
  fi
  [ -z "$missing" ] && return 0
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    echo "Please install these Debian packages first: $missing" >&2
    exit 1
  fi
  echo "== installing $missing"
  apt-get update -qq
  # shellcheck disable=SC2086
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing >/dev/null
}

export WINEPREFIX="$top/build/wine"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="

wineserver_bin() {
  if [ -x /usr/lib/wine/wineserver64 ]; then echo /usr/lib/wine/wineserver64
  elif [ -x /usr/lib/wine/wineserver ]; then echo /usr/lib/wine/wineserver
  else command -v wineserver; fi
}

# A persistent server makes each wine run cheap; its streams go to /dev/null
# so that it never holds the caller's output open.
start_wine() {
  mkdir -p "$WINEPREFIX"
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    echo "== initialising wine prefix"
    "$top/scripts/wine-run" wineboot --init </dev/null >/dev/null 2>&1 || true
  fi
  "$(wineserver_bin)" -p </dev/null >/dev/null 2>&1 || true
  # The first program of a new server starts wine's system services, which
  # keep the standard streams they inherit open; start them here, on
  # /dev/null, so that no later caller waits on its pipe for them.
  "$top/scripts/wine-run" wineboot </dev/null >/dev/null 2>&1 || true
}

stop_wine() {
  "$(wineserver_bin)" -k </dev/null >/dev/null 2>&1 || true
}
