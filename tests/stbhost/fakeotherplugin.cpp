#include "fakeotherplugin.h"
