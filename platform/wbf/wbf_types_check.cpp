// Compiles the framework types alone, so that a layout that drifts fails the build.
#include "platform/wbf/wbf_types.h"
