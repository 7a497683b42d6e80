#include "common/other/own.h"
#include "jsapi/deprecated/legacy.h"
