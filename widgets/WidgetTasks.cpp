/*
 * Mirrors the quest manager's task ids in a list box and shows a substitute text while no line is
 * listed. The ids live in PlayerTasks, not here: AddTask and RemoveTask change them there, then
 * RebuildList fills the box again from scratch. Both also set a flag that the next Update turns
 * into a script event. Init has to build the controls before the first fill, because RebuildList
 * does nothing without a list box. ReleaseControls takes the two controls out of the toolkit
 * again.
 */
#include "widgets/WidgetTasks.h"

#include "app/ParseUtils.h"
#include "app/SystemDebug.h"
#include "app/UTFTextMap.h"
#include "engine/GUIManager.h"
#include "engine/gui/GUIElement.h"
#include "engine/gui/GUIListBox.h"
#include "quest/QUItemManager.h"
#include "quest/PlayerTasks.h"
#include "scene/ControlNode.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/ScriptEvents.h"


#include <algorithm>

namespace {

constexpr int kAlignCentre = 18;

// Rectangle, alignment, font and colour of a text control of the window;
// the defaults without the control.
struct TextPlace {
    int left = 0, top = 0, right = 200, bottom = 20;
    int alignment = kAlignCentre;
    std::string font = "TasksFont";
    uint32_t color = 0;
};

int Int(const ControlNode& control, const char* name)
{
    return control.HasAttribute(name) ? control.GetInt(name) : 0;
}

TextPlace PlaceOf(const ControlNode* control)
{
    TextPlace place;
    place.color = ParseHexColor("c8c8c8");
    if (!control)
        return place;
    const int x = Int(*control, "x");
    const int y = Int(*control, "y");
    // The control's x and y are its centre. Integer halving drops an odd pixel: x 100 with width
    // 51 gives 75 to 125, which is 50 wide.
    const int halfW = Int(*control, "width") / 2;
    const int halfH = Int(*control, "height") / 2;
    place.left = x - halfW;
    place.top = y - halfH;
    place.right = x + halfW;
    place.bottom = y + halfH;
    place.alignment = control->GetTextAlignment();
    // An attribute that is present but empty keeps the default font.
    if (control->HasAttribute("font") && !control->GetString("font").empty())
        place.font = control->GetString("font");
    if (control->HasAttribute("text_color"))
        place.color = ParseHexColor(control->GetString("text_color"));
    return place;
}

void ShowElement(KTGUI::GUIElement* element, bool show)
{
    if (element)
        element->show = show ? 1 : 0;
}

} // namespace

// The controls have to go while ownNames_ still exists, and the list box may hold a callback that
// captures this window. Once this destructor has finished, a virtual call from the base would no
// longer reach this override.
WidgetTasks::~WidgetTasks() { WidgetTasks::ReleaseControls(); }

void WidgetTasks::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    // OnControlClick recognises the collapse toggle by this name, so a button is created when the
    // base's Init left none among the elements.
    if (std::none_of(elements.begin(), elements.end(), [](const KTGUI::GUIElement* e) { return e->name == "ButtonTask"; }))
        CreateButton("ButtonTask");
    BuildControls();
    RebuildList();
}

void WidgetTasks::BuildControls()
{
    GUIManager* toolkit = GUIManager::Peek();
    if (!toolkit)
        return;
    // Each control is guarded by its own pointer, so a repeated call builds just the one that is
    // still absent.
    if (!listBox) {
        const ControlNode* control = controlMap->GetControl("TaskText");
        const TextPlace place = PlaceOf(control);
        auto* list = KTGUI::GUIListBox::Create(place.font, L" ", place.left, place.top, place.right, place.bottom,
            place.alignment);
        // The key carries the window's name, so a window named "Tasks" registers "Tasks_ListBox".
        // The same string goes into ownNames_, as removal needs the exact key.
        const std::string registered = name + "_ListBox";
        if (list && toolkit->Add(registered, layer, list)) {
            ownNames_.push_back(registered);
            listBox = list;
            list->name = registered;
            list->normalColor = list->hoverColor = list->selectedColor = place.color;
            // Starts hidden; RebuildList and ShowLists decide visibility from the item count.
            list->show = 0;
            if (control) {
                list->itemSpacing = Int(*control, "spacing");
                list->normalBackground = control->GetSurface();
                list->hoverBackground = control->GetOverSurface();
                list->selectedBackground = control->GetPressedSurface();
                list->SetShadow(control->GetShadow());
                // Clicks on the list reach the window only if the control asks for them. The
                // callback keeps a plain pointer to this window, so the list must leave the
                // toolkit before the window is destroyed.
                if (Int(*control, "mouseclick_process") != 0)
                    list->mouseDownCallback = [this](KTGUI::GUIElement* e, int ex, int ey, int flag) {
                        OnControlClick(e, ex, ey, flag);
                    };
            }
        } else {
            // Not registered, the list still belongs to this function. It may also be null here,
            // which delete accepts.
            delete list;
        }
    }
    if (!noTaskText) {
        const ControlNode* control = controlMap->GetControl("NoTaskText");
        const TextPlace place = PlaceOf(control);
        std::wstring text;
        if (UTFTextMap* texts = UTFTextMap::Peek())
            text = texts->GetText(UTFTextMap::UI, "NoTaskText").wide;
        auto* element = KTGUI::GUIText::Create(place.font, text.empty() ? L" " : text, place.left, place.top,
            place.right, place.bottom, control ? ControlZ(*control) : KTGUI::GUIElement::kDefaultZ, place.alignment, 0);
        if (element && toolkit->Add("NoTaskText", layer, element)) {
            ownNames_.push_back("NoTaskText");
            noTaskText = element;
            element->name = "NoTaskText";
            element->textColor = place.color;
            element->OnColorChanged();
            element->show = 0;
            if (control)
                element->SetShadow(control->GetShadow());
        } else {
            delete element;
        }
    }
}

