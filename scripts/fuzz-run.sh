#!/usr/bin/env bash
# Runs one libFuzzer target over a working corpus folder (created if missing, where new inputs
# go) and its seed folder, with the given libFuzzer options. A crash or a broken invariant leaves
# its input as crash-* / leak-* in the working folder's parent and fails.
#   scripts/fuzz-run.sh <target> <work-corpus> <seed-corpus> [libFuzzer options...]
set -euo pipefail
target=$(realpath "$1") work=$(realpath -m "$2") seeds=$(realpath -m "$3")
shift 3
mkdir -p "$work"
cd "$(dirname "$work")"
exec "$target" -artifact_prefix="$(dirname "$work")/$(basename "$target")-" "$@" "$work" "$seeds"
