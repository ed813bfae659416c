#include "storage/MemberCodec.h"
