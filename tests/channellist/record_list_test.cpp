// Tests of the record list: linking, positions, the cursor and the exact order of the sort.
#include "channellist/record_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// A letter is the key, the digit only tells equal keys apart.
struct Item {
    // The sort key; compare_items, item_key and test_item_key read only this field.
    char key;
    // Tells elements with equal keys apart. A space means no tag, and word_of then prints the key
    // alone.
    char tag;
};

// Orders by key alone and ignores the tag, so "A1" and "A2" compare as 0. The order among equal
// keys is left to the list.
int compare_items(const void* a, const void* b) {
    return static_cast<const Item*>(a)->key - static_cast<const Item*>(b)->key;
}

// The unsigned char cast keeps the letter order as a non-negative 64-bit key; 'A' gives 65 and 'B'
// gives 66.
std::uint64_t item_key(const void* element) {
    return static_cast<unsigned char>(static_cast<const Item*>(element)->key);
}

// The sign tells the searches which side of the key an element lies: negative below, zero on it,
// positive above. For element 'D' and key 'C' it is 1.
int test_item_key(const void* element, const void* key) {
    return static_cast<const Item*>(element)->key - *static_cast<const char*>(key);
}

using ListPtr = std::unique_ptr<RecordList, RecordListDelete>;

// Each whitespace-separated word becomes one element: its first character is the key and its
// second, if any, the tag. "A1 B" gives {A,1} then {B,' '}. Each is added with mode 1, so the list
// keeps the order of the words.
ListPtr make_list(const std::string& items, ElementComparator compare = nullptr, int order = 0) {
    ListPtr list(list_create(sizeof(Item), compare, order));
    std::istringstream words(items);
    std::string word;
    while (words >> word) {
        Item item{word[0], word.size() > 1 ? word[1] : ' '};
        // A failing add is reported without stopping, so the test still gets the list built so
        // far.
        EXPECT_EQ(list_add(list.get(), &item, 1), 1);
    }
    return list;
}

// The inverse of make_list's parsing, so contents can be compared with the words a list was built
// from.
std::string word_of(const Item* item) {
    return std::string(1, item->key) + (item->tag != ' ' ? std::string(1, item->tag) : "");
}

// The elements from first to last. Every slot must be in use by exactly one position, so
// a slot lost or shared by a removal or a split shows here.
std::string contents(RecordList* list) {
    // The slot numbers used by positions 1 to count, sorted. They must be exactly 0 to count-1;
    // with count 3, {2,0,1} sorts to {0,1,2} and passes.
    std::vector<std::uint32_t> slots(list->slot_at.get(), list->slot_at.get() + list->count);
    std::sort(slots.begin(), slots.end());
    for (std::size_t k = 0; k < slots.size(); ++k) EXPECT_EQ(slots[k], k) << "slots in use";
    std::string words;
    // Positions are 1-based, so the loop runs from 1 to count inclusive.
    for (std::int32_t position = 1; position <= list->count; ++position) {
        if (!words.empty()) words += ' ';
        words += word_of(static_cast<const Item*>(list_peek(list, position)));
    }
    return words;
}

// Reads the element under the cursor without moving it. It is only called while the cursor is on
// an element.
std::string at_cursor(RecordList* list) {
    return word_of(static_cast<const Item*>(list_peek(list, list_position(list))));
}

// Element sizes of 0 and -1 are refused with nullptr. A valid size gives a list with no elements
// and cursor position 0.
TEST(RecordList, CreateRefusesElementSizesBelowOne) {
    EXPECT_EQ(list_create(0, nullptr, 0), nullptr);
    EXPECT_EQ(list_create(-1, nullptr, 0), nullptr);
    ListPtr list(list_create(104, nullptr, 0));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list_position(list.get()), 0);
}

// The modes as the checks show them: -1 puts the element first, 0 right after the cursor, and 1
// last. The cursor always moves to the new element. For example, C A B with the cursor at 1 plus D
// in mode 0 gives C D A B with the cursor at 2.
TEST(RecordList, AddLinksByModeAndMovesTheCursor) {
    ListPtr list(list_create(sizeof(Item), nullptr, 0));
    Item a{'A', ' '}, b{'B', ' '}, c{'C', ' '}, d{'D', ' '}, e{'E', ' '};
    ASSERT_EQ(list_add(list.get(), &a, -1), 1);  // first add ignores the mode
    EXPECT_EQ(list->count, 1);
    EXPECT_EQ(list_position(list.get()), 1);
    list_add(list.get(), &b, 0);  // cursor on last: becomes last
    EXPECT_EQ(contents(list.get()), "A B");
    EXPECT_EQ(at_cursor(list.get()), "B");
    list_add(list.get(), &c, -1);
    EXPECT_EQ(contents(list.get()), "C A B");
    EXPECT_EQ(list_position(list.get()), 1);
    list_add(list.get(), &d, 0);  // after the cursor, in the middle
    EXPECT_EQ(contents(list.get()), "C D A B");
    EXPECT_EQ(list_position(list.get()), 2);
    list_add(list.get(), &e, 1);
    EXPECT_EQ(contents(list.get()), "C D A B E");
    EXPECT_EQ(list_position(list.get()), list->count);
}

