#pragma once

#include <vector>

class Random;

// The rules of the rotating-pieces puzzle ("MGCastle"), apart from its
// nodes: each piece rests at its home angle plus a whole number of quarter
// turns; a left click adds a quarter, a right click takes one away; the
// puzzle is solved when every piece is back home.
namespace rotation {

// The target after a click: +90 for the left button (0), -90 for the
// right one (1); other buttons leave it.
float Turned(float target, int button);
// Whether an angle shows the home angle: equal modulo 360 within half a
// degree.
bool AtHome(float angle, float home);
// Whether every angle is at its home (the lists pair up by index).
bool AllHome(const std::vector<float>& angles, const std::vector<float>& homes);
// A mix: for each home, home + k x 90 with k drawn from 0 to 3. Drawn
// again while every piece would be home (at most a few times; a board of
// no pieces stays as it is).
std::vector<float> Mixed(const std::vector<float>& homes, Random& random);

} // namespace rotation
