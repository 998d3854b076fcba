#include "middle/Middle.h"
#include "bottom/Bottom.h"
// top is above middle
#include "top/Top.h"