// The list keeps its own copy, so changing the caller's Item afterwards leaves the stored "A1" as
// it was.
TEST(RecordList, AddCopiesTheElement) {
    ListPtr list(list_create(sizeof(Item), nullptr, 0));
    Item a{'A', '1'};
    list_add(list.get(), &a, 1);
    a.key = 'Z';
    EXPECT_EQ(contents(list.get()), "A1");
}

// Position 0, one past the end (4) and a negative position are all refused. The cursor stays at 2,
// the destination is left unwritten and peek gives nullptr.
TEST(RecordList, GotoAndGetRejectPositionsOutsideTheList) {
    auto list = make_list("A B C");
    ASSERT_EQ(list_goto(list.get(), 2), 1);
    for (int position : {0, 4, -1}) {
        EXPECT_EQ(list_goto(list.get(), position), 0);
        EXPECT_EQ(list_position(list.get()), 2);
        Item destination{'?', '?'};
        EXPECT_EQ(list_get(list.get(), position, &destination), 0);
        EXPECT_EQ(destination.key, '?');
        EXPECT_EQ(list_peek(list.get(), position), nullptr);
    }
    EXPECT_EQ(at_cursor(list.get()), "B");
}

// The positions jump in both directions across all 26 letters. get must land on the right letter
// and move the cursor there.
TEST(RecordList, PositionsInAnyOrderReachTheRightElement) {
    std::string items;
    for (char c = 'a'; c <= 'z'; ++c) items += std::string(1, c) + ' ';
    auto list = make_list(items);
    for (int position : {1, 26, 13, 14, 12, 2, 25, 20, 7, 1, 26, 3}) {
        Item item{};
        ASSERT_EQ(list_get(list.get(), position, &item), 1);
        EXPECT_EQ(item.key, 'a' + position - 1) << position;
        EXPECT_EQ(list_position(list.get()), position);
        // Peeks at the mirrored position: position 1 peeks 26, which must be 'z'. The following
        // check proves peek does not move the cursor.
        EXPECT_EQ(static_cast<Item*>(list_peek(list.get(), 27 - position))->key, 'z' - position + 1);
        EXPECT_EQ(list_position(list.get()), position);  // peek leaves the cursor
    }
}

// The cursor starts on B at position 2. After each swap it must still be on B, wherever B went:
// swapping 2 and 3 gives A C B D E with the cursor at 3. Swapping 3 with 3 is accepted and changes
// nothing.
TEST(RecordList, SwapExchangesPlacesAndTheCursorFollowsItsElement) {
    struct Case {
        int a, b;
        const char* expected;
    };
    for (Case c : std::vector<Case>{{1, 5, "E B C D A"}, {5, 1, "E B C D A"}, {2, 3, "A C B D E"},
                                   {3, 2, "A C B D E"}, {1, 2, "B A C D E"}, {5, 4, "A B C E D"},
                                   {2, 4, "A D C B E"}, {3, 3, "A B C D E"}}) {
        auto list = make_list("A B C D E");
        list_goto(list.get(), 2);
        ASSERT_EQ(list_swap(list.get(), c.a, c.b), 1);
        EXPECT_EQ(contents(list.get()), c.expected) << c.a << "," << c.b;
        EXPECT_EQ(at_cursor(list.get()), "B");
        Item item{};
        // A get at the reported position must also find B, so position and element agree after the
        // exchange.
        list_get(list.get(), list_position(list.get()), &item);
        EXPECT_EQ(item.key, 'B') << "cursor position went stale";
    }
    // A swap naming position 0 or one past the end is refused, and the list stays as it was.
    auto list = make_list("A B");
    EXPECT_EQ(list_swap(list.get(), 0, 1), 0);
    EXPECT_EQ(list_swap(list.get(), 1, 3), 0);
    EXPECT_EQ(contents(list.get()), "A B");
}

