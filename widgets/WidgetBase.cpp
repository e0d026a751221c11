/*
 * Sets up a plain window's rectangle, layer, camera and name, and tests the mouse against the
 * rectangle it takes up on the screen.
 */
#include "widgets/WidgetBase.h"

#include "app/SystemDebug.h"

WidgetBase::~WidgetBase()
{
    if (SystemDebug* log = SystemDebug::Peek())
        log->Log("Destroy widget: " + name);
}

void WidgetBase::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    x = left;
    y = top;
    width = w;
    height = h;
    SetLayer(windowLayer);
    // The camera looks at the middle of the window: w 200 with clipX and cameraOffsetX 0 gives
    // 100.
    camera.x = (w + clipX) / 2 + cameraOffsetX;
    camera.y = (h + clipY) / 2 + cameraOffsetY;
    UpdateGeometry();
    name = windowName;
}

void WidgetBase::Update(int /*mouseX*/, int /*mouseY*/, bool /*mouseFree*/) { MoveZoom::Update(); }

bool WidgetBase::HitTest(int mouseX, int mouseY)
{
    return isVisible && mouseX >= screenX && mouseX <= screenX + screenWidth && mouseY >= screenY
        && mouseY <= screenY + screenHeight;
}
