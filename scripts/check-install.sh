#!/usr/bin/env bash
# Installs the built program into a temporary prefix as its package would,
# checks the desktop entry and the AppStream metainfo with their validators,
# compiles the MIME type, and builds the Debian package (cpack -G DEB) and
# checks what it holds. BUILD_DIR chooses the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
root="$(mktemp -d)"
trap 'rm -rf "$root"' EXIT

cmake --install "$build" --prefix "$root/usr" >/dev/null
# Clean means no error, warning or hint at all.
findings="$(desktop-file-validate "$root"/usr/share/applications/*.desktop)"
if [ -n "$findings" ]; then
  echo "$findings"
  exit 1
fi
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml
# It also notes that the prefix is not among the data directories searched.
update-mime-database "$root/usr/share/mime" 2>/dev/null

(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls "$build"/lanjian_*.deb)"
dpkg-deb --field "$deb" Package Version Depends
contents="$(dpkg-deb --contents "$deb")"
for installed in usr/bin/lanjian usr/bin/lanjian-export usr/share/doc/lanjian/copyright \
                 usr/share/applications/ usr/share/metainfo/ usr/share/mime/packages/ \
                 usr/share/icons/hicolor/scalable/apps/ \
                 usr/share/icons/hicolor/256x256/apps/; do
  grep -q "$installed" <<<"$contents" || { echo "the package lacks $installed"; exit 1; }
done
echo "installed, validated and packaged: $deb"
