#include "drivecombobox.h"
