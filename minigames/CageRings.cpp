/*
 * Keeps the colours and the overlaps of the four rings in two tables with an entry per piece, and
 * after the constructor changes them only at the end of a turn. The partner table is symmetric:
 * when one piece names another, that one names it back, and both carry the same colour. Mix and
 * Undo both go through Apply to FinishTurn, so their turns keep that rule too.
 */
#include "minigames/CageRings.h"

#include "app/Random.h"

#include <algorithm>

namespace {

bool Valid(int ring, int place)
{
    return ring >= 0 && ring < CageRings::kRings && place >= 0 && place < CageRings::kPlaces;
}

} // namespace

CageRings::CageRings()
{
    for (int ring = 0; ring < kCentre; ++ring)
        for (int place = 0; place < kPlaces; ++place)
            colour_[ring][place] = ring;
    colour_[kCentre][0] = kBlue;
    colour_[kCentre][1] = kRed;
    colour_[kCentre][2] = kGreen;
    auto link = [this](Slot a, Slot b) {
        partner_[a.ring][a.place] = b;
        partner_[b.ring][b.place] = a;
    };
    link({ kCentre, 1 }, { kRed, 1 });
    link({ kCentre, 2 }, { kGreen, 2 });
    link({ kCentre, 0 }, { kBlue, 0 });
}

int CageRings::Colour(int ring, int place) const { return Valid(ring, place) ? colour_[ring][place] : -1; }

CageRings::Slot CageRings::Partner(int ring, int place) const
{
    return Valid(ring, place) ? partner_[ring][place] : Slot {};
}

void CageRings::FinishTurn(int ring, bool positive)
{
    if (ring < 0 || ring >= kRings)
        return;
    // The new partners are gathered before any is written, since each place reads a neighbour's
    // old entry.
    Slot moved[kPlaces];
    for (int place = 0; place < kPlaces; ++place) {
        // After a positive turn the piece that started one place back now
        // lies where this one's partner was: 120 -> 0, 240 -> 120, 0 -> 240.
        const int from = positive ? (place + 1) % kPlaces : (place + kPlaces - 1) % kPlaces;
        moved[place] = partner_[ring][from];
    }
    for (int place = 0; place < kPlaces; ++place) {
        partner_[ring][place] = moved[place];
        const Slot other = moved[place];
        if (other.ring < 0)
            continue;
        // The turning ring keeps its own colours and the piece lying on it takes them over, so the
        // reverse turn brings the old colours back exactly.
        partner_[other.ring][other.place] = { ring, place };
        colour_[other.ring][other.place] = colour_[ring][place];
    }
}

bool CageRings::Solved() const
{
    // The centre needs no look: its three pieces are the ones at the overlaps and match their
    // partners.
    for (int ring = 0; ring < kCentre; ++ring)
        for (int place = 0; place < kPlaces; ++place)
            if (colour_[ring][place] != ring)
                return false;
    return true;
}

int CageRings::CapMixCount(int asked) { return std::clamp(asked, 0, kMaxMixCount); }

std::vector<CageRings::Turn> CageRings::Mix(Random& random, int count)
{
    count = CapMixCount(count);
    std::vector<Turn> turns;
    for (int pass = 0; pass < kMixPasses; ++pass) {
        bool centre = true;
        // The bound is inclusive, so even a count of 0 turns the centre once per pass.
        for (int done = 0; done <= count; ++done) {
            Turn turn;
            turn.ring = centre ? kCentre : random.Below(32768) % 3;
            centre = !centre;
            turn.angle = random.Below(32768) % 2 == 1 ? 120 : -120;
            Apply(turn);
            turns.push_back(turn);
        }
        if (!Solved())
            break;
    }
    return turns;
}

std::vector<CageRings::Turn> CageRings::Undo(std::deque<Turn>& history)
{
    std::vector<Turn> undone;
    // Ends at the first solved state, so older turns may stay in the history.
    while (!history.empty() && !Solved()) {
        const Turn back { history.back().ring, -history.back().angle };
        history.pop_back();
        Apply(back);
        undone.push_back(back);
    }
    return undone;
}
