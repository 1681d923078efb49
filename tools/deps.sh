#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Idempotent: does nothing when every package is present already.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config ccache
  libwxgtk3.2-dev librtaudio-dev librtmidi-dev libasound2-dev libasound2-plugins
  jackd2 libjack-jackd2-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth fonts-dejavu-core dbus-daemon
  # The run check (tools/run_check.sh) looks at and answers the windows.
  x11-utils xdotool
  # A decimal-comma locale, made below, for the settings' number tests.
  locales
  clang libclang-rt-14-dev lld
  libx11-dev
  # A window manager, which the suites on a display of their own start where
  # they check a window as a desktop shows it.
  openbox
  # A third-party effect plug-in (and the GL drivers its editor draws with)
  # for the host's end-to-end tests; they skip where it is missing.
  dragonfly-reverb-vst libgl1-mesa-dri
)
if [ "${1:-}" = "--run" ]; then
  # The program alone needs less than the tests.
  packages=(cmake ninja-build g++ pkg-config libwxgtk3.2-dev librtaudio-dev librtmidi-dev
            libasound2-dev libasound2-plugins jackd2 libjack-jackd2-dev fonts-dejavu-core)
fi
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
if [ "${1:-}" != "--run" ] && ! locale -a 2>/dev/null | grep -qx 'de_DE.utf8'; then
  echo "Making the locale de_DE.UTF-8"
  localedef -i de_DE -c -f UTF-8 de_DE.UTF-8
fi
