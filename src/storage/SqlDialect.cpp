#include "storage/SqlDialect.h"
