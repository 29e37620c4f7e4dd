#include "editorui.h"
