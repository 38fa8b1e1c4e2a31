#include "tickclock.h"
