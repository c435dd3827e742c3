// SPDX-License-Identifier: MIT
// A file that includes only the layers its own may use.
#pragma once

#include "console/right_way.h"
#include "numbers/wrong_way.h"
