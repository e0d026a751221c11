// The score rules and the score section of a saved game.
#include "quest/Score.h"

#include <tinyxml2.h>

#include <string>

// Parses the input as XML and, if it has a top-level "score" element, takes one fresh Score
// through its rules, scoring events, load, save, reset and debug text. Input the parser rejects
// ends the run at once.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tinyxml2::XMLDocument document;
    if (document.Parse(text.c_str(), text.size()) != tinyxml2::XML_SUCCESS)
        return 0;
    Owned<Score> made;
    Score* score = &made.Make();
    score->enabled = true;
    if (const tinyxml2::XMLElement* rules = document.FirstChildElement("score")) {
        score->Parse(rules);
        score->ChangeIndexValue("HintUsed", 1, true, false);
        score->OnHOCompleted();
        score->OnRandomClickPenalty();
        // The saved state is a child "Score" inside "score"; XML names are case-sensitive, so the
        // two never match each other.
        score->LoadState(rules->FirstChildElement("Score"));
        tinyxml2::XMLDocument saved;
        tinyxml2::XMLElement* element = saved.NewElement("Score");
        saved.InsertEndChild(element);
        score->SaveState(*element);
        score->Reset();
        score->GetDebugText();
    }
    return 0;
}
