#include "storage/Query.h"
