#!/usr/bin/env bash
# Compiles the help project into a .chm with chmcmd (Debian's fp-utils).
#   compile.sh OUTPUT.chm VERSION PRESENCE.md
# The sources are compiled in a scratch copy, so the tree stays clean: there
# "@VERSION@" becomes the build's version, and the tables of response_times.htm
# are written from the presence-sim runs recorded in PRESENCE.md. Any warning
# (a link to a missing file, a file missing from the project) fails the build:
# chmcmd itself only warns.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
output=$1 version=$2 presence=$3
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "help: no version given (got '$version')" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cp "$here"/*.hhp "$here"/*.hhc "$here"/*.hhk "$here"/*.htm "$here"/*.css "$work"/
cp "$here"/*.png "$work"/ 2>/dev/null || true
sed -i "s/@VERSION@/$version/g" "$work"/*.htm
python3 "$here/response_tables.py" "$presence" "$work/response_times.htm"
(cd "$work" && chmcmd Help_Fernshade.hhp) >"$work/chmcmd.log" 2>&1 || { cat "$work/chmcmd.log"; exit 1; }
if grep -Eqi '^(warning|error)' "$work/chmcmd.log"; then
    grep -Ei '^(warning|error)' "$work/chmcmd.log" >&2
    echo "help: chmcmd reported problems" >&2
    exit 1
fi
mkdir -p "$(dirname "$output")"
mv "$work/Help_Fernshade.chm" "$output.tmp"
mv "$output.tmp" "$output"
