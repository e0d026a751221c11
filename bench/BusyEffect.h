#pragma once

#include <string>

// A busy particle effect: 500 particles a second living one second, so
// 500 alive once warmed up.
inline const std::string kBusyEffect =
    "<particles version=\"1\"><emitter name=\"e\" duration=\"1000\" loop=\"1\">"
    "<layer rate=\"500\" life=\"1000\" speed=\"60\" speed_var=\"30\" spread=\"360\" gravity_y=\"40\" "
    "size=\"16\" size_end=\"4\" size_var=\"0.3\" spin=\"90\" spin_var=\"45\" additive=\"1\">"
    "<colour at=\"0\" rgb=\"fff0c0\"/><colour at=\"1\" rgb=\"ff8040\"/>"
    "<alpha at=\"0\" value=\"0\"/><alpha at=\"0.2\" value=\"1\"/><alpha at=\"1\" value=\"0\"/>"
    "<frame width=\"32\" height=\"32\">AAEC</frame></layer></emitter></particles>";
