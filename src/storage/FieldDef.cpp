#include "storage/FieldDef.h"
