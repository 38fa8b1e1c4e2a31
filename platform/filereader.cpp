#include "filereader.h"