struct SortCase {
    const char* input;
    int direction;
    const char* expected;
};

// The sort does not keep equal keys in input order. For "A1 A2" the pivot is position 1. Both
// scans stop at once because the keys are equal, the two exchange, and the result is "A2 A1".
// Direction -1 sorts descending.
TEST(RecordList, SortLeavesEqualKeysInThePartitioningOrder) {
    for (const SortCase& c : std::vector<SortCase>{
             {"A1 A2", 1, "A2 A1"},
             {"A1 A2 A3", 1, "A3 A2 A1"},
             {"A1 A2 A3 A4", 1, "A3 A4 A1 A2"},
             {"B1 A1 B2 A2", 1, "A2 A1 B1 B2"},
             {"D1 B1 D2 A1 B2", 1, "A1 B1 B2 D1 D2"},
             {"B1 A1 B2 A2", -1, "B2 B1 A2 A1"},
             {"D1 B1 D2 A1 B2", -1, "D2 D1 B2 B1 A1"},
             {"C A B", 1, "A B C"},
             {"A B C D E F G", -1, "G F E D C B A"},
         }) {
        auto list = make_list(c.input);
        // A return of 1 means the list was sorted.
        ASSERT_EQ(list_sort_by_key(list.get(), item_key, c.direction), 1);
        EXPECT_EQ(contents(list.get()), c.expected) << c.input << " direction " << c.direction;
    }
}

// The quicksort as it is described, step for step, over the elements themselves: 1-based
// positions, the pivot a reference to the middle element that follows it through the
// exchanges, unbounded scans, and the comparator called with the scanned element first.
template <typename Element, typename Compare>
void model_sort(std::vector<Element>& v, int lo, int hi, int d, Compare compare) {
    // The middle position, rounded down: lo 1 and hi 4 give 2.
    int pivot = (lo + hi) / 2;
    int i = lo, j = hi;
    // Compares against whatever element now sits at the pivot index. The pivot index is updated on
    // exchanges, so this stays the original middle element.
    auto cmp = [&](int p) { return compare(v[p - 1], v[pivot - 1]); };
    do {
        while (d > 0 ? cmp(i) < 0 : cmp(i) > 0) ++i;
        while (d > 0 ? cmp(j) > 0 : cmp(j) < 0) --j;
        // Exchanges even when i equals j, which swaps an element with itself. Both indices still
        // advance, which is what ends the partition.
        if (i <= j) {
            std::swap(v[i - 1], v[j - 1]);
            // If the pivot element was one of the two exchanged, its index moves with it, so later
            // comparisons still see the same element.
            if (pivot == i) pivot = j;
            else if (pivot == j) pivot = i;
            ++i;
            --j;
        }
    } while (i <= j);
    // The left part runs from lo to j and the right part from i to hi. A part of one element or
    // less is not sorted again.
    if (lo < j) model_sort(v, lo, j, d, compare);
    if (i < hi) model_sort(v, i, hi, d, compare);
}

// Runs the model with compare_items, so it orders Items by key the way item_key does.
void model_sort(std::vector<Item>& v, int lo, int hi, int d) {
    model_sort(v, lo, hi, d, [](const Item& a, const Item& b) { return compare_items(&a, &b); });
}

// Keys far apart and far above the positions packed beside them: the same order as the
// letters, but too wide to share one number with a position.
std::uint64_t wide_item_key(const void* element) {
    // Puts the letter in the top byte and sets all 56 low bits. Every key shares the low bits, so
    // the order is still that of the letters: 'A' gives 0x41FFFFFFFFFFFFFF.
    return std::uint64_t{item_key(element)} << 56 | 0x00FFFFFFFFFFFFFFu;
}

