// Every parameter class, for effects and plug-ins that make parameters: the
// base (param_base.h) and the integer, float, vector, colour and file
// parameters, one header each.
#pragma once

#include "animation/color_param.h"
#include "animation/file_param.h"
#include "animation/float_param.h"
#include "animation/int_param.h"
#include "animation/param_base.h"
#include "animation/vec2_param.h"
