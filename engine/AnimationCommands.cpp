#include "engine/AnimationCommands.h"

#include "engine/Animation.h"
#include "engine/AnimationReader.h"
#include "engine/sound/SoundManager.h"

namespace {

ENG_AnimationSceneLink* g_sceneLink = nullptr;

// The owner node's name when the animation is shown by a node of the map.
bool OwnerNode(ENG_AnimationSceneLink* link, const ENG_Animation* animation, std::string& name)
{
    return animation->owner && link->FindNodeByEntity(animation->owner, name);
}

} // namespace

std::map<std::string, ENG_AnimationCommand*>& ENG_AnimationCommand::Registry()
{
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
    auto found = registry.find(name);
    return found == registry.end() ? nullptr : found->second;
}

void ENG_AnimationSceneLink::Install(ENG_AnimationSceneLink* link) { g_sceneLink = link; }

ENG_AnimationSceneLink* ENG_AnimationSceneLink::Installed() { return g_sceneLink; }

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
    int position = ReadLeadingInt(params.c_str());
    // One before the first step is a jump to the start: the step moves on.
    s.position = position < -1 ? -1 : (position > last ? last : position);
    return 0;
}

int ENG_AC_Sound::Execute(ENG_Animation* animation, const std::string& params)
{
    if (!animation)
        return 0;
    return SoundManager::Instance()->PlaySound("Sound", params);
}

int ENG_AC_Hide::Execute(ENG_Animation* animation, const std::string& params)
{
    ENG_AnimationSceneLink* link = g_sceneLink;
    if (!animation || !link)
        return 0;
    std::string node;
    if (params.empty() ? OwnerNode(link, animation, node) : link->HasNode(params)) {
        if (!params.empty())
            node = params;
        link->SetNodeVisible(node, false);
    }
    return 0;
}

int ENG_AC_Replace::Execute(ENG_Animation* animation, const std::string& params)
{
    ENG_AnimationSceneLink* link = g_sceneLink;
    if (!animation || !link)
        return 0;
    std::string owner;
    if (OwnerNode(link, animation, owner))
        link->SetNodeVisible(owner, false);
    link->SetNodeVisible(params, true);
    return 0;
}

int ENG_AC_RunTasks::Execute(ENG_Animation* animation, const std::string& params)
{
    ENG_AnimationSceneLink* link = g_sceneLink;
    const size_t cut = params.find(';');
    if (!animation || !link || cut == std::string::npos)
        return 0;
    link->RunItemClickTasks(params.substr(0, cut), params.substr(cut + 1));
    return 0;
}
