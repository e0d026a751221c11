/*
 * Runs the main menu as a window over the paused game. OnShow pauses the game, suspends the
 * interface, hides the inventory container if it is visible and swaps the music; OnHide undoes
 * this. Pressing Play does not close the menu by itself: Play sets playRequested and may queue the
 * difficulty question, and Update closes the menu on a later frame, once the players window is
 * closed and the message queue is idle. Both flags of that exchange are reset at each show and
 * hide.
 */
#include "menus/WidgetMainMenu.h"

#include "quest/BaseResources.h"
#include "app/Platform.h"
#include "app/UTFTextMap.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "engine/gui/GUIElement.h"
#include "engine/sound/SoundManager.h"
#include "quest/Facebook.h"
#include "quest/Promo.h"
#include "quest/UserPlayersManager.h"
#include "menus/WidgetDifficulties.h"
#include "quest/QUItemManager.h"
#include "widgets/PausePort.h"
#include "scene/LMap.h"
#include "scene/Node.h"
#include "widgets/BaseGUI.h"
#include "widgets/Inventory.h"
#include "widgets/MessageDialogManager.h"
#include "widgets/WidgetManager.h"

#include <algorithm>

namespace {

const char* const kButtons[] = { "ButtonPlay", "ButtonOptions", "ButtonCredits", "ButtonHelp", "ButtonExit",
    "ButtonScore", "ButtonExtras", "ButtonPlayers" };

std::wstring UiText(const std::string& id)
{
    UTFTextMap* texts = UTFTextMap::Peek();
    return texts ? texts->GetText(UTFTextMap::UI, id).wide : std::wstring();
}

// Asks a window to show with its delay, unless it is shown and staying.
void Open(const std::string& name)
{
    WidgetManager* windows = WidgetManager::Peek();
    WidgetBase* window = windows ? windows->FindWidget(name) : nullptr;
    if (!window || (window->shown && window->shownRequest))
        return;
    windows->ShowWidget(name, false);
}

KTGUI::GUIElement* FindElement(const std::vector<KTGUI::GUIElement*>& elements, const std::string& name)
{
    for (KTGUI::GUIElement* element : elements)
        if (element->name == name)
            return element;
    return nullptr;
}

} // namespace

std::wstring WidgetMainMenu::Greeting(const std::wstring& pattern, const std::wstring& name)
{
    // With the name Ann, "Hi %s!" becomes "Hi Ann!". The inserted name is not scanned again, so a
    // "%s" inside it stays as it is, and a % before another character or at the end is copied
    // unchanged.
    std::wstring out;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] == L'%' && i + 1 < pattern.size() && pattern[i + 1] == L's') {
            out += name;
            ++i;
        } else {
            out += pattern[i];
        }
    }
    return out;
}

void WidgetMainMenu::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetDialog::Init(left, top, w, h, windowLayer, windowName);
    // The lookup keeps a control that the window already has from being created twice.
    for (const char* control : kButtons)
        if (!FindElement(elements, control))
            CreateButton(control);
    if (nodeMap)
        if (Node* hover = nodeMap->GetNode("ButtonsHover"))
            hover->SetVisible(false);
    if (!FindElement(elements, "TextGreetings"))
        CreateButton("TextGreetings");
    if (nodeMap) {
        Platform* platform = Platform::Instance();
        // For the language "en" the node "t_MM_Logo_en" is shown. Logos of other languages are not
        // touched here, so the map has to keep them hidden.
        const std::string language = platform ? platform->GetLanguage() : std::string();
        if (Node* logo = nodeMap->GetNode("t_MM_Logo_" + language))
            logo->SetVisible(true);
    }
    RefreshGreeting();
}

void WidgetMainMenu::RefreshGreeting()
{
    UserPlayersManager* players = UserPlayersManager::Instance();
    UserPlayersManager::PlayerPtr player = players->GetCurrentPlayer();
    KTGUI::GUIElement* button = FindElement(elements, "ButtonPlayers");
    KTGUI::GUIElement* greeting = FindElement(elements, "TextGreetings");
    if (!player) {
        if (button)
            button->show = 0;
        if (greeting)
            greeting->show = 0;
        return;
    }
    if (button) {
        const std::wstring caption = UiText("ButtonPlayers");
        button->SetText(caption.empty() ? L" " : caption);
        button->show = 1;
    }
    if (greeting) {
        std::wstring pattern = UiText("TextGreetings");
        // A missing pattern shows its own id, without the player's name, since the id holds no
        // "%s".
        if (pattern.empty())
            pattern = L"TextGreetings";
        greeting->SetText(Greeting(pattern, player->mName));
        greeting->show = 1;
    }
}