// The rounds vary the list length, the number of distinct letters, the direction and the key
// function. Every result must equal the model byte for byte, tags included, so equal keys must
// come out in exactly the model's order.
TEST(RecordList, SortMatchesTheDescribedQuicksortOnManyListsWithEqualKeys) {
    std::mt19937 random(2024);
    for (int round = 0; round < 600; ++round) {
        // Rounds 0 to 499 use 1 to 40 elements, and the last 100 rounds use 1 to 3000.
        const int n = 1 + static_cast<int>(random() % (round < 500 ? 40 : 3000));
        // Every third round uses at most three letters, which gives long runs of equal keys.
        const int letters = 1 + static_cast<int>(random() % (round % 3 == 0 ? 3 : 12));
        const int direction = round % 2 ? -1 : 1;
        // Every fifth round uses the wide keys.
        const ElementKey key_of = round % 5 == 4 ? wide_item_key : item_key;
        std::vector<Item> items;
        ListPtr list(list_create(sizeof(Item), nullptr, 0));
        for (int k = 0; k < n; ++k) {
            // Tags number the elements, so every element stays told apart.
            Item item{static_cast<char>('A' + random() % letters), static_cast<char>(k % 128)};
            items.push_back(item);
            list_add(list.get(), &item, 1);
        }
        // A random cursor position from 1 to n. The sort must leave the cursor at this position.
        const int cursor = 1 + static_cast<int>(random() % n);
        list_goto(list.get(), cursor);
        model_sort(items, 1, n, direction);
        ASSERT_EQ(list_sort_by_key(list.get(), key_of, direction), 1);
        EXPECT_EQ(list_position(list.get()), cursor);
        for (int p = 1; p <= n; ++p) {
            const auto* item = static_cast<const Item*>(list_peek(list.get(), p));
            // memcmp compares key and tag together, so an element with the right key but the wrong
            // tag fails.
            ASSERT_EQ(std::memcmp(item, &items[p - 1], sizeof(Item)), 0)
                << "round " << round << ", n " << n << ", position " << p;
        }
    }
}

// A long list is sorted in pieces on two threads; the pieces must come out exactly as the
// one quicksort over the whole list leaves them, equal keys included.
TEST(RecordList, ALongListMatchesTheDescribedQuicksortToo) {
    // The number holds the insertion index, so each element can be identified after the sort.
    struct Numbered {
        std::uint32_t key, number;
    };
    // The lambda has no captures, so it converts to the plain function pointer that
    // list_sort_by_key takes.
    const auto key_of = [](const void* element) -> std::uint64_t { return static_cast<const Numbered*>(element)->key; };
    std::mt19937 random(99);
    for (const int direction : {1, -1}) {
        // With n = 400000, keys fall in 0 to 49999.
        const int n = 400000;
        std::vector<Numbered> items;
        ListPtr list(list_create(sizeof(Numbered), nullptr, 0));
        for (int k = 0; k < n; ++k) {
            // Keys repeat about eight times each, as channels do on their transponders.
            const Numbered item{static_cast<std::uint32_t>(random() % (n / 8)), static_cast<std::uint32_t>(k)};
            items.push_back(item);
            ASSERT_EQ(list_add(list.get(), &item, 1), 1);
        }
        // A three-way comparison instead of subtraction. Subtracting unsigned 32-bit keys would
        // wrap around and give the wrong sign.
        model_sort(items, 1, n, direction, [](const Numbered& a, const Numbered& b) {
            return a.key < b.key ? -1 : a.key > b.key ? 1 : 0;
        });
        ASSERT_EQ(list_sort_by_key(list.get(), key_of, direction), 1);
        for (int p = 1; p <= n; ++p) {
            const auto* item = static_cast<const Numbered*>(list_peek(list.get(), p));
            // Comparing the numbers alone is enough, because each number belongs to exactly one
            // element.
            ASSERT_EQ(item->number, items[p - 1].number) << "direction " << direction << ", position " << p;
        }
    }
}

// Builds the same space-separated form as contents, for comparing against the model.
std::string words_of(const std::vector<Item>& items) {
    std::string words;
    for (const Item& item : items) words += (words.empty() ? "" : " ") + word_of(&item);
    return words;
}

