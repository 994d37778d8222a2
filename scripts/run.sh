#!/usr/bin/env bash
# Sets up the machine with what running needs, builds only the programs, and starts
# LokmarUtilities from its program folder (build/bin).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh run
exec build/bin/LokmarUtilities "$@"
