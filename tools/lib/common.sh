# SPDX-License-Identifier: GPL-3.0-or-later
# Shared by tools/run and tools/test: the Debian packages the project needs, installed when
# missing (apt-get, through sudo when not root), and the build into a folder.

# What building and showing the program and nxt-sim needs: the toolchain, Qt with its German
# texts, the libraries, and the virtual display with the screenshot tools for a machine without
# a display.
QUARVEL_RUN_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev libpng-dev zlib1g-dev libusb-1.0-0-dev libsystemd-dev
  libunicorn-dev
  xvfb xauth imagemagick libx11-dev
)
# What the tests, benchmarks, the fuzz run and the package's checks need on top (zsh and fish
# for the syntax check of quarvel-cli's completions).
QUARVEL_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbusmock dbus
  clang libclang-rt-14-dev clang-format
  lintian desktop-file-utils appstream mandoc
  zsh fish
  gcc-arm-none-eabi nxt-firmware
)
QUARVEL_PACKAGES=("${QUARVEL_RUN_PACKAGES[@]}" "${QUARVEL_TEST_PACKAGES[@]}")

# quarvel_install_packages [PACKAGE...]: the given packages, or all of QUARVEL_PACKAGES.
quarvel_install_packages() {
  local wanted=("$@")
  [ ${#wanted[@]} -gt 0 ] || wanted=("${QUARVEL_PACKAGES[@]}")
  local missing=()
  local pkg
  for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# quarvel_fuzz SECONDS: builds build-fuzz with clang and runs the driver's fuzz target for that
# long on a fresh corpus, failing on any crash, leak, sanitizer report or an input that takes more
# than 10 s.
quarvel_fuzz() {
  local seconds=$1 corpus log
  quarvel_build build-fuzz -DQUARVEL_FUZZ=ON -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++
  corpus=$(mktemp -d)
  log=$(mktemp)
  if ! build-fuzz/tests/fuzz/driver_fuzz -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
      -dict=tests/fuzz/driver_fuzz.dict -artifact_prefix=build-fuzz/ "$corpus" 2>"$log"; then
    cat "$log"
    rm -rf "$corpus" "$log"
    return 1
  fi
  grep -E '^#[0-9]+[[:space:]]+(INITED|DONE)|^Done|stat::number_of_executed_units|stat::peak_rss_mb' "$log"
  rm -rf "$corpus" "$log"
}

# quarvel_check_package BUILD_DIR: makes the Debian package from the build, checks it and what
# it carries (lintian without errors or warnings beyond dist/lintian-overrides, the desktop
# entry, the AppStream metadata, the manual pages), then installs it with its dependencies,
# asks the installed program its version and removes the package again, leaving none of its
# files behind.
quarvel_check_package() {
  local build=$1 deb report status=0 sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  rm -f "$build"/quarvel_*.deb
  (cd "$build" && cpack -G DEB >/dev/null)
  deb=$(realpath "$build"/quarvel_*.deb)
  report=$(lintian --fail-on error,warning --display-info --show-overrides "$deb" 2>&1) || status=$?
  echo "lintian $(basename "$deb"):"
  printf '%s\n' "$report" | grep -v '^running with root privileges' || true
  [ "$status" -eq 0 ] || { echo "lintian found errors or warnings"; return 1; }
  desktop-file-validate dist/quarvel.desktop
  appstreamcli validate --no-net dist/quarvel.metainfo.xml
  mandoc -T lint -W warning dist/*.1
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    -o DPkg::Lock::Timeout=300 "$deb" >/dev/null
  /usr/bin/quarvel --version || status=1
  [ -f /usr/share/man/man1/quarvel.1.gz ] && [ -f /usr/share/metainfo/org.quarvel.Quarvel.metainfo.xml ] || status=1
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get purge -y -qq -o DPkg::Lock::Timeout=300 quarvel >/dev/null
  if [ -e /usr/bin/quarvel ] || [ -e /usr/share/doc/quarvel ] || dpkg-query -W quarvel >/dev/null 2>&1; then
    echo "the package left files or its record behind"
    return 1
  fi
  [ "$status" -eq 0 ] || { echo "the installed package lacks what it should hold"; return 1; }
  echo "installed and removed $(basename "$deb")"
}

quarvel_jobs() {
  nproc 2>/dev/null || echo 2
}

# quarvel_build DIR [cmake options...]: configures and builds every target.
quarvel_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$(quarvel_jobs)"
}
