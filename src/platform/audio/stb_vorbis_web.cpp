// The browser build compiles stb_vorbis in; natively it comes from Debian's shared libstb.
#include <stb/stb_vorbis.h>
