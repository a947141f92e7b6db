#include "app/ReleaseVersion.h"
