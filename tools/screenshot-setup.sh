#!/bin/sh
# Takes the documentation's screenshots of the first-time setup page and of every page of the
# database wizard on a virtual X display and writes them to docs/images/. The wizard really sets
# up a database, so a private PostgreSQL is started for the run (as the database tests do).
# Needs the Debian packages xvfb and postgresql. Usage: tools/screenshot-setup.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target app_database_tests
state="$build/tests/db/pg-server.env"
"$root/tests/db/pg-start.sh" "$state"
# The buttons take their faces from the Images folder beside the running program.
images_link=""
if [ ! -e "$build/tests/Images" ]; then
    ln -s "$build/bin/Images" "$build/tests/Images"
    images_link="$build/tests/Images"
fi
trap '"$root/tests/db/pg-stop.sh" "$state"; [ -z "$images_link" ] || rm -f "$images_link"' EXIT
LOKMAR_SCREENSHOT_DIR="$root/docs/images" QT_QPA_PLATFORM=xcb \
    xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
    "$build/tests/app_database_tests" \
    --gtest_filter='SetupPage.FirstStartSetsUpTheDatabaseWithTheWizardAndReachesTheMainWindow'
