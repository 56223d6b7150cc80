#pragma once

#include "platform/screen.h"
#include "plots/drawing.h"
