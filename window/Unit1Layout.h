// Unit1's stored layout: the window "Test LCD" and its components.
#pragma once

#include "Layout.h"

extern const platform::FormLayout Unit1Layout;
