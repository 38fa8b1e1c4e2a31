#include "dirlister.h"
