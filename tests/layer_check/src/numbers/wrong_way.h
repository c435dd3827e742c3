// SPDX-License-Identifier: MIT
// A file of the lowest layer that includes a higher one: the layer check must
// refuse it.
#pragma once

#include "console/right_way.h"
#include "numbers/wrong_way.h"
