#pragma once
#include "middle/Middle.h"
// declared only by middle: not by top
#include "bottom/Bottom.h"
// a folder of the project that holds no library
#include "top/gone/Gone.h"
