// The browser build compiles stb_vorbis in; natively it comes from Debian's shared libstb.
#ifdef __EMSCRIPTEN__
#include <stb/stb_vorbis.h>
#endif