TEST(RecordList, RandomEditsAgreeWithAPlainArray) {
    // Positions change by moving slot numbers while removals and splits move elements
    // between slots; a plain array with a cursor shows where the two drift apart. Large
    // elements spread a list over many blocks, whose number of slots is no power of two.
    std::mt19937 random(7);
    for (int round = 0; round < 40; ++round) {
        // Odd rounds use 100000-byte elements. Only the first bytes hold the Item and the rest of
        // the buffer stays zero.
        const std::int32_t element_size = round % 2 ? 100000 : sizeof(Item);
        std::vector<char> element(static_cast<std::size_t>(element_size));
        ListPtr list(list_create(element_size, nullptr, 0));
        std::vector<Item> model;
        int cursor = 0;
        for (int step = 0; step < 150; ++step) {
            const int n = static_cast<int>(model.size());
            // Random positions from 1 to n, or 0 when the list is empty, so that operations on an
            // empty list are tried too.
            const int a = n > 0 ? 1 + static_cast<int>(random() % n) : 0;
            const int b = n > 0 ? 1 + static_cast<int>(random() % n) : 0;
            // Cases 0 and 1 both add, so additions are twice as likely as each other edit and the
            // list tends to grow.
            switch (random() % 7) {
            case 0:
            case 1: {
                const int mode = static_cast<int>(random() % 3) - 1;
                Item item{static_cast<char>('A' + random() % 4), static_cast<char>('0' + step % 64)};
                // Where the model inserts, following the modes: first when the list is empty or
                // the mode is -1, after the cursor for mode 0, and last for mode 1. With n = 3,
                // cursor 2 and mode 0, the element goes to position 3.
                const int position = n == 0 || mode < 0 ? 1 : mode == 0 ? cursor + 1 : n + 1;
                model.insert(model.begin() + position - 1, item);
                cursor = position;
                std::memcpy(element.data(), &item, sizeof item);
                ASSERT_EQ(list_add(list.get(), element.data(), mode), 1);
                break;
            }
            case 2:
                // A removal succeeds exactly when the list is not empty.
                ASSERT_EQ(list_remove(list.get()), n > 0 ? 1 : 0);
                if (n > 0) {
                    model.erase(model.begin() + cursor - 1);
                    // The cursor stays put, or falls back to the new last element when the last
                    // one was removed. With n = 3 and cursor 3, the cursor becomes 2; removing the
                    // only element leaves 0.
                    cursor = std::min(cursor, n - 1);
                }
                break;
            case 3:
                // On an empty list a and b are 0, so the swap is refused.
                ASSERT_EQ(list_swap(list.get(), a, b), n > 0 ? 1 : 0);
                if (n > 0) {
                    std::swap(model[a - 1], model[b - 1]);
                    // The model cursor follows its element, just as the list's does.
                    if (cursor == a) cursor = b;
                    else if (cursor == b) cursor = a;
                }
                break;
            case 4:
                // On an empty list the goto is given position 0, which is refused, so the model
                // cursor stays at 0.
                if (n > 0) cursor = a;
                list_goto(list.get(), a);
                break;
            case 5:
                if (n > 0) {
                    // The parity of a picks the direction, the same for the model and the list.
                    model_sort(model, 1, n, a % 2 ? 1 : -1);
                    ASSERT_EQ(list_sort_by_key(list.get(), item_key, a % 2 ? 1 : -1), 1);
                }
                break;
            case 6:
                // Split at the cursor and join back: the same list, its slots rearranged.
                if (n > 0) {
                    // Split moves the cursor's element and everything after it into a new list.
                    // Join appends it back and puts the cursor on the first appended element,
                    // which is the old cursor element. Order and position are therefore unchanged,
                    // and only the slots differ.
                    ASSERT_EQ(list_join(list.get(), list_split(list.get())), 1);
                }
                break;
            }
            // contents also checks that every slot is used exactly once after each edit.
            ASSERT_EQ(contents(list.get()), words_of(model)) << "round " << round << ", step " << step;
            ASSERT_EQ(list_position(list.get()), cursor) << "round " << round << ", step " << step;
        }
    }
}

// An empty list and direction 0 both return 0 and leave the order alone. A single element counts
// as sorted and returns 1.
TEST(RecordList, SortOfEmptyListOrWithoutDirectionChangesNothing) {
    auto empty = make_list("");
    EXPECT_EQ(list_sort_by_key(empty.get(), item_key, 1), 0);
    auto list = make_list("B A");
    EXPECT_EQ(list_sort_by_key(list.get(), item_key, 0), 0);
    EXPECT_EQ(contents(list.get()), "B A");
    auto one = make_list("A");
    EXPECT_EQ(list_sort_by_key(one.get(), item_key, 1), 1);
    EXPECT_EQ(contents(one.get()), "A");
}

// The cursor stays at position 1, which after the sort holds A rather than C.
TEST(RecordList, SortKeepsTheCursorPositionNotItsElement) {
    auto list = make_list("C B A");
    list_goto(list.get(), 1);
    list_sort_by_key(list.get(), item_key, 1);
    EXPECT_EQ(list_position(list.get()), 1);
    EXPECT_EQ(at_cursor(list.get()), "A");
}

