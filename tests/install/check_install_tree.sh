#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build tree given as $1 into a temporary prefix and checks what lands there: the
# programs executable, the desktop entry naming them and the icon, the icon a PNG of its size at
# every size and an SVG, the AppStream metadata, the udev rule for the NXT's USB device, the
# gzipped manual pages, quarvel-cli's bash completion, the copyright file and the changelog. The
# prefix is removed on every way out.
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

failures=0
check() {
  if eval "$2"; then echo "ok: $1"; else echo "FAILED: $1"; failures=$((failures + 1)); fi
}

check "bin/quarvel is executable" '[ -x "$prefix/bin/quarvel" ]'
check "bin/nxt-sim is executable" '[ -x "$prefix/bin/nxt-sim" ]'
check "bin/quarvel-cli is executable" '[ -x "$prefix/bin/quarvel-cli" ]'
desktop="$prefix/share/applications/quarvel.desktop"
check "desktop entry starts quarvel" 'grep -qx "Exec=quarvel" "$desktop"'
check "desktop entry names the icon" 'grep -qx "Icon=quarvel" "$desktop"'
for size in 16 24 32 48 64 128 256; do
  icon="$prefix/share/icons/hicolor/${size}x${size}/apps/quarvel.png"
  check "$size px icon is a PNG" '[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d " \n")" = "89504e470d0a1a0a" ]'
  side=$(printf '%08x' "$size")
  check "$size px icon is ${size}x${size}" '[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d " \n")" = "$side$side" ]'
done
check "scalable icon is an SVG" 'grep -q "<svg " "$prefix/share/icons/hicolor/scalable/apps/quarvel.svg"'
check "AppStream metadata names the desktop entry" \
  'grep -q "<launchable type=\"desktop-id\">quarvel.desktop<" "$prefix/share/metainfo/org.quarvel.Quarvel.metainfo.xml"'
rule="$prefix/lib/udev/rules.d/70-quarvel-nxt.rules"
check "udev rule matches the NXT" 'grep -q "ATTRS{idVendor}==\"0694\", ATTRS{idProduct}==\"0002\"" "$rule"'
check "udev rule grants the seat user" 'grep -q "TAG+=\"uaccess\"" "$rule" && grep -q "GROUP=\"plugdev\"" "$rule"'
check "udev rule covers firmware-update mode, away from ModemManager" \
  'grep -q "ATTRS{idProduct}==\"6124\".*ENV{ID_MM_DEVICE_IGNORE}=\"1\"" "$rule"'

for page in quarvel quarvel-cli nxt-sim; do
  title=$(echo "$page" | tr a-z A-Z)
  check "$page's manual page, gzipped and dated" \
    'gzip -dc "$prefix/share/man/man1/$page.1.gz" | grep -Eq "^\.TH $title 1 \"[0-9]{4}-[0-9]{2}-[0-9]{2}\""'
done
doc="$prefix/share/doc/quarvel"
check "copyright file names the licence" 'grep -qx "License: GPL-3+" "$doc/copyright"'
check "changelog starts at the newest release" 'gzip -dc "$doc/changelog.gz" | head -1 | grep -q "^quarvel ([0-9.]*) "'
check "quarvel-cli's bash completion" 'grep -q "complete .*-F _quarvel_cli quarvel-cli" "$prefix/share/bash-completion/completions/quarvel-cli"'

[ "$failures" -eq 0 ]
