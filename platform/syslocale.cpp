#include "syslocale.h"
