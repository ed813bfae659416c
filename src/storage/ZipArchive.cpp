#include "storage/ZipArchive.h"
