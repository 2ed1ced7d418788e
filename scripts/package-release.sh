#!/bin/sh
# Builds the release archive from a build folder: everything `cmake --install` lays out in the installed
# folder (the desktop entry aside, which each computer writes for itself), packed as Tavrenix-VERSION.tar.gz
# with the folder's contents at the top, in OUTPUT-FOLDER (default: the build folder). Sign it with
# scripts/sign-release.sh.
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
tar --create --gzip --owner=0 --group=0 --numeric-owner --file "$archive" --directory "$stage" .
rm -rf "$output/release"
echo "$archive"
