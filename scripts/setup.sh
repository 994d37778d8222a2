#!/usr/bin/env bash
# Installs the missing Debian packages, then configures and builds into build/.
#   scripts/setup.sh run    only what running needs: the program, the starter, the backup engine,
#                           the simulated handle, the shipped files and the images
#   scripts/setup.sh        (or "test") everything: the tests, benchmarks and tools as well
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-test}

lists=(scripts/packages-run.txt)
[ "$mode" = run ] || lists+=(scripts/packages-test.txt)
mapfile -t wanted < <(cat "${lists[@]}" | grep -vE '^\s*(#|$)')
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "$mode" = run ]; then
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOKMAR_BUILD_TESTS=OFF
    cmake --build build -j "$(nproc)" --target LokmarUtilities Lokmar_Starter \
        LokmarManager_BackupEngine handle-sim lokmar_dist lokmar_images
else
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLOKMAR_BUILD_TESTS=ON
    cmake --build build -j "$(nproc)"
fi
