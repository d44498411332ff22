#!/usr/bin/env bash
# Installs the built VST3 bundle without its debug information.
#
#   scripts/install-bundle.sh BUNDLE DEST_FOLDER [DEBUG_FILE]
#
# Copies BUNDLE (e.g. build/VARN_artefacts/RelWithDebInfo/VST3/VARN.vst3) into DEST_FOLDER
# (e.g. ~/.vst3). The copy's shared library carries no debug sections; they are kept in
# DEBUG_FILE (default: "<name>.so.debug" beside the built bundle, outside it), which the installed
# library names in its debug link, so a crash in a host can still be symbolised from the
# build folder. The built bundle itself is left as it is. Fails when the installed library
# still holds debug sections or is larger than 40 MB (VARN_INSTALL_LIMIT_MB: a sanitizer build's
# instrumented code alone is several hundred MB).
set -euo pipefail
bundle="$(cd "${1:?bundle}" && pwd)"; dest="${2:?destination folder}"
name="$(basename "$bundle" .vst3)"
so="$bundle/Contents/x86_64-linux/$name.so"
debug="${3:-$(dirname "$bundle")/$name.so.debug}"
[ -f "$so" ] || { echo "install-bundle: no library at $so" >&2; exit 1; }
for tool in objcopy readelf; do
  command -v "$tool" >/dev/null || { echo "install-bundle: $tool is missing (binutils)" >&2; exit 1; }
done

# The debug information, kept once per build: written again only when the library changed.
if [ ! -f "$debug" ] || [ "$so" -nt "$debug" ]; then
  objcopy --only-keep-debug "$so" "$debug.tmp"
  mv "$debug.tmp" "$debug"
fi

mkdir -p "$dest"
staged="$dest/.$name.vst3.installing"
rm -rf "$staged"
cp -a "$bundle" "$staged"
out="$staged/Contents/x86_64-linux/$name.so"
objcopy --strip-debug --add-gnu-debuglink="$debug" "$so" "$out"

# The check: no debug section left, and a size a host can scan and copy quickly.
if readelf -S -W "$out" | grep -qE '\.(z)?debug_'; then
  echo "install-bundle: $out still holds debug sections" >&2; rm -rf "$staged"; exit 1
fi
size=$(stat -c %s "$out"); limit="${VARN_INSTALL_LIMIT_MB:-40}"
if [ "$size" -gt $((limit * 1024 * 1024)) ]; then
  echo "install-bundle: $out is $size bytes, more than $limit MB" >&2; rm -rf "$staged"; exit 1
fi

rm -rf "$dest/$name.vst3"
mv "$staged" "$dest/$name.vst3"
printf 'installed %s (%s, %d MB; debug information in %s)\n' "$dest/$name.vst3" "$name.so" \
  $(( (size + 524288) / 1048576 )) "$debug"
