# The browser build (emscripten, WebAssembly + WebGL 2). web.sh configures it with
#   emcmake cmake -DZL_WEB_LIBS=<prefix from web/build-libs.sh> ...
# The libraries come from that prefix under the same target names as the native build's
# packages, so src/ links the same way on both.
if(NOT ZL_WEB_LIBS OR NOT EXISTS "${ZL_WEB_LIBS}/.complete")
  message(FATAL_ERROR "ZL_WEB_LIBS must name the library prefix that web/build-libs.sh prints")
endif()
set(ZL_BUILD_TESTS OFF CACHE BOOL "" FORCE)
set(ZL_BUILD_BENCH OFF CACHE BOOL "" FORCE)
set(ZL_BUILD_TOOLS OFF CACHE BOOL "" FORCE)

function(zl_web_library name)
  cmake_parse_arguments(arg "" "" "INCLUDES;LIBS;DEFINES;COMPILE;LINK" ${ARGN})
  add_library(${name} INTERFACE IMPORTED GLOBAL)
  list(TRANSFORM arg_LIBS PREPEND "${ZL_WEB_LIBS}/lib/")
  set_target_properties(${name} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${arg_INCLUDES}"
    INTERFACE_LINK_LIBRARIES "${arg_LIBS}"
    INTERFACE_COMPILE_DEFINITIONS "${arg_DEFINES}"
    INTERFACE_COMPILE_OPTIONS "${arg_COMPILE}"
    INTERFACE_LINK_OPTIONS "${arg_LINK}")
endfunction()

set(inc "${ZL_WEB_LIBS}/include")
zl_web_library(SDL2::SDL2 INCLUDES "${inc}/SDL2" LIBS libSDL2.a
  LINK "SHELL:-s DEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_SOURCE_DIR}/web/library_funcs.json")
zl_web_library(SQLite::SQLite3 INCLUDES "${inc}" LIBS libsqlite3.a)
zl_web_library(CURL::libcurl LINK "SHELL:-s FETCH=1")  # downloads run on the browser's fetch
zl_web_library(nlohmann_json::nlohmann_json INCLUDES "${inc}")
zl_web_library(Threads::Threads)  # no threads on the web
zl_web_library(PkgConfig::EPOXY LINK "SHELL:-s MIN_WEBGL_VERSION=2" "SHELL:-s MAX_WEBGL_VERSION=2")
zl_web_library(PkgConfig::STB INCLUDES "${inc}")
zl_web_library(PkgConfig::PCRE2 INCLUDES "${inc}" LIBS libpcre2-8.a DEFINES PCRE2_STATIC)
zl_web_library(PkgConfig::ZLBULLET INCLUDES "${inc}/bullet"
  LIBS libBulletDynamics.a libBulletCollision.a libLinearMath.a)

# WebGL 2 is OpenGL ES 3.0: the renderer's shaders take their ES dialect header.
add_compile_definitions(ZL_GLES)

# libc++ 13 keeps the coroutine types under std::experimental (see core/coroutine.h).
add_compile_options(-Wno-deprecated-experimental-coroutine)

# The game and its packaged data (build-web/zestlow.{js,wasm,data}), and the folder to deploy,
# build-web/site/: the page, the game's files under hashed names, the service worker, the
# manifest and the icons, each also compressed (web/site.mjs).
function(zl_web_program target)
  set_target_properties(${target} PROPERTIES SUFFIX ".js")
  # The font holds only the glyphs the game can draw (the whole font is 6 MB to download).
  find_program(ZL_PYFTSUBSET pyftsubset REQUIRED)
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
  set(ZL_WEB_FONT "${CMAKE_BINARY_DIR}/web-font/ipagp.ttf")
  file(GLOB_RECURSE zl_text_sources CONFIGURE_DEPENDS
    ${CMAKE_SOURCE_DIR}/assets/*.json ${CMAKE_SOURCE_DIR}/src/*.cpp ${CMAKE_SOURCE_DIR}/src/*.h)
  add_custom_command(OUTPUT "${ZL_WEB_FONT}"
    COMMAND ${Python3_EXECUTABLE} "${CMAKE_SOURCE_DIR}/web/font_glyphs.py" "${CMAKE_SOURCE_DIR}" > "${CMAKE_BINARY_DIR}/web-font/glyphs.txt"
    COMMAND ${ZL_PYFTSUBSET} "${ZL_FONT_SOURCE}" --text-file=${CMAKE_BINARY_DIR}/web-font/glyphs.txt
            --output-file=${ZL_WEB_FONT} --layout-features=* --no-hinting
    DEPENDS "${CMAKE_SOURCE_DIR}/web/font_glyphs.py" ${zl_text_sources}
    COMMENT "Font subset for the browser")
  file(MAKE_DIRECTORY "${CMAKE_BINARY_DIR}/web-font")
  add_custom_target(zl_web_font DEPENDS "${ZL_WEB_FONT}")
  set(font "${ZL_WEB_FONT}")
  add_dependencies(${target} zl_web_font)
  target_link_options(${target} PRIVATE
    "SHELL:--preload-file ${ZL_SOURCE_ASSETS}@/assets"
    "SHELL:--preload-file ${font}@/assets/fonts/ipagp.ttf"
    "SHELL:-s ALLOW_MEMORY_GROWTH=1"
    "SHELL:-s INITIAL_MEMORY=67108864"
    "SHELL:-s EXPORTED_RUNTIME_METHODS=[FS,ccall,addRunDependency,removeRunDependency]"
    "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/store.js")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${font}" "${CMAKE_SOURCE_DIR}/web/store.js")

  find_program(ZL_NODE node REQUIRED)
  file(GLOB zl_web_icons CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/web/icons/*.png)
  add_custom_command(OUTPUT "${CMAKE_BINARY_DIR}/site/index.html"
    COMMAND ${ZL_NODE} "${CMAKE_SOURCE_DIR}/web/site.mjs" "${CMAKE_BINARY_DIR}"
    DEPENDS ${target} "${CMAKE_SOURCE_DIR}/web/site.mjs" "${CMAKE_SOURCE_DIR}/web/shell.html"
            "${CMAKE_SOURCE_DIR}/web/sw.js" "${CMAKE_SOURCE_DIR}/web/manifest.webmanifest" ${zl_web_icons}
    COMMENT "The web site to deploy: build-web/site/")
  add_custom_target(zl_web_site ALL DEPENDS "${CMAKE_BINARY_DIR}/site/index.html")
endfunction()
