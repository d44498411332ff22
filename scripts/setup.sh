#!/usr/bin/env bash
# Sets up a new machine for VARN: build dependencies from apt, JUCE 8.0.6 from
# Debian's trixie source package (with Debian's patches and then the project's own,
# scripts/juce-patches, applied), then configures, builds, installs the bundle into
# ~/.vst3 and renders a short sound through it.
#
#   scripts/setup.sh            set up + build + install + render
#   scripts/setup.sh --deps     only install the apt dependencies and fetch JUCE
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$here}"
# The precompiled headers are cached too (ccache takes them with these two relaxations).
export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros}"
# A whole build is more than ccache keeps by default (5 GB): room for the build and its tests.
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-25G}"
# Debug information names the build folder; leave it out of the cache key so that a clone in
# another folder (CI) reuses what an earlier build compiled.
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
cache="${VARN_CACHE_DIR:-$HOME/.cache/varn}"
build="${VARN_BUILD_DIR:-$here/build}"
mkdir -p "$cache"
# juce_version, juce_dir (named by a hash of the project's patch series) and the series.
# shellcheck source=SCRIPTDIR/juce-tree.sh
source "$here/scripts/juce-tree.sh"

log() { printf '[setup] %s\n' "$*"; }

as_root() { if [ "$(id -u)" = 0 ]; then "$@"; else sudo "$@"; fi; }

# --- 1. build dependencies ---------------------------------------------------
pkgs=(build-essential cmake ninja-build ccache pkg-config dpkg-dev patch
      libx11-dev libxext-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev
      libasound2-dev libfreetype-dev libfontconfig1-dev libgl-dev libglu1-mesa-dev
      libcurl4-openssl-dev libflac-dev libogg-dev libvorbis-dev libpng-dev libjpeg-dev zlib1g-dev
      xvfb xauth libgl1-mesa-dri libgtest-dev libgmock-dev googletest libbenchmark-dev)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing: ${missing[*]}"
  as_root apt-get update -qq
  DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# --- 2. JUCE from Debian's source package ------------------------------------
if [ ! -f "$juce_dir/.varn-ready" ]; then
  dl="$cache/juce-src"
  mkdir -p "$dl"
  if ! ls "$dl"/juce_${juce_version}*.dsc >/dev/null 2>&1; then
    # A private apt configuration: the mirror comes from the machine's own sources.
    mirror=""
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] || continue
      mirror=$(awk '/^URIs:/ {print $2; exit}' "$f")
      case "$mirror" in *security*) mirror="";; esac
      [ -n "$mirror" ] && break
    done
    if [ -z "$mirror" ] && [ -f /etc/apt/sources.list ]; then
      mirror=$(awk '$1=="deb" && $0 !~ /security/ {for(i=2;i<=NF;i++) if ($i ~ /^[a-z]+:\/\//) {print $i; exit}}' /etc/apt/sources.list)
    fi
    [ -n "$mirror" ] || { echo "setup: no Debian mirror found in the machine's apt sources" >&2; exit 1; }
    apt_root="$cache/apt"
    mkdir -p "$apt_root/lists/partial" "$apt_root/cache/archives/partial" "$apt_root/etc"
    cat > "$apt_root/etc/trixie-src.sources" <<SRC
Types: deb-src
URIs: $mirror
Suites: trixie
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    aptopts=(-o "Dir::Etc::sourcelist=$apt_root/etc/trixie-src.sources" -o "Dir::Etc::sourceparts=-"
             -o "Dir::State::Lists=$apt_root/lists" -o "Dir::Cache=$apt_root/cache"
             -o "APT::Get::List-Cleanup=0")
    log "fetching the juce source package list (trixie)"
    apt-get "${aptopts[@]}" update -qq
    (cd "$dl" && apt-get "${aptopts[@]}" source --download-only juce)
  fi
  dsc=$(ls "$dl"/juce_${juce_version}*.dsc | head -n1) || { echo "setup: juce $juce_version source not available" >&2; exit 1; }
  # The three downloaded files are kept with their checksums and reused; a file that
  # changed since it was first fetched is not trusted.
  if [ -f "$dl/SHA256SUMS.local" ]; then
    (cd "$dl" && sha256sum --quiet -c SHA256SUMS.local) || { echo "setup: cached JUCE source files do not match their checksums; remove $dl" >&2; exit 1; }
  else
    (cd "$dl" && sha256sum juce_* > SHA256SUMS.local)
  fi
  rm -rf "$juce_dir.tmp"
  (cd "$dl" && dpkg-source --no-check -x "$(basename "$dsc")" "$juce_dir.tmp" >/dev/null)
  rm -f "$cache"/juce_*.orig.tar.* 2>/dev/null || true
  # dpkg-source applies debian/patches (quilt format 3.0) while unpacking; the project's own
  # follow, in the series' order, and the tree keeps the series' hash (CMake checks it).
  while IFS= read -r p; do
    patch -d "$juce_dir.tmp" -p1 --forward --batch --quiet < "$juce_patches_dir/$p" \
      || { echo "setup: $p does not apply to JUCE $juce_version" >&2; exit 1; }
  done < <(juce_patch_names)
  echo "$juce_patch_hash" > "$juce_dir.tmp/.varn-patches"
  rm -rf "$juce_dir"; mv "$juce_dir.tmp" "$juce_dir"
  touch "$juce_dir/.varn-ready"
  log "JUCE ready in $juce_dir (patch series $juce_patch_hash)"
fi

[ "${1:-}" = "--deps" ] && exit 0

# --- 3. configure, build, install, render ------------------------------------
launcher=()
command -v ccache >/dev/null && launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVARN_JUCE_DIR="$juce_dir" "${launcher[@]}"
cmake --build "$build" --parallel "$(nproc)"

bundle="$build/VARN_artefacts/RelWithDebInfo/VST3/VARN.vst3"
# The installed copy carries no debug sections (they stay in the build folder).
"$here/scripts/install-bundle.sh" "$bundle" "$HOME/.vst3"

"$build/varn_host" render "$HOME/.vst3/VARN.vst3" "$build/varn-demo.wav"
log "rendered $build/varn-demo.wav"
