/*
 * Tracks the pair each book stands in against its home pair, with a count per pair of the books
 * that are home there. Swap keeps the counts current and names the outcome, while SkipSwaps plays
 * swaps on a copy to list those that bring the books home.
 */
#include "minigames/BookPairs.h"

#include "minigames/SwapShuffle.h"

#include <utility>

void BookPairs::Clear()
{
    books_.clear();
    counts_.fill(0);
}

int BookPairs::Add(int pair)
{
    Book book;
    book.pair = book.home = pair;
    books_.push_back(book);
    if (pair >= 0 && pair < kPairs)
        ++counts_[size_t(pair)];
    return Count() - 1;
}

// Compares pairs, not single places, so books of the same pair are interchangeable. Without books
// it is true.
bool BookPairs::Solved() const
{
    for (const Book& book : books_)
        if (book.pair != book.home)
            return false;
    return true;
}

std::string BookPairs::Swap(int a, int b)
{
    Book& first = books_[size_t(a)];
    Book& second = books_[size_t(b)];
    // Both books are judged by the pairs before the exchange, so the swap must follow this loop.
    // An exchange within one pair changes no count.
    for (Book* book : { &first, &second }) {
        const int leaves = book->pair, enters = book == &first ? second.pair : first.pair;
        if (book->home == leaves && book->home != enters)
            --counts_[size_t(book->home)];
        if (book->home == enters && book->home != leaves)
            ++counts_[size_t(book->home)];
    }
    std::swap(first.pair, second.pair);
    if (first.pair != first.home && second.pair != second.home)
        return "BookNO";
    if (counts_[size_t(first.pair)] == 2 || counts_[size_t(second.pair)] == 2)
        return "BookOK";
    return "BookNO";
}

void BookPairs::Shuffle(Random& random) { ShuffleBySwaps(*this, random); }

std::vector<std::array<int, 2>> BookPairs::SkipSwaps() const
{
    std::vector<std::array<int, 2>> swaps;
    BookPairs pairs = *this;
    for (int a = 0; a < pairs.Count(); ++a) {
        const Book& book = pairs.At(a);
        if (book.pair == book.home)
            continue;
        // Earlier books are already home, so the one in the way lies further on. Homes 0, 0, 1, 1
        // with pairs 1, 0, 0, 1 need the single swap of books 0 and 2.
        for (int b = a + 1; b < pairs.Count(); ++b) {
            const Book& other = pairs.At(b);
            if (other.pair != other.home && other.home != book.home && other.pair == book.home) {
                pairs.Swap(a, b);
                swaps.push_back({ a, b });
                break;
            }
        }
    }
    return swaps;
}
