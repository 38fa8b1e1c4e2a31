#include "mounts.h"
