#pragma once

#include "high/high.h"
#include "low/low.h"