void WidgetTasks::ReleaseControls()
{
    // Removal uses the layer as well as the name, so layer must still hold the value it had when
    // the controls were added. The pointers are cleared even without a toolkit, which lets
    // BuildControls start afresh.
    if (GUIManager* toolkit = GUIManager::Peek())
        for (const std::string& registered : ownNames_)
            toolkit->Remove(registered, layer);
    ownNames_.clear();
    listBox = nullptr;
    noTaskText = nullptr;
    WidgetBaseMap::ReleaseControls();
}

void WidgetTasks::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
    ShowTabArrow();
    // Several additions between two updates give a single event. The flag is cleared before the
    // event is raised, so a task added in response would be announced on the next update and not
    // lost.
    if (taskAdded) {
        taskAdded = false;
        RaiseWidgetEvent(name, "TaskAdd");
    }
    if (taskRemoved) {
        taskRemoved = false;
        RaiseWidgetEvent(name, "TaskDel");
    }
}

void WidgetTasks::ShowTabArrow()
{
    if (!nodeMap)
        return;
    // The two nodes are opposites: collapsed shows TabOpen and hides TabClose. SetVisible is
    // called only when the state really changes, although this runs on every update.
    if (Node* open = nodeMap->GetNode("TabOpen"); open && open->visible != collapsed)
        open->SetVisible(collapsed);
    if (Node* close = nodeMap->GetNode("TabClose"); close && close->visible == collapsed)
        close->SetVisible(!collapsed);
}

void WidgetTasks::ShowLists()
{
    // A missing list box counts as empty, so the substitute text shows then too.
    const bool lines = listBox && listBox->GetItemCount() > 0;
    ShowElement(listBox, lines);
    ShowElement(noTaskText, !lines);
}

void WidgetTasks::OnShow()
{
    WidgetBaseMap::OnShow();
    // Needed because RebuildList does not bring up the substitute text while the window is hidden;
    // an empty list gets it here.
    ShowLists();
}

void WidgetTasks::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    WidgetBaseMap::OnControlClick(element, x, y, button);
    if (element && element->name == "ButtonTask")
        SetCollapsed(!collapsed, false);
}

void WidgetTasks::OnAlphaChanged(int alpha)
{
    for (KTGUI::GUIElement* element : { static_cast<KTGUI::GUIElement*>(listBox), static_cast<KTGUI::GUIElement*>(noTaskText) })
        if (element && element->alpha != alpha) {
            // Clamped before narrowing to a byte: 300 becomes 255, where a bare cast would wrap to
            // 44.
            element->alpha = uint8_t(std::clamp(alpha, 0, 255));
            element->OnAlphaChanged();
        }
}

PlayerTasks* WidgetTasks::Lists()
{
    QUItemManager* quest = QUItemManager::Peek();
    return quest ? &quest->playerTasks : nullptr;
}

const std::vector<std::string>& WidgetTasks::TaskIds()
{
    // Gives the returned reference something lasting to refer to when there is no quest manager.
    // Otherwise the caller sees the live list, which changes with later additions and removals.
    static const std::vector<std::string> none;
    const PlayerTasks* lists = Lists();
    return lists ? lists->taskIds : none;
}

const std::vector<std::string>& WidgetTasks::HintIds()
{
    static const std::vector<std::string> none;
    const PlayerTasks* lists = Lists();
    return lists ? lists->hintIds : none;
}

void WidgetTasks::AddTask(const std::string& id, int position, bool hint)
{
    PlayerTasks* lists = Lists();
    // A refused addition causes neither event nor rebuild. An accepted hint raises the same
    // "TaskAdd" event as a task, though RebuildList lists only the task ids.
    if (lists && lists->Add(id, position, hint)) {
        taskAdded = true;
        RebuildList();
    }
}

void WidgetTasks::RemoveTask(const std::string& id, bool hint)
{
    PlayerTasks* lists = Lists();
    if (lists && lists->Remove(id, hint)) {
        taskRemoved = true;
        RebuildList();
    }
}

void WidgetTasks::ClearAll()
{
    // Neither flag is set, so clearing raises no "TaskDel" event.
    if (listBox)
        listBox->Clear();
    if (PlayerTasks* lists = Lists())
        lists->Clear();
}

void WidgetTasks::ListRead()
{
    if (listBox)
        listBox->Clear();
    RebuildList();
    // Reading is no news for the scripts.
    taskAdded = false;
}

void WidgetTasks::RebuildList()
{
    if (!listBox)
        return;
    listBox->Clear();
    UTFTextMap* texts = UTFTextMap::Peek();
    for (const std::string& id : TaskIds()) {
        const std::wstring text = texts ? texts->GetText(UTFTextMap::Game, id).wide : std::wstring();
        // The id stays in PlayerTasks but gets no row, so row numbers can differ from positions in
        // TaskIds: with ids A, B, C and no text for B, row 1 is C.
        if (text.empty()) {
            LogWarning("Empty task: " + id);
            continue;
        }
        listBox->AddItem(text);
    }
    // The no-task text never stands beside listed tasks; it comes back when
    // the last task goes while the window is up.
    const bool lines = listBox->GetItemCount() > 0;
    ShowElement(listBox, lines);
    // With nothing listed and the window hidden, the text is left as it is until OnShow settles
    // it.
    if (lines || shown)
        ShowElement(noTaskText, !lines);
}

const std::string& WidgetTasks::GetFirstHint() const
{
    // Static for the same reason as in TaskIds: the function returns a reference, and a local
    // string would be gone by then.
    static const std::string none;
    const PlayerTasks* lists = Lists();
    return lists ? lists->FirstHint() : none;
}
