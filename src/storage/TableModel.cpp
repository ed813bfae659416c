#include "storage/TableModel.h"
