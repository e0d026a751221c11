// The model looks up a window: refused.
#include "scene/LMap.h"
#include "widgets/WidgetManager.h"
