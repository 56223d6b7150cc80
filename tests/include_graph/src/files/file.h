#pragma once

#include "design/record.h"
#include "plots/drawing.h"