void WidgetMainMenu::OnShow()
{
    playRequested = difficultyAsked = false;
    WidgetDialog::OnShow();
    wasShown = true;
    PausePort* pause = PausePort::Installed();
    BaseGUI* gui = BaseGUI::Current();
    // The game makes the container visible just before it shows the menu
    // at the first level entry, so that the menu brings the interface back
    // when it closes.
    WidgetBase* container = Inventory::Instance();
    // Remembered so that OnHide brings the container back only if this menu was what hid it.
    inGameWidgetsShown = container && container->isVisible;
    if (inGameWidgetsShown)
        container->RequestHide(false);
    if (pause)
        pause->PauseGame(true);
    SoundManager* sound = SoundManager::Peek();
    if (sound)
        sound->PauseChannel("Music");
    UserPlayersManager* players = UserPlayersManager::Instance();
    UserPlayersManager::PlayerPtr player = players->GetCurrentPlayer();
    // The volume comes from the current player, else from the default one, else it is 0.75, so the
    // menu has a music volume before a profile exists.
    if (!player)
        player = players->GetDefaultPlayer();
    menuMusicVolume = player ? player->mMusicVol : 0.75f;
    if (sound && sound->IsEnabled()) {
        sound->SetSoundLoop("Menu", "Menu", true);
        sound->PlaySoundNoRestart("Menu", "Menu");
        // The fade starts from silence; the volume remembered for the music
        // is the one it fades to, which the extras music gives back later.
        sound->SetSoundVolume(sound->FindSound("Menu", "Menu"), menuMusicVolume, false);
        sound->FadeInSound("Menu", "Menu", 1000, menuMusicVolume);
    }
    if (gui)
        gui->Suspend();
    CEngineLib* engine = CEngineLib::Peek();
    // A second pause, made with the other argument, for a menu that shows while the application is
    // inactive. OnHide takes back only the one made with true.
    if (pause && engine && !engine->appActive)
        pause->PauseGame(false);
    // The state is compared first, so SetState is called only on a change; OnHide does the same
    // with 3.
    if (Promo* promo = Promo::Peek(); promo && promo->IsEnabled() && promo->state != 1) {
        promo->state = 1;
        promo->SetState(1);
    }
    PollPublisher();
}

// The menu asks the publisher on showing and every frame whether the player
// has logged in. This game's publisher never logs in, so nothing in the menu
// changes on the answer.
void WidgetMainMenu::PollPublisher()
{
    if (Facebook* publisher = Facebook::Peek())
        static_cast<void>(publisher->IsLoggedIn());
}

void WidgetMainMenu::OnHide()
{
    WidgetDialog::OnHide();
    // A hide without a show before it ends here; otherwise Unsuspend and UnPauseGame would take
    // back a suspension and a pause that this menu does not hold.
    if (!wasShown)
        return;
    wasShown = false;
    playRequested = difficultyAsked = false;
    if (BaseGUI* gui = BaseGUI::Current())
        gui->Unsuspend();
    if (PausePort* pause = PausePort::Installed())
        pause->UnPauseGame(true);
    if (WidgetBase* container = Inventory::Instance(); container && inGameWidgetsShown)
        container->RequestShow(false);
    if (SoundManager* sound = SoundManager::Peek()) {
        // The game's music resumes at once, while the menu's is still fading out.
        sound->FadeOutChannel("Menu", 1000);
        sound->ResumeChannel("Music");
    }
    if (Promo* promo = Promo::Peek(); promo && promo->IsEnabled() && promo->state != 3) {
        promo->state = 3;
        promo->SetState(3);
    }
}

void WidgetMainMenu::OnFadeStep()
{
    WidgetDialog::OnFadeStep();
    // Clamped because the controls keep their alpha in a byte. The promo gets the same value as a
    // fraction: 51 becomes 0.2.
    const int alpha = std::clamp(int(fadeValue.current), 0, 255);
    for (KTGUI::GUIElement* element : elements)
        if (element != header && element->alpha != alpha) {
            element->alpha = uint8_t(alpha);
            element->OnAlphaChanged();
        }
    if (Promo* promo = Promo::Peek(); promo && promo->IsEnabled())
        promo->SetAlpha(float(alpha) / 255.0f);
}

