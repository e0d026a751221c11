#pragma once

#include <array>
#include <string>
#include <vector>

class Random;

// The stages of the book colours puzzle, by the numbers it keeps: set up,
// played.
enum class ColorsStage { SetUp = 0, Playing = 2 };

// The book pairs' rules ("MGColors"), apart from its nodes: twelve books
// in six pairs of places; a pair is complete when both its books stand in
// it. Swaps exchange two books' pairs; the counts of books at home per
// pair are kept for all six pairs whatever the map holds.
class BookPairs {
public:
    static constexpr int kPairs = 6;

    struct Book {
        int pair = 0; // where it stands
        int home = 0; // where it belongs
    };

    void Clear();
    // A book at home in pair `pair` (0..5).
    int Add(int pair);
    int Count() const { return int(books_.size()); }
    const Book& At(int index) const { return books_[size_t(index)]; }
    // Books of the pair standing in it.
    int CountOf(int pair) const { return counts_[size_t(pair)]; }
    // Every book home (twelve books: the counts add up to 12).
    bool Solved() const;
    // The two books exchange pairs; the sound a player's swap plays:
    // "BookOK" when one of them completed its new pair, else "BookNO".
    std::string Swap(int a, int b);
    // Each book in turn swaps with a random one; drawn again (a few times
    // at most) while it lands solved. Nothing with fewer than two books
    // of different pairs.
    void Shuffle(Random& random);
    // The skip's swaps, in order: each book away from home with the next
    // one after it that stands in its home pair and belongs elsewhere.
    std::vector<std::array<int, 2>> SkipSwaps() const;

private:
    std::vector<Book> books_;
    std::array<int, kPairs> counts_ {};
};
