#!/usr/bin/env bash
# Prepares this Debian machine to build and run Quenmark Pro: packages, third-party
# sources, the Wine prefix and a display. Everything it makes lives in the build
# folder; on a warm machine every step finds its work done and returns at once.
#
# Source it (". scripts/setup.sh") so that WINEPREFIX and DISPLAY stay exported.
set -e

QPX_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
QPX_BUILD=${QPX_BUILD:-$QPX_ROOT/build}
QPX_THIRD=$QPX_BUILD/third_party
mkdir -p "$QPX_BUILD" "$QPX_THIRD"

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }
log() { printf '[setup] %s\n' "$*" >&2; }

# --- packages -------------------------------------------------------------
QPX_PACKAGES="wine wine32:i386 wine64 fonts-wine g++-mingw-w64-i686 mingw-w64-tools libz-mingw-w64-dev \
duktape-dev xvfb xauth x11-utils imagemagick x11-apps cmake ninja-build googletest dpkg-dev unzip"

qpx_missing_packages() {
  local p missing=""
  for p in $QPX_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed' || missing="$missing $p"
  done
  printf '%s' "$missing"
}

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  log "adding the i386 architecture (wine32)"
  as_root dpkg --add-architecture i386
  QPX_NEED_UPDATE=1
fi