bool WidgetMainMenu::OnEscape()
{
    if (!shown)
        return false;
    // During a fade Escape is still taken, but the exit question is not asked.
    if (!IsAnimating())
        if (BaseGUI* gui = BaseGUI::Current())
            gui->AskExit();
    return true;
}

void WidgetMainMenu::Update(int mouseX, int mouseY, bool mouseFree)
{
    if (Promo* promo = Promo::Instance()) {
        // While a promo blocks, the frame ends here: the menu's controls are not updated and a
        // pending play request waits.
        promo->Update();
        if (promo->IsEnabled() && promo->IsBlocking())
            return;
    }
    WidgetDialog::Update(mouseX, mouseY, mouseFree);
    if (IsAnimating())
        return;
    UserPlayersManager* players = UserPlayersManager::Instance();
    // Runs on each still frame until a profile exists. Open ignores the call while the window is
    // shown and staying, so closing it without creating a profile brings it back.
    if (players->GetPlayers().empty())
        OpenPlayers();
    PollPublisher();
    // The name is empty until OpenPlayers has run once. While the players window is shown, this
    // menu neither activates the queue nor acts on a play request.
    if (playersWindow.empty() || !WindowShown(playersWindow)) {
        MessageDialogManager* queue = MessageDialogManager::Instance();
        if (queue)
            queue->active = true;
        // The queue must be empty and its current dialog finished, which covers the difficulty
        // question added by Play. Without a queue there is nothing to wait for.
        if (playRequested && (!queue || (queue->queue.empty() && !queue->CurrentBusy()))) {
            // The difficulty question closed without a choice (Escape, a
            // click beside it): the player stays in the menu.
            UserPlayersManager::PlayerPtr player = players->GetCurrentPlayer();
            if (difficultyAsked && player && player->mDifficultyLevel.empty())
                playRequested = false;
            else
                RequestHide(false);
            difficultyAsked = false;
        }
    }
}

void WidgetMainMenu::OnControlClick(KTGUI::GUIElement* element, int x, int y, int button)
{
    // A null element gives an empty name, which matches no button and goes to the base method.
    const std::string control = element ? element->name : std::string();
    if (control == "ButtonPlay")
        Play();
    else if (control == "ButtonOptions")
        Open("WindowOptions");
    else if (control == "ButtonCredits")
        Open("WindowCredits");
    else if (control == "ButtonHelp")
        Open("WindowHelp");
    else if (control == "ButtonScore")
        Open("WindowScoreTotal");
    else if (control == "ButtonExtras")
        Open("WindowExtras");
    else if (control == "ButtonPlayers")
        OpenPlayers();
    else if (control == "ButtonExit") {
        if (BaseGUI* gui = BaseGUI::Current())
            gui->AskExit();
    } else
        WidgetDialog::OnControlClick(element, x, y, button);
}

void WidgetMainMenu::OpenPlayers()
{
    Open("WindowPlayers");
    playersWindow = "WindowPlayers";
}

void WidgetMainMenu::Play()
{
    UserPlayersManager* players = UserPlayersManager::Instance();
    if (players->GetPlayers().empty()) {
        OpenPlayers();
        return;
    }
    // The players are saved before the current player's game is started. The greeting and the
    // player below are read only afterwards, so they reflect whatever the start changed.
    if (!players->IsNormalGameActive()) {
        if (BaseResources* resources = BaseResources::Instance())
            resources->SavePlayers(true);
        if (QUItemManager* quest = QUItemManager::Peek())
            quest->PlayCurrentPlayerGame(false);
        RefreshGreeting();
    }
    UserPlayersManager::PlayerPtr player = players->GetCurrentPlayer();
    if (player && player->mDifficultyLevel.empty()) {
        WidgetManager* windows = WidgetManager::Peek();
        auto* difficulties = windows ? dynamic_cast<WidgetDifficulties*>(windows->FindWidget("WindowDifficulties")) : nullptr;
        MessageDialogManager* queue = MessageDialogManager::Instance();
        // The question is queued only if its window exists and offers at least one difficulty.
        // Otherwise difficultyAsked is not set here, and an empty level alone does not keep Update
        // from closing the menu.
        if (queue && difficulties && !difficulties->difficulties.empty()) {
            queue->AddDialog(difficulties);
            difficultyAsked = true;
        }
    }
    playRequested = true;
}
