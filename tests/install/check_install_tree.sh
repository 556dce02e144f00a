#!/usr/bin/env bash
# Installs the build tree given as $1 into a temporary prefix and checks what lands there: both
# programs executable, the desktop entry naming them and the icon, the icon a 32x32 PNG, the
# udev rule for the NXT's USB device, and quarvel-cli's manual page and bash completion. The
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
icon="$prefix/share/icons/hicolor/32x32/apps/quarvel.png"
check "icon is a PNG" '[ "$(head -c 8 "$icon" | od -An -tx1 | tr -d " \n")" = "89504e470d0a1a0a" ]'
check "icon is 32x32" '[ "$(od -An -tx1 -j16 -N8 "$icon" | tr -d " \n")" = "0000002000000020" ]'
rule="$prefix/lib/udev/rules.d/70-quarvel-nxt.rules"
check "udev rule matches the NXT" 'grep -q "ATTRS{idVendor}==\"0694\", ATTRS{idProduct}==\"0002\"" "$rule"'
check "udev rule grants the seat user" 'grep -q "TAG+=\"uaccess\"" "$rule" && grep -q "GROUP=\"plugdev\"" "$rule"'

check "quarvel-cli's manual page" 'grep -q "^.TH QUARVEL-CLI 1" "$prefix/share/man/man1/quarvel-cli.1"'
check "quarvel-cli's bash completion" 'grep -q "complete .*-F _quarvel_cli quarvel-cli" "$prefix/share/bash-completion/completions/quarvel-cli"'

[ "$failures" -eq 0 ]
