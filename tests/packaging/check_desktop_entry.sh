#!/usr/bin/env bash
# The desktop entry as menus read it: desktop-file-validate finds nothing at
# all to say (errors, warnings and hints alike: a hint about two main
# categories means the viewer may be listed twice), and the entry names one
# main category, Graphics, with Viewer as its additional category. The
# AppStream metainfo lists the same categories.
# Usage: check_desktop_entry.sh <file.desktop> <file.metainfo.xml>
set -euo pipefail
desktop=$1
metainfo=$2

fail() {
  echo "check_desktop_entry: FAILED: $*" >&2
  exit 1
}

command -v desktop-file-validate >/dev/null || { echo "desktop-file-validate missing (desktop-file-utils)"; exit 77; }
said=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $said"
[ -z "$said" ] || fail "desktop-file-validate: $said"
grep -qx "Categories=Graphics;Viewer;" "$desktop" || fail "Categories: $(grep '^Categories=' "$desktop")"
categories=$(grep -o '<category>[^<]*</category>' "$metainfo" | sed 's|<[^>]*>||g' | paste -sd ';')
[ "$categories" = "Graphics;Viewer" ] || fail "metainfo categories: $categories"
echo "check_desktop_entry: passed"
