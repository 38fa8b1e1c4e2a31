#include "real48.h"