// A successful join takes other over: the test releases it from its unique_ptr and never destroys
// it. The appended elements follow the existing ones, and the cursor goes to the first of them.
TEST(RecordList, JoinAppendsTheOtherListAndTakesOverItsNodes) {
    auto list = make_list("A B");
    RecordList* other = make_list("C D").release();
    ASSERT_EQ(list_join(list.get(), other), 1);
    EXPECT_EQ(contents(list.get()), "A B C D");
    EXPECT_EQ(at_cursor(list.get()), "C");
    EXPECT_EQ(list_position(list.get()), 3);

    // Joining an empty list succeeds and changes nothing.
    RecordList* empty = make_list("").release();
    EXPECT_EQ(list_join(list.get(), empty), 1);
    EXPECT_EQ(contents(list.get()), "A B C D");

    auto into_empty = make_list("");
    ASSERT_EQ(list_join(into_empty.get(), make_list("E").release()), 1);
    EXPECT_EQ(contents(into_empty.get()), "E");

    // An element size differing by one byte is refused. wide stays owned by its ListPtr and the
    // list is unchanged.
    ListPtr wide(list_create(sizeof(Item) + 1, nullptr, 0));
    EXPECT_EQ(list_join(list.get(), wide.get()), 0);
    EXPECT_EQ(contents(list.get()), "A B C D");
}

// Removing B moves the cursor to C, the next element. Removing the last element moves it back to
// the previous one. Removing the only element leaves count and position 0, and a removal from an
// empty list returns 0.
TEST(RecordList, RemoveMovesTheCursorToTheNextOrElseThePreviousElement) {
    auto list = make_list("A B C");
    list_goto(list.get(), 2);
    ASSERT_EQ(list_remove(list.get()), 1);
    EXPECT_EQ(contents(list.get()), "A C");
    EXPECT_EQ(at_cursor(list.get()), "C");
    EXPECT_EQ(list_position(list.get()), 2);
    ASSERT_EQ(list_remove(list.get()), 1);  // was last
    EXPECT_EQ(at_cursor(list.get()), "A");
    EXPECT_EQ(list_position(list.get()), 1);
    ASSERT_EQ(list_remove(list.get()), 1);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list_position(list.get()), 0);
    EXPECT_EQ(list_remove(list.get()), 0);
}

// The head keeps A B with the cursor moved back to B. The tail gets C D with its cursor on C and
// inherits the comparator and the order.
TEST(RecordList, SplitMovesCursorAndTailIntoANewList) {
    auto list = make_list("A B C D", compare_items, 1);
    list_goto(list.get(), 3);
    ListPtr tail(list_split(list.get()));
    ASSERT_NE(tail, nullptr);
    EXPECT_EQ(contents(list.get()), "A B");
    EXPECT_EQ(at_cursor(list.get()), "B");
    EXPECT_EQ(list_position(list.get()), 2);
    EXPECT_EQ(contents(tail.get()), "C D");
    EXPECT_EQ(at_cursor(tail.get()), "C");
    EXPECT_EQ(tail->compare, compare_items);
    EXPECT_EQ(tail->order, 1);

    // Splitting at position 1 moves every element and leaves the head empty. Splitting an empty
    // list gives nullptr.
    list_goto(list.get(), 1);
    ListPtr all(list_split(list.get()));
    EXPECT_EQ(contents(all.get()), "A B");
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(list_position(list.get()), 0);
    EXPECT_EQ(list_split(list.get()), nullptr);
}

// The trace: X Y C D, then removing C gives X Y D. E, F and G are added at the end, X is removed,
// and Z is put first in mode -1. All of this happens after origin is destroyed.
TEST(RecordList, ElementsMovedBySplitAndJoinOutliveTheListTheyCameFrom) {
    // Elements that changed lists by split and join must stay intact, and their room be
    // reusable after a removal, whichever list goes first.
    RecordList* origin = make_list("A B C D").release();
    list_goto(origin, 3);
    RecordList* tail = list_split(origin);
    auto joined = make_list("X Y");
    ASSERT_EQ(list_join(joined.get(), tail), 1);
    list_destroy(origin);
    list_goto(joined.get(), 3);
    ASSERT_EQ(list_remove(joined.get()), 1);
    EXPECT_EQ(contents(joined.get()), "X Y D");
    for (const char* word : {"E", "F", "G"}) {
        Item item{word[0], ' '};
        ASSERT_EQ(list_add(joined.get(), &item, 1), 1);
    }
    list_goto(joined.get(), 1);
    list_remove(joined.get());
    Item z{'Z', ' '};
    list_add(joined.get(), &z, -1);
    EXPECT_EQ(contents(joined.get()), "Z Y D E F G");
}

