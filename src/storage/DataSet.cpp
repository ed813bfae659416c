#include "storage/DataSet.h"
