#!/usr/bin/env bash
# Builds the Windows program with its tests and runs the Windows-only code for real under Wine:
# once with the default code page and once with the Chinese one (936). Real drags come from a
# Linux program, and real merges use the ffmpeg.exe of the release zip, unpacked as a user would.
# VANTREL_WINDOWS_TESTS, a regular expression, runs only the tests whose names it matches, at the
# default code page, and nothing else (while working on them).
set -euo pipefail
out=${1:-build-win}
here=$(cd "$(dirname "$0")/.." && pwd)
for lib in common display wine; do
  # shellcheck source=/dev/null
  . "$here/lib/$lib.sh"
done
# An X server of the run's own, never the display of the person who runs it: Wine's windows, the
# drags and the pointer the tests move are all on it.
private_display "$0" "$@"
bash "$here/release/windows.sh" "$out" ON
# The earlier layout, which the installer's test upgrades from.
bash "$here/release/windows-previous.sh" "$out"
out=$(cd "$out" && pwd)
wine_prefix "$out"
# A Chinese locale for Wine to take its code page from, built into a folder of our own.
locales=$out/locales
[ -d "$locales/zh_CN.UTF-8" ] || { mkdir -p "$locales"; localedef -i zh_CN -f UTF-8 "$locales/zh_CN.UTF-8"; }
# The release as a user downloads it: the zip unpacked into a folder whose path holds Chinese and
# spaces. The tests merge with the ffmpeg.exe it carries, with no other one on PATH.
unpacked="$out/发布 测试"
rm -rf "$unpacked" && mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$out/vantrel-$vantrel_version-windows-x64.zip")
# The two programs alone, in a folder of their own: what the program needs is inside it.
release="$unpacked/仅有 程序"
mkdir -p "$release"
cp "$unpacked/vantrel/vantrel_gui.exe" "$unpacked/vantrel/ffmpeg.exe" "$release/"

# Download-like media made by Debian's FFmpeg (tests/support/make_media.sh).
media=$out/test-media
bash tests/support/make_media.sh "$media"

# One Wine server for all the test processes, at the standard 96 DPI.
wine_server_start
trap 'wineserver -k || true' EXIT
set_wine_dpi 96

# The Linux side of the real drags and of the checksums, answering the tests' requests; the
# FFmpeg the Windows one must agree with is Debian 13's.
VANTREL_REFERENCE_FFMPEG=$(bash "$here/deps/debian-ffmpeg.sh" 13)
export VANTREL_REFERENCE_FFMPEG
# The two agree only where they are one version: Debian's current one and the one the release
# carries (pinned). When Debian moves on, the pin must follow before anything is compared.
reference_version=$("$VANTREL_REFERENCE_FFMPEG" -version | sed -n '1s/^ffmpeg version \([^ ]*\).*/\1/p')
pinned_version=$(pinned ffmpeg 4)
if [ "$reference_version" != "${pinned_version#*:}" ]; then
  echo "windows tests: Debian 13's ffmpeg is ${reference_version:-of no version}, the release carries ${pinned_version#*:}: pin Debian's (scripts/deps/sources.pin) before the two are compared" >&2
  exit 1
fi
helper=$out/linux-helper
rm -rf "$helper" && mkdir -p "$helper"
bash "$here/test/wine-linux-helper.sh" "$helper" &
helper_pid=$!
trap 'kill $helper_pid 2>/dev/null; wineserver -k || true' EXIT
VANTREL_LINUX_HELPER=$(winepath -w "$helper")
VANTREL_RELEASE_DIR=$(winepath -w "$release")
VANTREL_TEST_MEDIA=$(winepath -w "$media")
export VANTREL_LINUX_HELPER VANTREL_RELEASE_DIR VANTREL_TEST_MEDIA
if [ -n "${VANTREL_WINDOWS_TESTS:-}" ]; then
  ctest --test-dir "$out" -L wine -R "$VANTREL_WINDOWS_TESTS" --output-on-failure --no-tests=error
  exit 0
fi
echo "== Windows tests under Wine, default code page"
ctest --test-dir "$out" -L wine --output-on-failure --no-tests=error
echo "== Windows tests under Wine, code page 936"
LOCPATH=$locales LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 \
  ctest --test-dir "$out" -L wine -R '^win[.](Windows|Process)' --output-on-failure --no-tests=error
echo "== Windows window at 144 DPI (150 %) under Wine"
set_wine_dpi 144
VANTREL_EXPECTED_DPI=144 ctest --test-dir "$out" -L wine -R '^win[.]Windows[.]Scale' --no-tests=error \
  --output-on-failure
set_wine_dpi 96

echo "== The installer under Wine, in a fresh prefix of its own"
wineserver -k || true
bash "$here/test/installer.sh" "$out" "$media"
