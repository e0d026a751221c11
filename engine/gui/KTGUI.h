#pragma once

// Every control of the GUI toolkit.
#include "engine/gui/GUIButton.h"
#include "engine/gui/GUIEdit.h"
#include "engine/gui/GUIElement.h"
#include "engine/gui/GUIListBox.h"
#include "engine/gui/GUISlideBar.h"
