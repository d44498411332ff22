# shellcheck shell=bash
# shellcheck disable=SC2034,SC2154  # sets variables for the script that sources it, from its $here and $cache
# Sourced by the scripts: which JUCE tree this checkout builds against. Debian's JUCE source
# package with Debian's patches and then the project's own (scripts/juce-patches/series), unpacked
# by scripts/setup.sh into a folder named by the JUCE version and a hash of the series: a cache
# that holds a tree with other patches (an older checkout's, or none) is never taken for this
# one. CMakeLists.txt computes the same hash and checks it against the tree's .varn-patches.
# Sets juce_version, juce_patches_dir, juce_patch_hash, juce_dir (needs $here and $cache).
juce_version="8.0.6"
juce_patches_dir="$here/scripts/juce-patches"

# The patches the series names, in order (comments and blank lines left out).
juce_patch_names() {
  sed -e 's/#.*//' -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' "$juce_patches_dir/series" | grep -v '^$' || true
}

# Each patch's name and SHA-256, one "NAME SUM" a line, hashed; the first 16 hex digits.
juce_patch_hash="$(juce_patch_names | while IFS= read -r p; do
  printf '%s %s\n' "$p" "$(sha256sum < "$juce_patches_dir/$p" | cut -d' ' -f1)"
done | sha256sum | cut -c1-16)"
juce_dir="$cache/juce-$juce_version-$juce_patch_hash"
