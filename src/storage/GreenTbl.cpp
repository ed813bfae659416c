#include "storage/GreenTbl.h"
