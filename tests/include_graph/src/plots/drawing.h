#pragma once

#include "design/record.h"
