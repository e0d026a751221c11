// A puzzle that reaches a menu beside it: refused, but for the include the
// list of pending edges holds.
#include "quest/QUItemManager.h"
#include "menus/WidgetMainMenu.h"
#include "widgets/BaseGUI.h"
