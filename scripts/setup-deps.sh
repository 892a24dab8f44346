#!/bin/sh
# Installs the Debian packages Logvane needs to build, run and test.
# As root it installs what is missing; otherwise it prints the exact
# apt-get line and fails, so the caller knows what to do.
set -eu

PACKAGES="build-essential cmake ninja-build pkg-config git python3
libgtest-dev libgmock-dev libbenchmark-dev
qt6-base-dev libgl-dev libusb-1.0-0-dev
libgeographiclib-dev clang libclang-rt-14-dev gpsbabel xvfb x11-utils strace
desktop-file-utils libxml2-utils man-db bsdextrautils help2man dpkg-dev fakeroot"

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -z "$missing" ]; then
  exit 0
fi

if [ "$(id -u)" -eq 0 ]; then
  echo "Installing:$missing" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >/dev/null || true
  apt-get install -y -qq --no-install-recommends $missing >/dev/null
  exit 0
fi

echo "Missing Debian packages. Run:" >&2
echo "  sudo apt-get install -y$missing" >&2
exit 1
