#!/bin/sh
# Takes the screenshots of the main window for the README and docs/: the program in a temporary
# program folder, the simulated handle on COM7, a virtual X display. The first shows the handle
# loaded; the second the panel in card edit mode with a refused card box, typed as a technician
# would (xdotool clicks and keys); the third a factory-fresh handle; the fourth the first window
# of the shipped settings, searching with no handle anywhere.
# Needs the Debian packages xvfb and xdotool. Usage: tools/screenshot-main.sh [build folder]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cmake --build "$build" --target LokmarUtilities handle-sim lokmar-grab-screen lokmar_images

folder=$(mktemp -d "${TMPDIR:-/tmp}/lokmar-screenshot-XXXXXX")
trap 'rm -rf "$folder"' EXIT
cp "$build/bin/LokmarUtilities" "$root/dist/Setting.ini" "$folder/"
cp -r "$build/bin/Images" "$folder/"
mkdir -p "$folder/dosdevices" "$folder/Restart"
# The utility identity, COM7 remembered, short waiting times so the read is quick.
sed -i -e 's/^optLiteModeNoDB=.*/optLiteModeNoDB=1/' \
       -e 's/^optAutoConnectCOM=.*/optAutoConnectCOM=7/' \
       -e 's/^optShowInSysTray=.*/optShowInSysTray=0/' \
       -e 's/^optCmdResponseTime1=.*/optCmdResponseTime1=100/' \
       -e 's/^optCmdResponseTime2=.*/optCmdResponseTime2=100/' \
       -e 's/^optScanCOMInterval=.*/optScanCOMInterval=1000/' "$folder/Setting.ini"

cat > "$folder/take.sh" <<EOS
#!/bin/sh
set -eu
"$build/tests/handle-sim" --dosdevices "$folder/dosdevices" --port 7 \
    --id LMID-0000000007A --fields "01=011;02=Model 1;04=Rack door A;05=front;06=Zone1;07=Rack7;08=2026/12/17 09:00" \
    --slots "0=12345678;7=00000001" > "$folder/sim.log" 2>&1 &
sim=\$!
sleep 1
"$folder/LokmarUtilities" > "$folder/program.log" 2>&1 &
program=\$!
# Start-up, the port probe and the full read of 72 frames at about 0.2 s each.
sleep 30
"$build/tools/lokmar-grab-screen" "$root/docs/images/main-window.png" 0 0 1024 680
# Card Edit, then seven digits in the fourth card box, then a click on the fifth: refused.
xdotool mousemove 829 62 click 1
sleep 2
xdotool mousemove 628 156 click 1
xdotool type --delay 100 1234567
xdotool mousemove 628 179 click 1
sleep 2
"$build/tools/lokmar-grab-screen" "$root/docs/images/panel-edit-refused-card.png" 0 0 1024 680
kill \$program \$sim
wait \$program \$sim 2>/dev/null || true
# A factory-fresh handle (the ID alone): the panel's red line asks for zone and rack.
"$build/tests/handle-sim" --dosdevices "$folder/dosdevices" --port 7 \
    --id LMID-0000000007A > "$folder/sim-empty.log" 2>&1 &
sim=\$!
sleep 1
"$folder/LokmarUtilities" > "$folder/program-empty.log" 2>&1 &
program=\$!
sleep 30
"$build/tools/lokmar-grab-screen" "$root/docs/images/main-window-empty-handle.png" 0 0 1024 680
kill \$program \$sim
wait \$program \$sim 2>/dev/null || true
# The first window of the shipped settings: no handle anywhere, the search on the first port.
"$folder/first/LokmarUtilities" > "$folder/program-first.log" 2>&1 &
program=\$!
sleep 30
"$build/tools/lokmar-grab-screen" "$root/docs/images/first-window-searching.png" 0 0 1024 680
kill \$program
wait \$program 2>/dev/null || true
EOS
mkdir -p "$folder/first"
cp "$build/bin/LokmarUtilities" "$root/dist/Setting.ini" "$folder/first/"
cp -r "$build/bin/Images" "$folder/first/"
chmod +x "$folder/take.sh"
mkdir -p "$root/docs/images"
QT_QPA_PLATFORM=xcb xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
    "$folder/take.sh"
echo "written: docs/images/main-window.png docs/images/panel-edit-refused-card.png" \
    "docs/images/main-window-empty-handle.png docs/images/first-window-searching.png"
