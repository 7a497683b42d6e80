#include "browser/view.h"
#include "stbapi_control.h"
#include <stbapi.h>
