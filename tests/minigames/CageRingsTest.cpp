// The coloured rings: turns carry colours into the overlaps, three turns
// come back, the mix never lands solved and the undo stops once solved.
#include "minigames/CageRings.h"

#include "app/Random.h"

#include <gtest/gtest.h>

#include <deque>

namespace {

using Turn = CageRings::Turn;

// Every overlap links both ways, shows one colour, each outer ring lies on
// the centre at exactly one piece and every centre piece lies on one.
void ExpectConsistent(const CageRings& rings)
{
    for (int ring = 0; ring < CageRings::kRings; ++ring) {
        int linked = 0;
        for (int place = 0; place < CageRings::kPlaces; ++place) {
            // A negative ring in the partner marks a place that lies on no other ring; such a
            // place has no colour to compare and is left out of the count.
            const CageRings::Slot other = rings.Partner(ring, place);
            if (other.ring < 0)
                continue;
            ++linked;
            // Following the link twice must lead back to the starting slot. If a turn updated one
            // side only, the two rings would disagree about which pieces overlap.
            EXPECT_EQ(rings.Partner(other.ring, other.place), (CageRings::Slot { ring, place }));
            EXPECT_EQ(rings.Colour(other.ring, other.place), rings.Colour(ring, place));
            // Exactly one end of a link is the centre, so two outer rings are never joined
            // directly and colours pass between them only by way of the centre.
            EXPECT_NE((ring == CageRings::kCentre), (other.ring == CageRings::kCentre));
        }
        EXPECT_EQ(linked, ring == CageRings::kCentre ? 3 : 1) << "ring " << ring;
    }
}

bool SameState(const CageRings& a, const CageRings& b)
{
    // Links are compared as well as colours, because places of one colour look alike whichever of
    // them are joined.
    for (int ring = 0; ring < CageRings::kRings; ++ring)
        for (int place = 0; place < CageRings::kPlaces; ++place)
            if (a.Colour(ring, place) != b.Colour(ring, place) || !(a.Partner(ring, place) == b.Partner(ring, place)))
                return false;
    return true;
}

TEST(CageRings, ThreeTurnsOfAnyRingEitherWayRestoreTheMixedState)
{
    Random random(7);
    CageRings start;
    start.Mix(random, 12);
    // Coming back to a mixed state says more than coming back to a solved one, where many places
    // share a colour and a wrong turn could go unseen.
    ASSERT_FALSE(start.Solved());
    for (int ring = 0; ring < CageRings::kRings; ++ring)
        for (int angle : { 120, -120 }) {
            // Each ring and angle starts from its own copy of the mix, so a failure in one
            // combination does not spoil the next.
            CageRings rings = start;
            for (int i = 0; i < 3; ++i) {
                rings.Apply({ ring, angle });
                ExpectConsistent(rings);
            }
            EXPECT_TRUE(SameState(rings, start)) << ring << " " << angle;
            // Three turns of 120 degrees have brought the rings back to the start, so this pair
            // checks that a single turn is undone by its opposite.
            rings.Apply({ ring, angle });
            rings.Apply({ ring, -angle });
            EXPECT_TRUE(SameState(rings, start)) << ring << " " << angle;
        }
}

TEST(CageRings, ACentreTurnCarriesTheOverlapColoursToTheNextOuterRing)
{
    CageRings rings;
    ExpectConsistent(rings);
    EXPECT_TRUE(rings.Solved());
    // An outer ring turned alone shows its own colour everywhere.
    rings.Apply({ CageRings::kRed, 120 });
    EXPECT_TRUE(rings.Solved());
    // A fresh set of rings, so that the red turn above has no part in the places checked below.
    rings = CageRings();
    rings.Apply({ CageRings::kCentre, 120 });
    ExpectConsistent(rings);
    EXPECT_FALSE(rings.Solved());
    // The centre's blue piece moved onto the red ring, its red one onto the
    // green ring, its green one onto the blue ring.
    EXPECT_EQ(rings.Colour(CageRings::kRed, 1), CageRings::kBlue);
    EXPECT_EQ(rings.Colour(CageRings::kGreen, 2), CageRings::kRed);
    EXPECT_EQ(rings.Colour(CageRings::kBlue, 0), CageRings::kGreen);
    EXPECT_EQ(rings.Partner(CageRings::kCentre, 0), (CageRings::Slot { CageRings::kRed, 1 }));
    // The opposite centre turn must pass the colours round the other way: the red ring's overlap
    // gets green here, where +120 gave it blue.
    rings = CageRings();
    rings.Apply({ CageRings::kCentre, -120 });
    EXPECT_EQ(rings.Colour(CageRings::kGreen, 2), CageRings::kBlue);
    EXPECT_EQ(rings.Colour(CageRings::kRed, 1), CageRings::kGreen);
    EXPECT_EQ(rings.Colour(CageRings::kBlue, 0), CageRings::kRed);
    // Rings outside the four do nothing.
    rings = CageRings();
    // 4 and -1 are the ring numbers just past either end of the valid range 0 to 3.
    rings.FinishTurn(4, true);
    rings.FinishTurn(-1, false);
    EXPECT_TRUE(SameState(rings, CageRings()));
}

TEST(CageRings, TheMixAlternatesFromTheCentreAndTheUndoSolvesIt)
{
    for (uint32_t seed = 1; seed <= 50; ++seed) {
        Random random(seed);
        CageRings rings;
        const std::vector<Turn> turns = rings.Mix(random, 12);
        // A mix count of 12 gives a series of 13 turns, one more than asked. When a series lands
        // solved another is drawn and its turns are added, so the size may be 13, 26 and so on.
        ASSERT_EQ(turns.size() % 13, 0u);
        for (size_t i = 0; i < turns.size(); ++i) {
            // The position within the series decides the ring: 0, 2 and so on up to 12 are centre
            // turns and the odd ones outer turns. Each series therefore begins and ends with the
            // centre, and where two series meet two centre turns follow each other.
            EXPECT_EQ(turns[i].ring == CageRings::kCentre, (i % 13) % 2 == 0) << i;
            EXPECT_TRUE(turns[i].angle == 120 || turns[i].angle == -120);
        }
        EXPECT_FALSE(rings.Solved());
        ExpectConsistent(rings);
        // Apply keeps no history; the caller does. The oldest turn stands at the front and new
        // ones go to the back, which is where the undo starts.
        std::deque<Turn> history(turns.begin(), turns.end());
        // Some player turns on top, then the undo.
        rings.Apply({ CageRings::kGreen, -120 });
        history.push_back({ CageRings::kGreen, -120 });
        rings.Apply({ CageRings::kCentre, 120 });
        history.push_back({ CageRings::kCentre, 120 });
        const std::vector<Turn> undone = rings.Undo(history);
        EXPECT_TRUE(rings.Solved()) << seed;
        ASSERT_GE(undone.size(), 1u);
        // The last turn applied was the centre by 120, so the first one undone must be the centre
        // by -120.
        EXPECT_EQ(undone.front(), (Turn { CageRings::kCentre, -120 }));
    }
}

TEST(CageRings, TheUndoStopsAsSoonAsTheRingsAreSolved)
{
    CageRings rings;
    std::deque<Turn> history { { CageRings::kRed, 120 }, { CageRings::kCentre, 120 } };
    rings.Apply(history[0]);
    rings.Apply(history[1]);
    // Taking back the centre turn leaves only the red ring turned, and that ring shows red at
    // every place. The rings count as solved there, so the red turn stays in the history, which
    // shrinks from 2 entries to 1.
    const std::vector<Turn> undone = rings.Undo(history);
    EXPECT_EQ(undone, (std::vector<Turn> { { CageRings::kCentre, -120 } }));
    EXPECT_TRUE(rings.Solved());
    ASSERT_EQ(history.size(), 1u);
    // With the rings already solved nothing is undone, although the history still holds a turn.
    EXPECT_TRUE(rings.Undo(history).empty());
    std::deque<Turn> none;
    rings.Apply({ CageRings::kCentre, -120 });
    // An empty history gives an empty list even on unsolved rings, and the rings stay as they are.
    EXPECT_TRUE(rings.Undo(none).empty());
    EXPECT_FALSE(rings.Solved());
}

TEST(CageRings, SmallAndHugeMixCountsAreHeldAndNeverLandSolved)
{
    EXPECT_EQ(CageRings::CapMixCount(-5), 0);
    EXPECT_EQ(CageRings::CapMixCount(12), 12);
    EXPECT_EQ(CageRings::CapMixCount(2000000000), CageRings::kMaxMixCount);
    int redrawn = 0;
    for (int count : { -3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }) {
        // The length of one series: a count of -3 is held at 0 and gives 1 turn, a count of 12
        // gives 13.
        const size_t series = size_t(CageRings::CapMixCount(count) + 1);
        for (uint32_t seed = 1; seed <= 500; ++seed) {
            Random random(seed);
            CageRings rings;
            const std::vector<Turn> turns = rings.Mix(random, count);
            EXPECT_FALSE(rings.Solved()) << count << " " << seed;
            EXPECT_EQ(turns.size() % series, 0u);
            EXPECT_LE(turns.size(), series * CageRings::kMixPasses);
            // More turns than one series means that the first series landed solved and was drawn
            // again.
            redrawn += turns.size() > series ? 1 : 0;
        }
    }
    // Short mixes do land solved now and then: those were drawn again.
    EXPECT_GT(redrawn, 0);
    Random random(3);
    CageRings rings;
    // The count is capped before any turn is drawn; otherwise this call would build a list of
    // about a billion turns.
    EXPECT_LE(rings.Mix(random, 1 << 30).size(), size_t(CageRings::kMaxMixCount + 1) * CageRings::kMixPasses);
}

} // namespace
