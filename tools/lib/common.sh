# Shared by tools/run and tools/test: the Debian packages the project needs, installed when
# missing (apt-get, through sudo when not root), and the build into a folder.

# What building and showing the program and nxt-sim needs: the toolchain, Qt with its German
# texts, the libraries, and the virtual display with the screenshot tools for a machine without
# a display.
QUARVEL_RUN_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev qt6-translations-l10n libgl-dev libpng-dev zlib1g-dev libusb-1.0-0-dev libsystemd-dev
  xvfb xauth imagemagick libx11-dev
)
# What the tests and benchmarks need on top.
QUARVEL_TEST_PACKAGES=(
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbusmock dbus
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
