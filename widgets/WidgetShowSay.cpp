/*
 * Shows one line of speech with its sound and voice, and takes it down after a measured time or a
 * click. ShowText only fills in the text and starts the sounds; OnShow starts the countdown, and
 * Update compares it with hideDelayMs and calls Close. The countdown is a TimerManager timer under
 * one fixed name, so every instance of this class would share it.
 */
#include "widgets/WidgetShowSay.h"

#include "app/Platform.h"
#include "app/TimerManager.h"
#include "app/UTFTextMap.h"
#include "app/VarDB.h"
#include "engine/EngineLib.h"
#include "engine/Input.h"
#include "app/SystemDebug.h"
#include "engine/sound/SoundManager.h"
#include "scene/LMap.h"
#include "scene/TextNode.h"

namespace {

// A sound not playing starts where it is; one playing starts over.
void PlayLineSound(SoundManager& sounds, const std::string& channel, const std::string& name)
{
    if (sounds.IsEnabled() && !sounds.IsSoundPlaying(channel, name))
        sounds.PlaySoundNoRestart(channel, name);
    else
        sounds.PlaySound(channel, name);
}

} // namespace

WidgetShowSay::WidgetShowSay()
{
    const int delay = VarDB::Instance()->GetDuration("ShowSayHideDelay", 4000, kLongestWaitMs);
    // A negative setting becomes 0 before the unsigned type is used; cast directly, -1 would turn
    // into 4294967295 ms. With 0 the line closes on the first update that finds the timer running.
    hideDelayMs = delay > 0 ? uint32_t(delay) : 0u;
}

WidgetShowSay::~WidgetShowSay()
{
    if (TimerManager* timers = TimerManager::Peek())
        timers->RemoveTimer(kHideTimer);
}

void WidgetShowSay::Init(int left, int top, int w, int h, int windowLayer, const std::string& windowName)
{
    WidgetBaseMap::Init(left, top, w, h, windowLayer, windowName);
    TimerManager* timers = TimerManager::Instance();
    if (!timers->HasTimer(kHideTimer))
        timers->AddTimer(kHideTimer, false);
    textNode_ = nullptr;
    // A node that matches by name but is not a TextNode is passed over and does not replace one
    // found earlier.
    for (Node* node : nodeMap->AllNodes())
        if (node->name.find("ShowSay") != std::string::npos)
            if (auto* found = dynamic_cast<TextNode*>(node))
                textNode_ = found;
    // The flag limits this to one warning per window object, however often Init runs. A window
    // without a map file is not reported.
    if (!textNode_ && !mapFile.empty() && !warned_) {
        warned_ = true;
        LogWarning("Game: ShowSay: the map of widget " + windowName + " has no text node named with ShowSay");
    }
}

void WidgetShowSay::ReleaseControls()
{
    // Dropped before the base lets its controls go, so that a later ShowText skips the node
    // instead of writing through an old pointer.
    textNode_ = nullptr;
    WidgetBaseMap::ReleaseControls();
}

void WidgetShowSay::ShowText(const std::string& key, const std::string& sound, const std::string& voice, int table)
{
    textKey = key;
    if (UTFTextMap* texts = UTFTextMap::Peek()) {
        if (key == "Any")
            textKey = texts->GetRandomId(table);
        text = texts->GetText(table, textKey).wide;
    } else {
        text.clear();
    }
    // The fallback also covers an absent text map; "Any" is then not resolved and appears as the
    // word itself.
    if (text.empty())
        text = Platform::WideFromUtf8(textKey);
    if (textNode_)
        textNode_->SetText(text);

    if (SoundManager* sounds = SoundManager::Peek()) {
        PlayLineSound(*sounds, "Sound", sound);
        PlayLineSound(*sounds, "Voice", voice);
    }
}

void WidgetShowSay::OnShow()
{
    TimerManager* timers = TimerManager::Instance();
    if (!timers->HasTimer(kHideTimer))
        timers->AddTimer(kHideTimer, false);
    timers->StartTimer(kHideTimer);
    WidgetBaseMap::OnShow();
}

void WidgetShowSay::Close()
{
    // While a hide delay keeps the window shown, Update finds the timer stopped and begins a new
    // count, so it does not repeat the hide request every frame.
    TimerManager::Instance()->StopTimer(kHideTimer);
    RequestHide(false);
}

void WidgetShowSay::Update(int mouseX, int mouseY, bool mouseFree)
{
    WidgetBaseMap::Update(mouseX, mouseY, mouseFree);
    CEngineLib* engine = CEngineLib::Peek();
    const bool pressed = engine && engine->input && engine->input->mouse[EngineMouse::Left].pressed;
    if (pressed && HitTest(mouseX, mouseY)) {
        Close();
        return;
    }
    if (!shown)
        return;
    TimerManager* timers = TimerManager::Instance();
    if (!timers->IsRunning(kHideTimer)) {
        if (!timers->HasTimer(kHideTimer))
            timers->AddTimer(kHideTimer, false);
        timers->StartTimer(kHideTimer);
        return;
    }
    // Reaching the delay is enough: with 4000, a time of 3999 keeps the line and 4000 closes it.
    if (timers->GetTime(kHideTimer) >= int64_t(hideDelayMs))
        Close();
}
