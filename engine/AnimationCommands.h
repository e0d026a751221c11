#pragma once

#include <map>
#include <string>

class ENG_Animation;
class ENG_Entity2d;

// A command an animation step names ("command" and "params" of the file):
// run by ENG_Animation::Step when the step's time is up. Prototypes are
// registered by name once, on the main thread, by their holder (the game
// board), which keeps them alive while animations play.
class ENG_AnimationCommand {
public:
    virtual ~ENG_AnimationCommand() = default;
    // Every command does nothing for a null animation. The result is not
    // used by the animation.
    virtual int Execute(ENG_Animation* animation, const std::string& params) = 0;

    // Name (exact, case-sensitive) to prototype; not owned.
    static std::map<std::string, ENG_AnimationCommand*>& Registry();
    // False, and the earlier prototype stays, when the name is taken.
    static bool Register(const std::string& name, ENG_AnimationCommand* prototype);
    static ENG_AnimationCommand* Find(const std::string& name);
};

// What the commands that act on the scene need of the game: the scene map
// that quest logic holds and quest logic's nodes and items. The game's
// board frame installs it; without one those commands do nothing.
class ENG_AnimationScenePort {
public:
    virtual ~ENG_AnimationScenePort() = default;
    // The name of the game map's node whose entity is this one; false when
    // no node of the map shows it.
    virtual bool FindNodeByEntity(const ENG_Entity2d* entity, std::string& nodeName) = 0;
    // Whether the game map has a node of this name.
    virtual bool HasNode(const std::string& nodeName) = 0;
    // Shows or hides the node and records it in the quest state
    // (QUItemManager::SetNodeVisible).
    virtual void SetNodeVisible(const std::string& nodeName, bool visible) = 0;
    // The task list of the item's click state (empty name: its current
    // state), run when the item exists and the list is not empty
    // (QUItemManager::RunTasks with 1, 0).
    virtual void RunItemClickTasks(const std::string& itemId, const std::string& clickState) = 0;

    static void Install(ENG_AnimationScenePort* port);
    static ENG_AnimationScenePort* Installed();
};

// "Start": playing.
class ENG_AC_Start : public ENG_AnimationCommand {
public:
    int Execute(ENG_Animation* animation, const std::string& params) override;
};

// "Pause": not playing; the position stays.
class ENG_AC_Pause : public ENG_AnimationCommand {
public:
    int Execute(ENG_Animation* animation, const std::string& params) override;
};

// "Stop": not playing, and the current sequence back at its first step.
class ENG_AC_Stop : public ENG_AnimationCommand {
public:
    int Execute(ENG_Animation* animation, const std::string& params) override;
};

// "GotoFrame": the current sequence's position becomes the number in params
// (0 when it is none), kept between one before the first step and the last
// step; the step that ran the command then moves on by one.
class ENG_AC_GotoFrame : public ENG_AnimationCommand {
public:
    int Execute(ENG_Animation* animation, const std::string& params) override;
};

// "Sound": plays the sound named by params on the "Sound" channel.
class ENG_AC_Sound : public ENG_AnimationCommand {
public:
    int Execute(ENG_Animation* animation, const std::string& params) override;
};

// "Hide": hides the node named by params, or the animation's own node when
// params is empty.
class ENG_AC_Hide : public ENG_AnimationCommand {
public:
    int Execute(ENG_Animation* animation, const std::string& params) override;
};

// "Replace": hides the animation's own node (when it has one) and shows the
// node named by params.
class ENG_AC_Replace : public ENG_AnimationCommand {
public:
    int Execute(ENG_Animation* animation, const std::string& params) override;
};

// "RunTasks": params "item;click state" (the state may be empty and may hold
// further ";") runs that state's tasks of the item; nothing without a ";".
class ENG_AC_RunTasks : public ENG_AnimationCommand {
public:
    int Execute(ENG_Animation* animation, const std::string& params) override;
};
