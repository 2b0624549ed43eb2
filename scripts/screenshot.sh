#!/usr/bin/env bash
# Renders the main window, with a small sample knowledge base, on Qt's
# offscreen platform (no display needed): docs/screenshot.png and, on a dark
# palette, docs/screenshot-dark.png; the edit page as docs/screenshot-edit.png
# and docs/screenshot-edit-dark.png.
# BUILD_DIR chooses the build directory (default: build).
set -euo pipefail
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"
cmake -S . -B "$build" -DLANJIAN_WERROR=ON >/dev/null
cmake --build "$build" --target lanjian_screenshot -j2
mkdir -p docs
shoot() { QT_QPA_PLATFORM=offscreen "$build/app/lanjian_screenshot" "$@"; }
shoot docs/screenshot.png
shoot --dark docs/screenshot-dark.png
shoot --edit docs/screenshot-edit.png
shoot --dark --edit docs/screenshot-edit-dark.png
echo "wrote docs/screenshot*.png"
