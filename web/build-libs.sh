#!/usr/bin/env bash
# Builds the C libraries of the web build (SDL2, Bullet, SQLite, PCRE2) with emscripten from
# Debian's source packages, once, into a cache folder keyed by the versions involved:
#   web/build-libs.sh            prints the prefix (include/, lib/) on its last line
# Emscripten's own "ports" download their sources, so they do not work offline.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# The source versions of each that apt knows, newest first (Debian 12: SDL2 2.26.5, Bullet 3.24,
# SQLite 3.40.1, PCRE2 10.42); the newest that downloads is built. The cache is keyed by them,
# emscripten's version and this script.
versions_of() {
  local v
  v="$(apt-cache showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p' | sort -uVr | tr '\n' ' ')"
  if [ -z "$v" ]; then
    echo "web: apt knows no source package $1 (a deb-src line in the apt sources and apt-get update are needed)" >&2
    exit 1
  fi
  echo "$v"
}
sdl_versions="$(versions_of libsdl2)"
bullet_versions="$(versions_of bullet)"
sqlite_versions="$(versions_of sqlite3)"
pcre2_versions="$(versions_of pcre2)"

emcc_version="$(emcc -dumpversion)"
key="$( (echo "$emcc_version $sdl_versions $bullet_versions $sqlite_versions $pcre2_versions"; cat "$here/build-libs.sh") |
  sha256sum | cut -c1-12)"
cache_root="${ZL_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/zestlow-web}"
prefix="$cache_root/libs-emcc$emcc_version-$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

jobs="$(nproc 2>/dev/null || echo 2)"
[ "$jobs" -gt 8 ] && jobs=8
work="$cache_root/src-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work" "$prefix/include" "$prefix/lib"

fetch() {  # fetch SOURCE VERSIONS...: unpacks the newest Debian source package that downloads into $work, prints its folder
  local name="$1" version upstream
  shift
  # A mirror may list a security update before it holds its files: an older version then serves.
  for version in "$@"; do
    if (cd "$work" && apt-get source -qq "$name=$version" >&2); then
      upstream="${version%%+*}"; upstream="${upstream%%-*}"
      find "$work" -maxdepth 1 -type d -name "$name-$upstream*" | head -n1
      return 0
    fi
    echo "web: cannot fetch the Debian source package $name $version; trying an older one if apt knows one" >&2
  done
  echo "web: no version of the Debian source package $name could be fetched (is there a deb-src line in the apt sources?)" >&2
  exit 1
}

echo "web: building SDL2, Bullet, SQLite and PCRE2 for the browser into $prefix (once)" >&2

# Built for size, except Bullet, which steps the physics every frame: SDL2 (events, the GL
# context), SQLite (the store's writes) and PCRE2 (data sheets' names) run little per frame and
# weigh a third of the wasm.
small=(-DCMAKE_C_FLAGS_RELEASE="-Oz -DNDEBUG")

# SDL2: its Emscripten backend builds unpatched.
src="$(fetch libsdl2 $sdl_versions)"
emcmake cmake -S "$src" -B "$work/sdl-build" -DCMAKE_BUILD_TYPE=Release "${small[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF >"$work/sdl.log" 2>&1 || { tail -20 "$work/sdl.log" >&2; exit 1; }
cmake --build "$work/sdl-build" -j "$jobs" >>"$work/sdl.log" 2>&1 || { tail -20 "$work/sdl.log" >&2; exit 1; }
cmake --install "$work/sdl-build" >>"$work/sdl.log" 2>&1

# Bullet: the three libraries the game links, single precision.
src="$(fetch bullet $bullet_versions)"
emcmake cmake -S "$src" -B "$work/bullet-build" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DUSE_DOUBLE_PRECISION=OFF -DBUILD_BULLET2_DEMOS=OFF -DBUILD_CPU_DEMOS=OFF \
  -DBUILD_OPENGL3_DEMOS=OFF -DBUILD_EXTRAS=OFF -DBUILD_UNIT_TESTS=OFF -DBUILD_PYBULLET=OFF \
  -DBUILD_BULLET3=OFF -DINSTALL_LIBS=ON >"$work/bullet.log" 2>&1 || { tail -20 "$work/bullet.log" >&2; exit 1; }
cmake --build "$work/bullet-build" -j "$jobs" --target LinearMath BulletCollision BulletDynamics >>"$work/bullet.log" 2>&1 ||
  { tail -20 "$work/bullet.log" >&2; exit 1; }
for lib in LinearMath BulletCollision BulletDynamics; do
  find "$work/bullet-build" -name "lib$lib.a" -exec cp {} "$prefix/lib/" \;
done
mkdir -p "$prefix/include/bullet"
(cd "$src/src" && find . -name '*.h' -exec cp --parents {} "$prefix/include/bullet/" \;)

# SQLite: the amalgamation (made with the machine's compiler and tclsh), without threads and
# without what the store never calls (JSON functions, UTF-16, shared cache, deprecated calls...).
src="$(fetch sqlite3 $sqlite_versions)"
(cd "$src" && ./configure -q >"$work/sqlite.log" 2>&1 && make -s sqlite3.c >>"$work/sqlite.log" 2>&1) ||
  { tail -20 "$work/sqlite.log" >&2; exit 1; }
sqlite_options=(-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_OMIT_JSON -DSQLITE_OMIT_UTF16
  -DSQLITE_OMIT_SHARED_CACHE -DSQLITE_OMIT_DEPRECATED -DSQLITE_OMIT_PROGRESS_CALLBACK -DSQLITE_OMIT_DECLTYPE
  -DSQLITE_OMIT_COMPLETE -DSQLITE_OMIT_GET_TABLE -DSQLITE_OMIT_TCL_VARIABLE -DSQLITE_DEFAULT_MEMSTATUS=0
  -DSQLITE_LIKE_DOESNT_MATCH_BLOBS -DSQLITE_MAX_EXPR_DEPTH=0)
emcc -Oz -c "$src/sqlite3.c" -o "$work/sqlite3.o" "${sqlite_options[@]}"
emar rcs "$prefix/lib/libsqlite3.a" "$work/sqlite3.o"
cp "$src/sqlite3.h" "$prefix/include/"

# PCRE2: 8-bit code units, no JIT (there is none for wasm).
src="$(fetch pcre2 $pcre2_versions)"
emcmake cmake -S "$src" -B "$work/pcre2-build" -DCMAKE_BUILD_TYPE=Release "${small[@]}" -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DPCRE2_SUPPORT_JIT=OFF -DPCRE2_BUILD_PCRE2GREP=OFF -DPCRE2_BUILD_TESTS=OFF \
  >"$work/pcre2.log" 2>&1 || { tail -20 "$work/pcre2.log" >&2; exit 1; }
cmake --build "$work/pcre2-build" -j "$jobs" >>"$work/pcre2.log" 2>&1 || { tail -20 "$work/pcre2.log" >&2; exit 1; }
cmake --install "$work/pcre2-build" >>"$work/pcre2.log" 2>&1

# Header-only libraries come from the machine's Debian packages (stb, nlohmann-json).
ln -sfn /usr/include/stb "$prefix/include/stb"
ln -sfn /usr/include/nlohmann "$prefix/include/nlohmann"

rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