# apt-get source needs a deb-src stanza; copy the binary one when none exists.
if ! grep -rqs -E '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/; then
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    log "adding deb-src stanzas"
    # The security archive serves no sources here: copy only the main stanzas.
    awk -v RS= -v ORS='\n\n' '!/security/' /etc/apt/sources.list.d/debian.sources |
      sed -e 's/^Types: deb$/Types: deb-src/' |
      as_root tee /etc/apt/sources.list.d/qpx-deb-src.sources >/dev/null
  elif [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | grep -v security | sed -e 's/^deb /deb-src /' |
      as_root tee /etc/apt/sources.list.d/qpx-deb-src.list >/dev/null
  fi
  QPX_NEED_UPDATE=1
fi

missing=$(qpx_missing_packages)
if [ -n "$missing" ] || [ -n "${QPX_NEED_UPDATE:-}" ]; then
  log "installing:$missing"
  as_root apt-get update -qq
  # shellcheck disable=SC2086
  [ -z "$missing" ] || DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

# --- third-party sources ----------------------------------------------------
# The orig tarball of a source package, checked against the sha256 that its .dsc
# (itself verified by apt through the signed Sources index) records.
qpx_fetch_orig() { # package -> prints the tarball path
  local pkg=$1 dir=$QPX_THIRD/src-$1 dsc tar want have
  mkdir -p "$dir"
  dsc=$(ls "$dir"/*.dsc 2>/dev/null | head -1 || true)
  if [ -z "$dsc" ]; then
    log "downloading the $pkg source package"
    # The download succeeds even where unpacking complains; the checks below decide.
    (cd "$dir" && apt-get source --download-only "$pkg" >/dev/null 2>&1) || true
    dsc=$(ls "$dir"/*.dsc 2>/dev/null | head -1 || true)
  fi
  [ -n "$dsc" ] || { log "no $pkg source package"; return 1; }
  tar=$(ls "$dir"/*.orig.tar.* 2>/dev/null | grep -v '\.asc$' | head -1)
  [ -n "$tar" ] || { log "no $pkg orig tarball"; return 1; }
  want=$(awk -v f="$(basename "$tar")" '/^Checksums-Sha256:/{s=1;next} /^[^ ]/{s=0} s && $3==f {print $1}' "$dsc")
  have=$(sha256sum "$tar" | cut -d' ' -f1)
  if [ -z "$want" ] || [ "$want" != "$have" ]; then
    log "checksum mismatch for $tar"; rm -f "$dir"/*; return 1
  fi
  printf '%s' "$tar"
}

qpx_unpack() { # package destination
  local pkg=$1 dest=$2 tar
  [ -f "$dest/.qpx-unpacked" ] && return 0
  tar=$(qpx_fetch_orig "$pkg")
  rm -rf "$dest" && mkdir -p "$dest"
  tar -xf "$tar" -C "$dest" --strip-components=1
  touch "$dest/.qpx-unpacked"
}

qpx_unpack zlib "$QPX_THIRD/zlib"
qpx_unpack litehtml "$QPX_THIRD/litehtml"
if [ ! -f "$QPX_THIRD/duktape/duktape.c" ]; then
  mkdir -p "$QPX_THIRD/duktape"
  cp /usr/share/duktape/duktape.c /usr/share/duktape/duktape.h /usr/share/duktape/duk_config.h "$QPX_THIRD/duktape/"
fi

# --- display ----------------------------------------------------------------
# A wineserver started without a display can never create a window, so the display
# comes first. QPX_USE_DISPLAY=1 keeps the caller's DISPLAY (the run command does).
if [ -z "${QPX_USE_DISPLAY:-}" ] || [ -z "${DISPLAY:-}" ]; then
  QPX_DISPLAY_NUM=${QPX_DISPLAY_NUM:-77}
  export DISPLAY=:$QPX_DISPLAY_NUM
  if ! xdpyinfo -display "$DISPLAY" >/dev/null 2>&1; then
    log "starting Xvfb on $DISPLAY"
    rm -f "/tmp/.X$QPX_DISPLAY_NUM-lock" "/tmp/.X11-unix/X$QPX_DISPLAY_NUM"
    setsid -f Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp </dev/null >"$QPX_BUILD/xvfb.log" 2>&1
    for _ in $(seq 1 50); do xdpyinfo -display "$DISPLAY" >/dev/null 2>&1 && break; sleep 0.1; done
  fi
fi

# --- Wine prefixes ----------------------------------------------------------
# The main prefix is 64-bit Windows (WoW64: both registry views and file-system
# redirection are real). A second, 32-bit prefix runs the suites that must also see
# plain 32-bit Windows, with one registry view.
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
qpx_prefix() { # prefix-path arch
  local prefix=$1 arch=$2
  if [ ! -f "$prefix/.qpx-ready" ]; then
    log "creating the Wine prefix $prefix ($arch)"
    rm -rf "$prefix"
    WINEPREFIX=$prefix WINEARCH=$arch wineboot -i >/dev/null 2>&1 || true
    WINEPREFIX=$prefix wineserver -w || true
    # Debian's Wine does not find the fonts it ships; without them dialogs lose Tahoma.
    local fontdir="$prefix/drive_c/windows/Fonts" d
    mkdir -p "$fontdir"
    for d in /usr/share/wine/fonts /usr/lib/wine/fonts /usr/lib/x86_64-linux-gnu/wine/fonts /usr/lib/i386-linux-gnu/wine/fonts; do
      [ -d "$d" ] && cp -n "$d"/*.tt[fc] "$fontdir"/ 2>/dev/null || true
    done
    cat >"$QPX_BUILD/qpx-prefix.reg" <<'REG'
REGEDIT4

[HKEY_CURRENT_USER\Software\Wine\WineDbg]
"ShowCrashDialog"=dword:00000000

[HKEY_CURRENT_USER\Software\Wine\Drivers]
"Audio"=""
REG
    WINEPREFIX=$prefix wine regedit /s "$QPX_BUILD/qpx-prefix.reg" >/dev/null 2>&1
    WINEPREFIX=$prefix wineserver -w || true
    touch "$prefix/.qpx-ready"
  fi
  # Wine links the profile's shell folders (Desktop, Documents, ...) to the host's home.
  # The shortcut scans would then walk, and tests write links into, the real home
  # folder: give the prefix folders of its own.
  local link
  for link in "$prefix"/drive_c/users/*/*; do
    if [ -L "$link" ]; then rm -f "$link" && mkdir -p "$link"; fi
  done
  # One persistent wineserver per prefix: a warm test exe then starts quickly. The
  # services and the desktop start now, outside any test: a daemon that a test started
  # would inherit CTest's output pipe and keep that test "running" until its time-out.
  WINEPREFIX=$prefix wineserver -p >/dev/null 2>&1 || true
  WINEPREFIX=$prefix wine cmd /c exit </dev/null >/dev/null 2>&1 || true
}
qpx_prefix "$QPX_BUILD/wineprefix32" win32
qpx_prefix "$QPX_BUILD/wineprefix" win64
export WINEPREFIX=$QPX_BUILD/wineprefix
set +e