// Mode 0 selects an element whose test is 0, mode 1 one that tests positive (a larger key) and
// mode -1 one that tests negative. list_find starts from the first element and list_find_next from
// after the cursor. A miss leaves the cursor where it was.
TEST(RecordList, FindAndFindNextSelectByTheSignOfTheTest) {
    auto list = make_list("A1 C1 B1 C2 D1");
    char key = 'C';
    ASSERT_EQ(list_find(list.get(), &key, test_item_key, 0), 1);
    EXPECT_EQ(at_cursor(list.get()), "C1");
    ASSERT_EQ(list_find_next(list.get(), &key, test_item_key, 0), 1);
    EXPECT_EQ(at_cursor(list.get()), "C2");
    EXPECT_EQ(list_position(list.get()), 4);
    EXPECT_EQ(list_find_next(list.get(), &key, test_item_key, 0), 0);
    EXPECT_EQ(at_cursor(list.get()), "C2");
    ASSERT_EQ(list_find(list.get(), &key, test_item_key, 1), 1);
    EXPECT_EQ(at_cursor(list.get()), "D1");
    // Nothing follows D1, so the next search fails.
    EXPECT_EQ(list_find_next(list.get(), &key, test_item_key, -1), 0);  // cursor on last
    ASSERT_EQ(list_find(list.get(), &key, test_item_key, -1), 1);
    EXPECT_EQ(at_cursor(list.get()), "A1");
    char missing = 'Z';
    EXPECT_EQ(list_find(list.get(), &missing, test_item_key, 0), 0);
    EXPECT_EQ(at_cursor(list.get()), "A1");
    auto empty = make_list("");
    EXPECT_EQ(list_find_next(empty.get(), &key, test_item_key, 0), 0);
}

// Expects the list to be sorted by the test. A hit copies the element out and moves the cursor to
// it.
TEST(RecordList, SearchSortedFindsEveryElementAndZeroesOnAMiss) {
    auto list = make_list("A B C D E F G H I");
    for (char key = 'A'; key <= 'I'; ++key) {
        Item item{};
        ASSERT_EQ(list_search_sorted(list.get(), &key, test_item_key, &item), 1) << key;
        EXPECT_EQ(item.key, key);
        EXPECT_EQ(at_cursor(list.get()), std::string(1, key));
    }
    list_goto(list.get(), 4);
    // Keys below 'A' or above 'I' miss: the destination is zeroed and the cursor stays at 4.
    for (char key : {'0', 'Z', 'c'}) {
        Item item{'?', '?'};
        EXPECT_EQ(list_search_sorted(list.get(), &key, test_item_key, &item), 0);
        EXPECT_EQ(item.key, 0);
        EXPECT_EQ(item.tag, 0);
        EXPECT_EQ(list_position(list.get()), 4);
    }
    // On an empty list a miss leaves the destination as it was instead of zeroing it.
    auto empty = make_list("");
    Item untouched{'?', '?'};
    char key = 'A';
    EXPECT_EQ(list_search_sorted(empty.get(), &key, test_item_key, &untouched), 0);
    EXPECT_EQ(untouched.key, '?');
}

// Direction -1 steps back, and 0 and 1 both step forward; each step copies out the element it
// lands on. At either end the step returns 0 and copies nothing.
TEST(RecordList, StepMovesOneElementAndStopsAtTheEnds) {
    auto list = make_list("A B C");
    list_goto(list.get(), 1);
    Item item{'?', '?'};
    EXPECT_EQ(list_step(list.get(), &item, -1), 0);
    EXPECT_EQ(item.key, '?');
    ASSERT_EQ(list_step(list.get(), &item, 0), 1);
    EXPECT_EQ(item.key, 'B');
    ASSERT_EQ(list_step(list.get(), &item, 1), 1);
    EXPECT_EQ(item.key, 'C');
    EXPECT_EQ(list_position(list.get()), 3);
    EXPECT_EQ(list_step(list.get(), &item, 1), 0);
    ASSERT_EQ(list_step(list.get(), &item, -1), 1);
    EXPECT_EQ(item.key, 'B');
    EXPECT_EQ(list_position(list.get()), 2);
    auto empty = make_list("");
    EXPECT_EQ(list_step(empty.get(), &item, 1), 0);
}

// A file-level string, because the callback is a plain function with nowhere else to record its
// visits.
std::string visited;
int record_visit(const void* element) {
    visited += static_cast<const Item*>(element)->key;
    // Returns -1 on C to stop the walk. Every other element gets 0.
    return static_cast<const Item*>(element)->key == 'C' ? -1 : 0;
}

