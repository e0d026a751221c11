#include "engine/GUIManager.h"

GUIManager* GUIManager::Instance()
{
    static GUIManager manager;
    return &manager;
}
