#!/bin/sh
# Builds the release archive from a build folder: the installed folder as `cmake --install` lays it out (the
# desktop entry and icon outside it aside, which each computer writes for itself), packed as
# Tavrenix-VERSION.tar.gz with that one folder, Tavrenix/, at its top, in OUTPUT-FOLDER (default: the build
# folder). Sign it with scripts/sign-release.sh.
set -eu
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 BUILD-FOLDER [OUTPUT-FOLDER]" >&2
    exit 64
fi
build=$1
output=${2:-$1}
stage=$output/release/Tavrenix
rm -rf "$output/release"
cmake --install "$build" --prefix "$stage" --component Unspecified
archive=$output/Tavrenix-$(cat "$stage/VERSION").tar.gz
tar --create --gzip --owner=0 --group=0 --numeric-owner --file "$archive" --directory "$output/release" Tavrenix
rm -rf "$output/release"
echo "$archive"
