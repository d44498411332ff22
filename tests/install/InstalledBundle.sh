#!/usr/bin/env bash
# The installed bundle: the built one without its debug sections, and nothing else changed.
#   InstalledBundle.sh INSTALL_SCRIPT BUILT_BUNDLE [LIMIT_MB]
set -euo pipefail
install="${1:?install script}"; bundle="$(cd "${2:?built bundle}" && pwd)"
export VARN_INSTALL_LIMIT_MB="${3:-40}"
work="$(mktemp -d)"; trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

"$install" "$bundle" "$work/vst3" "$work/VARN.so.debug"
built="$bundle/Contents/x86_64-linux/VARN.so"
inst="$work/vst3/VARN.vst3/Contents/x86_64-linux/VARN.so"

# The same bundle layout.
(cd "$bundle" && find . | sort) > "$work/built.lst"
(cd "$work/vst3/VARN.vst3" && find . | sort) > "$work/inst.lst"
cmp -s "$work/built.lst" "$work/inst.lst" || { diff "$work/built.lst" "$work/inst.lst" >&2; fail "bundle layout differs"; }

# No debug sections, at most the limit, and a debug link to the kept debug information.
readelf -S -W "$inst" | grep -qE '\.(z)?debug_' && fail "installed library holds debug sections"
size=$(stat -c %s "$inst"); [ "$size" -le $((VARN_INSTALL_LIMIT_MB * 1024 * 1024)) ] || fail "installed library is $size bytes"
readelf -S -W "$inst" | grep -q '\.gnu_debuglink' || fail "no debug link"
readelf -S -W "$work/VARN.so.debug" | grep -qE '\.debug_info' || fail "debug file without debug information"

# The same code and data: every loaded section byte for byte.
for sec in .text .rodata .data .data.rel.ro .init_array .dynsym .dynstr; do
  objcopy -O binary --only-section="$sec" "$built" "$work/a.bin"
  objcopy -O binary --only-section="$sec" "$inst" "$work/b.bin"
  cmp -s "$work/a.bin" "$work/b.bin" || fail "section $sec differs"
done
# Every other file of the bundle unchanged.
(cd "$bundle" && find . -type f ! -name VARN.so -print0 | sort -z | xargs -0 sha256sum) > "$work/a.sum"
(cd "$work/vst3/VARN.vst3" && find . -type f ! -name VARN.so -print0 | sort -z | xargs -0 sha256sum) > "$work/b.sum"
cmp -s "$work/a.sum" "$work/b.sum" || fail "bundle files differ"
echo "installed library: $size bytes (built: $(stat -c %s "$built") bytes)"
