/*
 * Holds the table of named step commands and the commands themselves. ENG_Animation::Step finds a
 * command by name when a step's time is up and executes it before moving on. Some commands change
 * the animation's playing state or position, which Step reads again afterwards; others play a
 * sound or act on the scene through one shared port.
 */
#include "engine/AnimationCommands.h"

#include "engine/Animation.h"
#include "engine/AnimationReader.h"
#include "engine/sound/SoundManager.h"

namespace {

ENG_AnimationScenePort* g_scenePort = nullptr;

// The owner node's name when the animation is shown by a node of the map.
bool OwnerNode(ENG_AnimationScenePort* port, const ENG_Animation* animation, std::string& name)
{
    // The owner is tested first, so the port is not asked about a null entity; name counts only
    // when the result is true.
    return animation->owner && port->FindNodeByEntity(animation->owner, name);
}

} // namespace

std::map<std::string, ENG_AnimationCommand*>& ENG_AnimationCommand::Registry()
{
    // Built on first use and never deleted, so static initialisers can use it and it still exists
    // while statics are destroyed at exit.
    static auto* registry = new std::map<std::string, ENG_AnimationCommand*>();
    return *registry;
}

bool ENG_AnimationCommand::Register(const std::string& name, ENG_AnimationCommand* prototype)
{
    return Registry().emplace(name, prototype).second;
}

ENG_AnimationCommand* ENG_AnimationCommand::Find(const std::string& name)
{
    auto& registry = Registry();
    // A lookup with [] would add a null entry for an unknown name.
    auto found = registry.find(name);
    return found == registry.end() ? nullptr : found->second;
}

void ENG_AnimationScenePort::Install(ENG_AnimationScenePort* port) { g_scenePort = port; }

ENG_AnimationScenePort* ENG_AnimationScenePort::Installed() { return g_scenePort; }

int ENG_AC_Start::Execute(ENG_Animation* animation, const std::string&)
{
    if (animation)
        animation->playing = true;
    return 0;
}

int ENG_AC_Pause::Execute(ENG_Animation* animation, const std::string&)
{
    if (animation)
        animation->playing = false;
    return 0;
}

int ENG_AC_Stop::Execute(ENG_Animation* animation, const std::string&)
{
    // With playing now false, Step returns before it adds one, so the position stays at 0.
    if (animation)
        animation->Stop();
    return 0;
}

int ENG_AC_GotoFrame::Execute(ENG_Animation* animation, const std::string& params)
{
    if (!animation || !animation->HasSequence(animation->currentSequence))
        return 0;
    ENG_AnimationSequence& s = animation->sequences[size_t(animation->currentSequence)];
    const int last = int(s.steps.size()) - 1;
    // Step adds one afterwards: with 5 steps, "3" leads to position 4, "-1" to 0, and "9" is cut
    // to 4, which takes Step past the end.
    int position = ReadLeadingInt(params.c_str());
    // One before the first step is a jump to the start: the step moves on.
    s.position = position < -1 ? -1 : (position > last ? last : position);
    return 0;
}

int ENG_AC_Sound::Execute(ENG_Animation* animation, const std::string& params)
{
    if (!animation)
        return 0;
    // Without a sound manager the game has no sound, as with sound off.
    SoundManager* sounds = SoundManager::Peek();
    return sounds ? sounds->PlaySound("Sound", params) : int(SoundManager::kDisabled);
}

int ENG_AC_Hide::Execute(ENG_Animation* animation, const std::string& params)
{
    ENG_AnimationScenePort* port = g_scenePort;
    if (!animation || !port)
        return 0;
    std::string node;
    if (params.empty() ? OwnerNode(port, animation, node) : port->HasNode(params)) {
        if (!params.empty())
            node = params;
        port->SetNodeVisible(node, false);
    }
    return 0;
}

int ENG_AC_Replace::Execute(ENG_Animation* animation, const std::string& params)
{
    ENG_AnimationScenePort* port = g_scenePort;
    if (!animation || !port)
        return 0;
    std::string owner;
    if (OwnerNode(port, animation, owner))
        port->SetNodeVisible(owner, false);
    // Shown last, so a params node that is also the owner ends up visible.
    port->SetNodeVisible(params, true);
    return 0;
}

int ENG_AC_RunTasks::Execute(ENG_Animation* animation, const std::string& params)
{
    ENG_AnimationScenePort* port = g_scenePort;
    const size_t cut = params.find(';');
    if (!animation || !port || cut == std::string::npos)
        return 0;
    // Cut at the first ";": "door;open;x" gives item "door" and state "open;x".
    port->RunItemClickTasks(params.substr(0, cut), params.substr(cut + 1));
    return 0;
}
