# Sourced by the run and test commands: makes sure the Debian packages the console needs are there.
# As root it installs what is missing (apt-get update once, then apt-get install -y); otherwise it
# prints the one line to run and stops.
birzha_require_packages() {
    local missing=() pkg
    for pkg in "$@"; do
        dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them once with:" >&2
        echo "  sudo apt-get install -y ${missing[*]}" >&2
        exit 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Runs a cmake configure or build. When BIRZHA_BUILD_LOCK names a file, the step holds that lock, so
# that several checkouts on one machine never build at the same time.
birzha_cmake() {
    if [ -n "${BIRZHA_BUILD_LOCK:-}" ]; then
        flock "$BIRZHA_BUILD_LOCK" cmake "$@"
    else
        cmake "$@"
    fi
}

# The Debian release the packages are named for (its major number: 12, 13, ...), from os-release.
birzha_debian_release() {
    (. /etc/os-release 2>/dev/null && echo "${VERSION_ID%%.*}")
}

# A package name differs between releases in two places. Qt Charts' CMake package needs the OpenGL
# module's files: Debian 12 ships them as libqt6opengl6-dev, later releases in qt6-base-dev itself
# (where libqt6opengl6-dev is only a name qt6-base-dev provides, which the installed-package check
# cannot see). The sanitizer and libFuzzer runtimes belong to the release's default clang: clang 14
# on Debian 12, clang 19 on Debian 13; another release asks apt which clang its clang package means.
birzha_release_build_packages() {
    case "$(birzha_debian_release)" in
    12) echo libqt6opengl6-dev ;;
    esac
}
birzha_release_check_packages() {
    local major
    case "$(birzha_debian_release)" in
    12) major=14 ;;
    13) major=19 ;;
    *) major=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: clang-\([0-9][0-9]*\)$/\1/p' | head -1) ;;
    esac
    [ -n "$major" ] && echo "libclang-rt-$major-dev"
    return 0
}

# The journal window's chart: Qt Charts (with the OpenGL module's files, above). Qt's own dialogs
# speak Russian with Qt's Russian translations. The network board (birzha-board): Qt HTTP Server with
# Qt WebSockets for its live stream; its QR code in the console: libqrencode, found through pkg-config.
# The icon's bitmap sizes are drawn from its SVG by rsvg-convert (librsvg2-bin, so named on both releases).
# shellcheck disable=SC2207 # the release's names are single words
BIRZHA_BUILD_PACKAGES=(g++ cmake ninja-build qt6-base-dev qt6-charts-dev fonts-dejavu-core qt6-translations-l10n
    qt6-httpserver-dev qt6-websockets-dev libqrencode-dev pkg-config librsvg2-bin $(birzha_release_build_packages))
# The sanitizer build and the fuzz targets use clang with its sanitizer and libFuzzer runtimes (above);
# the formatting check uses clang-format, the static analysis clang-tidy (run-clang-tidy); the
# summary's report is read back with pdftotext (poppler-utils).
# shellcheck disable=SC2207
BIRZHA_CHECK_PACKAGES=(clang clang-format clang-tidy poppler-utils $(birzha_release_check_packages))
# The tests that need a real desktop: an X server of their own with a window manager (scripts/xsession.sh);
# the recovery suite presses keys in the real program with xdotool.
# xrandr splits the test desktop into two monitors for the projector board; zbarimg reads the QR code
# the console draws; setxkbmap gives the keyboard round the Russian layout.
BIRZHA_DESKTOP_PACKAGES=(xvfb openbox x11-utils xdotool x11-xserver-utils zbar-tools x11-xkb-utils)
# The network board's page in a real browser: headless Chromium driven by Selenium through Debian's
# own driver, so nothing is fetched.
BIRZHA_BROWSER_PACKAGES=(chromium chromium-driver python3-selenium)
# The benchmarks: Google Benchmark, callgrind for instruction counts, Python for the table; click to
# drawn runs on a real desktop too (BIRZHA_DESKTOP_PACKAGES).
BIRZHA_BENCH_PACKAGES=(libbenchmark-dev valgrind python3)
# The installation checks of the test suite: the desktop entry's and the AppStream metadata's
# validators, man for the manual pages' warnings and rendering, locales for a Russian locale to render
# them in (made in the test's own folder), Python for a free port for the network board.
BIRZHA_INSTALL_CHECK_PACKAGES=(desktop-file-utils appstream man-db locales python3)
# The Debian package: dpkg-shlibdeps (dpkg-dev) finds its dependencies, file and binutils serve
# CPack and dpkg-shlibdeps, lintian checks the result.
BIRZHA_PACKAGE_PACKAGES=(dpkg-dev file binutils lintian)
