#pragma once

#include "platform/screen.h"
