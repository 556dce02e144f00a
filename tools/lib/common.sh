# Shared by tools/run and tools/test: the Debian packages the project needs, installed when
# missing (apt-get, through sudo when not root), and the plain build into build/.

QUARVEL_PACKAGES=(
  build-essential cmake pkg-config
  qt6-base-dev libgl-dev libpng-dev zlib1g-dev libusb-1.0-0-dev libsystemd-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  python3 python3-dbusmock dbus
  xvfb xauth imagemagick libx11-dev
)

quarvel_install_packages() {
  local missing=()
  local pkg
  for pkg in "${QUARVEL_PACKAGES[@]}"; do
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

# quarvel_build DIR [cmake options...]
quarvel_build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j "$(quarvel_jobs)"
}
