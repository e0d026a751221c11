// Task elements read into task records: fields, lenient numbers, the
// parameter aliases of the parameters file and the built-in ones, lists by
// id, and the script elements.
#include "tests/quest/QuestFixture.h"

#include "quest/QUTask.h"

namespace {

class TaskRecordsTest : public questtest::QuestFixture {
protected:
    std::string CommandParameters() override
    {
        // "move" names its own attributes; "quiet" has an entry whose names
        // are all empty; the second "move" entry is not read.
        return "<move destID=\"node\" text=\"clock\" val=\"px\" val1=\"py\" val2=\"speed\" val3=\"done\"/>"
               "<quiet/>"
               "<move destID=\"other\"/>";
    }

    QUTask ReadOne(const std::string& element)
    {
        TaskList list = ReadTaskList(Parse(element), "Owner");
        EXPECT_EQ(list.size(), 1u) << element;
        return list.empty() ? QUTask {} : list.front();
    }
};

TEST_F(TaskRecordsTest, ElementsGiveTasksWithTheirAliases)
{
    struct Case {
        const char* element;
        int kind;
        const char* destID;
        const char* text;
        int val, val1, val2, autoFinish;
    };
    const Case cases[] = {
        // A counter task reads no sourceID, destID or text.
        { "<cTask counterID='c' taskID='add' val='5' text='t' destID='d'/>", 0, "any", "", 5, 0, 0, 1 },
        // Without an entry the built-in aliases overwrite the plain fields.
        { "<task taskID='slide' val='3' x='7' y='8' time='250' acceleration='2' autoFinish='0'/>", 1, "any", "250", 7,
            8, 2, 0 },
        { "<task taskID='turn' val='3' angle='45' percent='10'/>", 1, "any", "", 45, 0, 0, 1 },
        // With an entry its attributes are read and the aliases are not.
        { "<task taskID='move' destID='d' node='Moon' clock='90' px='1' py='2' speed='3' done='0' x='9'/>", 1, "Moon",
            "90", 1, 2, 3, 0 },
        { "<task taskID='move' destID='d' other='X' val='4'/>", 1, "d", "", 4, 0, 0, 1 },
        { "<task taskID='quiet' val='4' x='9' y='9' time='9' autoFinish='0'/>", 1, "any", "", 4, 0, 0, 1 },
        // Numbers are read leniently.
        { "<task taskID='n' val=' 12px' val1='-3' val2='x1'/>", 1, "any", "", 12, -3, 0, 1 },
        // "Effect" is an ordinary effect element.
        { "<Effect taskID='e' destID='d'/>", 1, "d", "", 0, 0, 0, 1 },
    };
    for (const Case& c : cases) {
        QUTask task = ReadOne(c.element);
        EXPECT_EQ(task.kind, c.kind) << c.element;
        EXPECT_EQ(task.destID, c.destID) << c.element;
        EXPECT_EQ(task.text, c.text) << c.element;
        EXPECT_EQ(task.val, c.val) << c.element;
        EXPECT_EQ(task.val1, c.val1) << c.element;
        EXPECT_EQ(task.val2, c.val2) << c.element;
        EXPECT_EQ(task.autoFinish, c.autoFinish) << c.element;
        EXPECT_EQ(task.sourceID, "any") << c.element;
        EXPECT_EQ(task.ownerID, "Owner") << c.element;
        EXPECT_FALSE(task.scriptCall) << c.element;
    }
    QUTask once = ReadOne("<t taskID='x' once='1' sourceID='Key' counterID='c'/>");
    EXPECT_EQ(once.once, 1);
    EXPECT_EQ(once.sourceID, "Key");
    EXPECT_EQ(once.counterID, "c");
}

TEST_F(TaskRecordsTest, ListsAreKeptByIdAndTheFirstOfAnIdWins)
{
    const tinyxml2::XMLElement* root = Parse("<r>"
                                             "<Tasks ID='open'><t taskID='a'/><!-- c --><t taskID='b'/></Tasks>"
                                             "<Tasks><t taskID='dropped'/></Tasks>"
                                             "<Other/>"
                                             "<Tasks ID='empty'><!-- only a comment --></Tasks>"
                                             "<Tasks ID='none'><t taskID='own'/></Tasks>"
                                             "</r>");
    TaskListMap lists = ReadTaskLists(root->FirstChildElement("Tasks"), "Door");
    ASSERT_EQ(lists.size(), 3u);
    ASSERT_EQ(lists["open"].size(), 2u);
    EXPECT_EQ(lists["open"][1].taskID, "b");
    EXPECT_TRUE(lists["empty"].empty());
    ASSERT_EQ(lists["none"].size(), 1u) << "a list given as \"none\" is kept";
    EXPECT_TRUE(Warned("duplication QItem Task!!!            : open"));

    TaskListMap nothing = ReadTaskLists(nullptr, "Door");
    ASSERT_EQ(nothing.size(), 1u);
    EXPECT_TRUE(nothing["none"].empty());
}

TEST_F(TaskRecordsTest, ScriptElementsBecomeScriptCalls)
{
    const char* tasks = "<Tasks ID='s'><t taskID='before'/><effect name='glow'/><run name='bad'/><run name='call'/>"
                        "<t taskID='after'/></Tasks>";

    // Without a script host the elements are kept and run nothing.
    TaskList kept = ReadTaskList(Parse(tasks)->FirstChildElement(), "Lamp");
    ASSERT_EQ(kept.size(), 5u);
    ASSERT_TRUE(kept[1].scriptCall);
    EXPECT_FALSE(kept[1].scriptCall->Run("", true));
    EXPECT_EQ(kept[1].taskID, "");
    EXPECT_EQ(kept[1].kind, 1);

    // The host decides: a rejected element makes no task.
    struct Call : TaskScriptCall {
        bool Run(const std::string&, bool) override { return true; }
        std::string name;
        int mode = 0;
    };
    TaskScripts().createCall = [](const tinyxml2::XMLElement& element, int mode) -> std::shared_ptr<TaskScriptCall> {
        if (std::string(element.Attribute("name")) == "bad")
            return nullptr;
        auto call = std::make_shared<Call>();
        call->name = element.Attribute("name");
        call->mode = mode;
        return call;
    };
    TaskList list = ReadTaskList(Parse(tasks)->FirstChildElement(), "Lamp");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].taskID, "before");
    EXPECT_EQ(static_cast<Call&>(*list[1].scriptCall).mode, 1);
    EXPECT_EQ(static_cast<Call&>(*list[2].scriptCall).name, "call");
    EXPECT_EQ(static_cast<Call&>(*list[2].scriptCall).mode, 2);
    EXPECT_EQ(list[3].taskID, "after");
    // Copies share the call.
    QUTask copy = list[2];
    EXPECT_EQ(copy.scriptCall.get(), list[2].scriptCall.get());
}

} // namespace
