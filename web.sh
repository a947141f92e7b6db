#!/usr/bin/env bash
# The game in the browser (WebAssembly + WebGL 2):
#   ./web.sh [--port N] [--host ADDR]   install what is missing, build into build-web/, serve
#                                        build-web/site/ on http://127.0.0.1:8080/
#   ./web.sh --build                     install and build only
#   ./web.sh --test                      install, build, and run the browser tests in chromium,
#                                        firefox-esr and WebKitGTK (ZL_WEB_ENGINES=chromium,... picks)
# The libraries (SDL2, Bullet, SQLite, PCRE2) are built once from Debian's source packages
# into ${ZL_WEB_CACHE:-~/.cache/zestlow-web}, keyed by their versions.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
mode=serve
port=8080
host=127.0.0.1
while [ $# -gt 0 ]; do
  case "$1" in
    --test) mode=test ;;
    --build) mode=build ;;
    --port) port="${2:?--port needs a number}"; shift ;;
    --host) host="${2:?--host needs an address}"; shift ;;
    *) echo "web.sh: unknown option \"$1\" (use --test, --build, --port N or --host ADDR)" >&2; exit 2 ;;
  esac
  shift
done

sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

# apt-get source needs a deb-src twin of the machine's Debian sources.
ensure_deb_src() {
  if grep -rqsE '^(Types:.*deb-src|deb-src )' /etc/apt/sources.list /etc/apt/sources.list.d/ 2>/dev/null; then
    return 1
  fi
  echo "web: adding deb-src lines for Debian's source packages (/etc/apt/sources.list.d/zestlow-deb-src.*)" >&2
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && grep -q 'debian' "$f" || continue
    sed -e 's/^Types:.*/Types: deb-src/' "$f" | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/zestlow-deb-src.sources >/dev/null
    break
  done
  if [ -f /etc/apt/sources.list ] && grep -q '^deb ' /etc/apt/sources.list; then
    sed -n 's/^deb /deb-src /p' /etc/apt/sources.list | "${sudo_cmd[@]}" tee /etc/apt/sources.list.d/zestlow-deb-src.list >/dev/null
  fi
  return 0
}

packages=(emscripten dpkg-dev tcl fonttools python3 cmake make fonts-ipafont-gothic libstb-dev nlohmann-json3-dev)
# The three browser engines, WebKitGTK's driver and the virtual display firefox and WebKit draw on.
[ "$mode" = test ] && packages+=(chromium firefox-esr webkit2gtk-driver xvfb)
command -v npm >/dev/null || packages+=(npm)
command -v node >/dev/null || packages+=(nodejs)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
updated=0
if ensure_deb_src; then "${sudo_cmd[@]}" apt-get update -qq; updated=1; fi
if [ ${#missing[@]} -gt 0 ]; then
  echo "web: installing missing Debian packages: ${missing[*]}" >&2
  [ "$updated" = 1 ] || "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

# Debian's emscripten runs its tools on node with Debian's JavaScript packages.
export NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs"

prefix="$("$root/web/build-libs.sh" | tail -n1)"
build="$root/build-web"
jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 8 ] && jobs=8
# ZL_WERROR=ON in the environment (as .ci/run sets it): warnings are errors.
werror=()
[ -n "${ZL_WERROR:-}" ] && werror=(-DZL_WERROR="$ZL_WERROR")
if [ ! -f "$build/CMakeCache.txt" ] || ! grep -q "ZL_WEB_LIBS:.*=$prefix\$" "$build/CMakeCache.txt"; then
  rm -rf "$build"
  emcmake cmake -S "$root" -B "$build" --preset web -DZL_WEB_LIBS="$prefix" "${werror[@]}" >&2
elif [ ${#werror[@]} -gt 0 ]; then
  cmake -S "$root" -B "$build" "${werror[@]}" >&2
fi
cmake --build "$build" -j "$jobs" >&2

case "$mode" in
  build) ;;
  test)
    cd "$root/web"
    if [ ! -d node_modules/puppeteer-core ] || [ package.json -nt node_modules/.package-lock.json ]; then
      npm install --no-audit --no-fund --loglevel=error >&2
    fi
    # WebKitGTK's driver now and then leaves a command unanswered or starts no browser on a busy
    # machine: a test file that failed only so runs once more, in WebKit alone, saying so. Any
    # other failure fails at once.
    failures="$build/web-test-failures.jsonl"
    rm -f "$failures"
    if ! ZL_WEB_BUILD="$build" node --test --test-reporter=spec --test-reporter-destination=stdout \
        --test-reporter=./tests/stalls.mjs --test-reporter-destination="$failures" tests/; then
      again="$(node tests/stalls.mjs "$failures")" || exit 1
      echo "web: the WebKit driver stalled (above); running these once more in WebKit:" $again >&2
      # shellcheck disable=SC2086  # one file a line, no spaces in the tests' names
      ZL_WEB_BUILD="$build" ZL_WEB_ENGINES=webkit node --test $again
    fi
    ;;
  serve)
    echo "web: serving $build/site on http://$host:$port/ (Ctrl-C stops)" >&2
    exec node "$root/web/serve.mjs" "$build/site" "$host" "$port"
    ;;
esac
