#pragma once
#include "koda/step.h"
#include "koda/stepio.h"
#include "koda/probe.h"
