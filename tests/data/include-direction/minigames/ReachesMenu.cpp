// A puzzle that reaches a menu and a window beside it: both refused.
#include "quest/QUItemManager.h"
#include "menus/WidgetMainMenu.h"
#include "widgets/BaseGUI.h"
