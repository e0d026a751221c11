#include "widgets/GUI.h"

#include "app/BaseResources.h"
#include "app/ResourcePaths.h"
#include "app/VarDB.h"
#include "engine/AnimationManager.h"
#include "engine/EngineLib.h"
#include "engine/Surface.h"
#include "widgets/WidgetBase.h"
#include "widgets/WidgetManager.h"

namespace {

void ShowPicture(ENG_Entity2d& entity, ENG_Surface* surface)
{
    entity.Init();
    entity.surface = surface;
    entity.type = surface->Type();
}

} // namespace

void GUI::Init()
{
    std::string folder = "resources/" + VarDB::Instance()->GetString("CursorsRootPath", "images/gui/cursor");

    if (BaseResources* resources = BaseResources::Instance())
        plainCursor_ = resources->GetSurface(JoinPath(folder, "cursor_main.png"), false, false);
    if (plainCursor_) {
        for (ENG_Entity2d* entity : { &secondCursor, &editCursor, &playCursor })
            ShowPicture(*entity, plainCursor_.get());
        if (playCursor.SetBoundingRectangle("cursorPlay", 0, 0, 3, 3))
            collisionCursor = &playCursor;
    }

    CEngineLib* engine = CEngineLib::Peek();
    ENG_AnimationManager* animations = engine ? engine->animationManager : nullptr;
    if (animations && animations->Add(&animationData_, ResolveResourcePath(JoinPath(folder, "cursors.xml")), true)
        && !animationData_.sequences.empty()) {
        mainCursor.SetAnimation(&animationData_);
        cursorAnimation = &animationData_;
        cursorKind = 0;
        SetCursorAnimation(0);
    } else if (plainCursor_) {
        ShowPicture(mainCursor, plainCursor_.get());
    }
}

void GUI::OnUpdate()
{
    if (tooltipShown)
        return;
    WidgetManager* windows = WidgetManager::Peek();
    if (WidgetBase* tooltip = windows ? windows->FindWidget("Tooltip") : nullptr)
        if (tooltip->shown)
            tooltip->HideNow();
}