// A complete walk returns 1 and leaves the cursor where it was. A walk stopped by the callback
// returns 0 after visiting C. An empty list returns 0.
TEST(RecordList, ForEachVisitsInOrderAndStopsOnANegativeResult) {
    auto list = make_list("A B D");
    list_goto(list.get(), 2);
    visited.clear();
    EXPECT_EQ(list_for_each(list.get(), record_visit), 1);
    EXPECT_EQ(visited, "ABD");
    EXPECT_EQ(list_position(list.get()), 2);
    auto stops = make_list("A C D");
    visited.clear();
    EXPECT_EQ(list_for_each(stops.get(), record_visit), 0);
    EXPECT_EQ(visited, "AC");
    auto empty = make_list("");
    EXPECT_EQ(list_for_each(empty.get(), record_visit), 0);
}

// peek returns a pointer into the list's own storage, so writing through it changes the element.
// After the swap and the descending sort, X sits at position 1, and peek there returns the same
// pointer.
TEST(RecordList, PeekReturnsTheListsOwnCopy) {
    auto list = make_list("A B");
    auto* item = static_cast<Item*>(list_peek(list.get(), 2));
    ASSERT_NE(item, nullptr);
    item->key = 'X';
    EXPECT_EQ(contents(list.get()), "A X");
    // Exchanges and sorts move positions, not copies: the reference keeps its element.
    list_swap(list.get(), 1, 2);
    EXPECT_EQ(item->key, 'X');
    list_sort_by_key(list.get(), item_key, -1);
    EXPECT_EQ(item->key, 'X');
    EXPECT_EQ(list_peek(list.get(), 1), item);
}

// With order 1 each new element goes before the elements equal to it, so A2 ends up ahead of A1.
// The cursor lands on the element just inserted.
TEST(RecordList, InsertSortedPutsANewElementBeforeItsEquals) {
    auto ascending = make_list("", compare_items, 1);
    for (const char* word : {"B1", "D1", "A1", "B2", "C1", "E1", "A2"}) {
        Item item{word[0], word[1]};
        ASSERT_EQ(list_insert_sorted(ascending.get(), &item), 1);
        EXPECT_EQ(at_cursor(ascending.get()), word);
    }
    EXPECT_EQ(contents(ascending.get()), "A2 A1 B2 B1 C1 D1 E1");

    // Order -1 keeps the list descending, and B2 still goes before B1.
    auto descending = make_list("", compare_items, -1);
    for (const char* word : {"B1", "D1", "A1", "B2"}) {
        Item item{word[0], word[1]};
        list_insert_sorted(descending.get(), &item);
    }
    EXPECT_EQ(contents(descending.get()), "D1 B2 B1 A1");

    // With order 0 the element is placed right after the cursor, like an add in mode 0.
    auto unordered = make_list("A B C");
    list_goto(unordered.get(), 1);
    Item x{'X', ' '};
    list_insert_sorted(unordered.get(), &x);
    EXPECT_EQ(contents(unordered.get()), "A X B C");
}

// With order 0 the element under the cursor is overwritten in place.
TEST(RecordList, ReplaceOverwritesOrReinsertsInOrder) {
    auto unordered = make_list("A B C");
    list_goto(unordered.get(), 2);
    Item x{'X', ' '};
    ASSERT_EQ(list_replace(unordered.get(), &x), 1);
    EXPECT_EQ(contents(unordered.get()), "A X C");

    // With a comparator and order 1, the A at the cursor is replaced by C2, which is reinserted
    // before its equal. The result is B C2 C D, with the cursor on C2.
    auto ordered = make_list("A B C D", compare_items, 1);
    list_goto(ordered.get(), 1);
    Item c{'C', '2'};
    ASSERT_EQ(list_replace(ordered.get(), &c), 1);
    EXPECT_EQ(contents(ordered.get()), "B C2 C D");
    EXPECT_EQ(at_cursor(ordered.get()), "C2");

    // An empty list has no element at the cursor, so replace returns 0.
    auto empty = make_list("", compare_items, 1);
    EXPECT_EQ(list_replace(empty.get(), &x), 0);

    // An order without a comparator has no place to put the element back: nothing is lost.
    auto no_comparator = make_list("A B C", nullptr, 1);
    list_goto(no_comparator.get(), 2);
    EXPECT_EQ(list_replace(no_comparator.get(), &x), 0);
    EXPECT_EQ(contents(no_comparator.get()), "A B C");
    EXPECT_EQ(at_cursor(no_comparator.get()), "B");
}

}  // namespace
}  // namespace quorvel
