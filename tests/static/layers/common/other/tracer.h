#include "browser/view.h"
#include "common/other/own.h"
