#!/usr/bin/env bash
# Builds the Debian package in build/ (or $BUILD_DIR), checks that it holds exactly what
# `cmake --install` lays out, and validates its desktop entry and AppStream metainfo.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD_DIR:-build}
cmake --build "$build" --parallel "${JOBS:-$(nproc)}" \
  --target tessarin stage_language stage_help reference_archive program_icons
rm -f "$build"/tessarin_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls "$build"/tessarin_*.deb)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
DESTDIR="$work/install" cmake --install "$build" --prefix /usr >/dev/null
dpkg-deb -x "$deb" "$work/package"
diff <(cd "$work/install" && find . -type f | sort) <(cd "$work/package" && find . -type f | sort)

desktop-file-validate "$work/package/usr/share/applications/org.tessarin.Tessarin.desktop"
appstreamcli validate --no-net "$work/package/usr/share/metainfo/org.tessarin.Tessarin.metainfo.xml"
echo "$deb: $(dpkg-deb -f "$deb" Depends)"
