#include "legacy.h"
#include "../../plugin/wrapper.h"
