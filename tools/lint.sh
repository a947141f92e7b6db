#!/usr/bin/env bash
# The static checks (./test.sh --lint, run by .ci/run): every C and C++ file is formatted as
# .clang-format says, and clang-tidy (.clang-tidy) finds nothing in any source file.
#   tools/lint.sh            both
#   tools/lint.sh --format   the format check only (a second or two)
# clang-tidy reads each file with the flags of a build that compiles it: the regular build's
# (build/, configured and built when missing), then for the fuzz programs the fuzz build's
# (build-fuzz/, configured when missing), and for the browser's files, and the browser's side
# of the files that have one, the web build's (build-web/, made by ./web.sh). A source file no
# build compiles fails the check: nothing goes unread.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

packages=(clang-format-14 clang-tidy-14 clang-14 python3)
"$root/tools/install_packages.sh" "${packages[@]}"

mapfile -d '' sources < <(git ls-files -z -- '*.c' '*.cc' '*.cpp' '*.h' '*.hpp')
echo "lint: clang-format on ${#sources[@]} files"
clang-format-14 --dry-run -Werror "${sources[@]}"
[ "${1:-}" = "--format" ] && exit 0

"$root/tools/setup.sh" "$root/build" --preset default
[ -f build-fuzz/compile_commands.json ] || cmake --preset fuzz >/dev/null

# One compile database of every source file, each entry from the first build that compiles it.
mkdir -p build-lint
web_flags=""
if [ -f build-web/compile_commands.json ]; then
  web_flags="$(NODE_PATH="${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs" em++ --cflags)"
fi
WEB_FLAGS="$web_flags" python3 - "${sources[@]}" <<'EOF'
import json, os, sys

def load(build):
    path = os.path.join(build, "compile_commands.json")
    return json.load(open(path)) if os.path.exists(path) else []

native, fuzz, web = load("build"), load("build-fuzz"), load("build-web")
# The web build's entries, read by the host's clang as em++ would call it.
for e in web:
    e["command"] = e["command"].replace("em++", "clang++-14 " + os.environ["WEB_FLAGS"], 1)
entries, seen = [], set()
for e in native + [e for e in fuzz if "/tests/fuzz/" in e["file"]]:
    if e["file"] not in seen:
        seen.add(e["file"])
        entries.append(e)
for e in web:
    browser_side = "__EMSCRIPTEN__" in open(e["file"], errors="replace").read()
    if e["file"] not in seen or browser_side:
        seen.add(e["file"])
        entries.append(e)
json.dump(entries, open("build-lint/compile_commands.json", "w"), indent=1)
unread = [f for f in sys.argv[1:] if f.endswith((".c", ".cc", ".cpp")) and os.path.abspath(f) not in seen]
if unread:
    hint = "" if web else " (the browser's files need the web build: ./web.sh --build)"
    sys.exit("lint: no build compiles " + ", ".join(unread) + hint)
EOF

jobs="${ZL_JOBS:-$(nproc 2>/dev/null || echo 2)}"
echo "lint: clang-tidy on every source file ($(grep -c '"file"' build-lint/compile_commands.json) compilations), $jobs at a time"
run-clang-tidy-14 -p build-lint -j "$jobs" -quiet "$root/(src|tests|bench|tools)/"
