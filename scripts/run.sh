#!/usr/bin/env bash
# Sets up the machine, builds, and starts LokmarUtilities from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec build/bin/LokmarUtilities "$@"
