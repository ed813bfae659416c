#include "storage/MemoryDatabase.h"
