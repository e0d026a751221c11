// Feeds arbitrary bytes to the readers of the quest files: as a level list
// (every "Level" element read as a level with its tasks), as a level item
// file (every item read with its states and task lists, its saved element
// written and read back), as a counters file (with the counters' curves and
// saved states) and as a saved item element,
// then asks the records what the board asks of them.

#include "quest/QUCounter.h"
#include "quest/QUItem.h"
#include "quest/QULevelManager.h"
#include "quest/QUTask.h"

#include <tinyxml2.h>

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tinyxml2::XMLDocument document;
    if (document.Parse(reinterpret_cast<const char*>(data), size) != tinyxml2::XML_SUCCESS)
        return 0;

    if (const tinyxml2::XMLElement* list = document.FirstChildElement("LevelList")) {
        for (const tinyxml2::XMLElement* element = list->FirstChildElement("Level"); element;
             element = element->NextSiblingElement("Level")) {
            QULevel level;
            level.Parse(*element);
            level.GetTaskList("enterLevel");
            level.RunLevelTask("quitLevel", true); // no quest logic: nothing runs
            GameModeFromText(level.id);
        }
    }

    if (const tinyxml2::XMLElement* items = document.FirstChildElement("ItemList")) {
        for (const tinyxml2::XMLElement* element = items->FirstChildElement(); element;
             element = element->NextSiblingElement()) {
            QUItem item(*element, element->Name(), "fuzz");
            item.GetOverText();
            item.GetOverSound();
            item.IsOverSoundPlayed();
            item.MarkOverSoundPlayed();
            item.MarkOverVoicePlayed();
            for (const auto& [name, tasks] : item.clickTasks) {
                item.SetClickState(name);
                for (const QUTask& task : item.GetClickTasks(""))
                    (void)task.taskID.size();
            }
            item.SetOverState("none");
            item.SetOverStateText("", "fuzz");
            OverState copy;
            copy.CopyFrom(item, item.mouseOverState);
            tinyxml2::XMLDocument saved;
            tinyxml2::XMLElement* parent = saved.NewElement("Items");
            saved.InsertEndChild(parent);
            item.SaveState(*parent);
            QUItem restored(*element, element->Name(), "fuzz");
            restored.LoadState(*parent->FirstChildElement(), nullptr);
            item.ResetState();
        }
    }

    if (const tinyxml2::XMLElement* counters = document.FirstChildElement("Counters")) {
        for (const tinyxml2::XMLElement* element = counters->FirstChildElement(); element;
             element = element->NextSiblingElement()) {
            QUCounter counter(*element, element->Name(), "fuzz");
            counter.GetTasks("task");
            counter.GetTasks("current");
            counter.GetTasks("current");
            // The counter's curve walked, picked and written back.
            if (counter.spline) {
                NaturalCubicSpline& curve = *counter.spline;
                const float length = curve.GetLength();
                for (float share : { -0.5f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f }) {
                    curve.GetPoint(length * share);
                    curve.GetTangent(length * share);
                }
                const auto first = curve.GetControlPoint(0);
                curve.DistanceAlongAt(first.first, first.second);
                curve.FindSegmentAt(first.first, first.second);
                curve.FindPointAt(first.first, first.second);
                tinyxml2::XMLDocument written;
                tinyxml2::XMLElement* out = written.NewElement("NCSpline");
                written.InsertEndChild(out);
                curve.SaveXml(*out);
            }
            // Its saved state written and read back, and the element itself
            // read as a saved state.
            tinyxml2::XMLDocument saved;
            tinyxml2::XMLElement* parent = saved.NewElement("Counters");
            saved.InsertEndChild(parent);
            counter.SaveState(*parent);
            counter.LoadState(*parent->FirstChildElement());
            counter.LoadState(*element);
            counter.Reset();
        }
    }

    // Any element as a saved item.
    if (const tinyxml2::XMLElement* root = document.RootElement()) {
        QUItem item;
        item.itemID = "fuzz";
        item.LoadState(*root, nullptr);
    }

    // Any element as the first of a run of "Tasks" elements.
    if (const tinyxml2::XMLElement* root = document.RootElement())
        ReadTaskLists(root->FirstChildElement("Tasks"), "fuzz");
    return 0;
}
