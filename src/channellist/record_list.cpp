// The record list: element copies side by side in one block, addressed by cursor and position.
#include "channellist/record_list.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <new>
#include <thread>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

std::size_t bytes_of(const RecordList* list, std::int32_t elements) {
    return static_cast<std::size_t>(elements) * static_cast<std::size_t>(list->element_size);
}

// A long list fills its blocks whole, so they come in large pages.
constexpr std::size_t block_bytes = large_page_size;

std::int32_t slots_per_block(const RecordList* list) { return list->block_slots; }

// The first block is a small one: most lists are short, and a short list should cost
// no more memory than it uses, nor a block that large to set up and free.
std::int32_t first_block_slots(const RecordList* list) { return std::max(1, list->block_slots / 32); }

std::int64_t slots_in_blocks(const RecordList* list, std::size_t blocks) {
    if (blocks == 0) return 0;
    return first_block_slots(list) + std::int64_t{slots_per_block(list)} * static_cast<std::int64_t>(blocks - 1);
}

unsigned char* slot_bytes(RecordList* list, std::uint32_t slot) {
    const auto first = static_cast<std::uint32_t>(first_block_slots(list));
    if (slot < first) return list->blocks[0].get() + bytes_of(list, static_cast<std::int32_t>(slot));
    const auto per_block = static_cast<std::uint32_t>(slots_per_block(list));
    const std::uint32_t later = slot - first;
    return list->blocks[1 + later / per_block].get() + bytes_of(list, static_cast<std::int32_t>(later % per_block));
}

unsigned char* element_at(RecordList* list, std::int32_t position) {
    return slot_bytes(list, list->slot_at.get()[position - 1]);
}

bool in_range(const RecordList* list, std::int32_t position) {
    return position >= 1 && position <= list->count;
}

bool make_room(RecordList* list, std::int32_t more) {
    const std::int64_t needed = std::int64_t{list->count} + more;
    // Positions are 32-bit, and a 32-bit system cannot address more bytes than size_t counts.
    const auto most = static_cast<std::int64_t>(
        std::min<std::uint64_t>(std::numeric_limits<std::int32_t>::max(), SIZE_MAX / sizeof(std::uint32_t)));
    if (needed > most || static_cast<std::size_t>(list->element_size) > SIZE_MAX / static_cast<std::size_t>(slots_per_block(list)))
        return false;
    try {
        while (slots_in_blocks(list, list->blocks.size()) < needed) {
            const bool first = list->blocks.empty();
            list->blocks.push_back(
                allocate_large_block(bytes_of(list, first ? first_block_slots(list) : slots_per_block(list)), !first));
        }
    } catch (const std::bad_alloc&) {
        return false;  // the blocks already made stay for later
    }
    if (needed <= list->capacity) return true;
    const auto capacity = static_cast<std::int32_t>(
        std::min(std::max<std::int64_t>({needed, std::int64_t{list->capacity} * 2, 16}), most));
    // A long list's positions come in large pages too, which takes the system a few
    // hundred page faults fewer per megabyte.
    LargeBlock grown;
    try {
        grown = allocate_large_block(static_cast<std::size_t>(capacity) * sizeof(std::uint32_t));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (list->count > 0) std::memcpy(grown.get(), list->slot_at.get(), static_cast<std::size_t>(list->count) * sizeof(std::uint32_t));
    const LargeBlockDelete deleter = grown.get_deleter();
    list->slot_at = std::unique_ptr<std::uint32_t[], LargeBlockDelete>(reinterpret_cast<std::uint32_t*>(grown.release()), deleter);
    list->capacity = capacity;
    return true;
}

RecordList* make_header(std::int32_t element_size, ElementComparator compare, std::int32_t order) {
    auto* list = new (std::nothrow) RecordList;
    if (!list) return nullptr;
    list->element_size = element_size;
    // As many as fill a large page: a part of one left unused would cost as much as the rest.
    list->block_slots = static_cast<std::int32_t>(
        std::clamp<std::size_t>(block_bytes / static_cast<std::size_t>(element_size), 1, 1 << 20));
    list->compare = compare;
    list->order = order;
    return list;
}

bool matches(int result, int direction) {
    if (direction < 0) return result < 0;
    if (direction == 0) return result == 0;
    return result > 0;
}

// The exchanges that the partitioning loop in sort_range makes, found a block at a time.
// Its left scan stops at every key not below the pivot and its right scan at every key
// not above it, and the k-th stop on the left changes places with the k-th stop on the
// right. Looked at separately, the stops are the same positions as long as the two scans
// stay apart, so each block of positions can be sorted into stops without a guess per
// element, which is what makes the plain loop slow on large lists. Stops when a side has
// none left and nothing is unscanned, with i and j as the loop has them after the last
// exchange; the loop then finishes the few positions around where the scans meet.
void exchange_in_blocks(std::uint64_t* values, int shift, std::uint64_t pivot, std::int32_t& i, std::int32_t& j) {
    constexpr std::int32_t block = 64;
    std::int32_t left[block];
    std::int32_t right[block];
    int left_count = 0, left_next = 0, right_count = 0, right_next = 0;
    std::int32_t unscanned_lo = i, unscanned_hi = j;
    for (;;) {
        if (left_next == left_count) {
            if (unscanned_lo > unscanned_hi) return;
            left_count = left_next = 0;
            const std::int32_t end = std::min(unscanned_hi + 1, unscanned_lo + block);
            for (std::int32_t p = unscanned_lo; p < end; ++p) {
                left[left_count] = p;
                left_count += values[p - 1] >> shift >= pivot;
            }
            unscanned_lo = end;
        } else if (right_next == right_count) {
            if (unscanned_lo > unscanned_hi) return;
            right_count = right_next = 0;
            const std::int32_t end = std::max(unscanned_lo - 1, unscanned_hi - block);
            for (std::int32_t p = unscanned_hi; p > end; --p) {
                right[right_count] = p;
                right_count += values[p - 1] >> shift <= pivot;
            }
            unscanned_hi = end;
        } else {
            const std::int32_t l = left[left_next++];
            const std::int32_t r = right[right_next++];
            std::swap(values[l - 1], values[r - 1]);
            i = l + 1;
            j = r - 1;
        }
    }
}

// A short range whose keys all differ has only one sorted order, whichever way it is
// reached: sorting a copy by insertion and finding no two keys alike gives exactly what
// the partitioning would, at a fraction of its cost. Otherwise the range is left as it was.
bool sort_if_keys_differ(std::uint64_t* values, int shift, std::int32_t lo, std::int32_t hi) {
    constexpr std::int32_t most = 16;
    std::uint64_t copy[most];
    const std::int32_t n = hi - lo + 1;
    if (n > most) return false;
    for (std::int32_t k = 0; k < n; ++k) {
        // Where keys differ, the whole values are ordered as the keys are.
        const std::uint64_t value = values[lo - 1 + k];
        std::int32_t at = k;
        for (; at > 0 && copy[at - 1] > value; --at) copy[at] = copy[at - 1];
        copy[at] = value;
    }
    for (std::int32_t k = 1; k < n; ++k)
        if (copy[k - 1] >> shift == copy[k] >> shift) return false;
    std::copy(copy, copy + n, values + lo - 1);
    return true;
}

// The quicksort over values that hold a key in their high bits (above `shift`) and the
// element's old position below it; only the keys are compared, so equal keys travel
// exactly as their elements would. Positions are 1-based. The pivot is the key at the
// middle, taken once; the scans need no bounds, since integer keys are always consistent
// and the pivot stops them inside lo..hi.
// One partitioning of lo..hi around the key at its middle: lo..j and i..hi are left to sort.
void partition(std::uint64_t* values, int shift, std::int32_t lo, std::int32_t hi, std::int32_t& i, std::int32_t& j) {
    const std::uint64_t pivot = values[lo + (hi - lo) / 2 - 1] >> shift;
    i = lo;
    j = hi;
    if (hi - lo >= 32) exchange_in_blocks(values, shift, pivot, i, j);
    // lo <= hi, so this makes at least one pass, as the loop's first pass is unconditional.
    while (i <= j) {
        while (values[i - 1] >> shift < pivot) ++i;
        while (values[j - 1] >> shift > pivot) --j;
        if (i <= j) {
            std::swap(values[i - 1], values[j - 1]);
            ++i;
            --j;
        }
    }
}

void sort_range(std::uint64_t* values, int shift, std::int32_t lo, std::int32_t hi) {
    // The two sub-ranges are disjoint, so sorting them in either order gives the same
    // result; recursing into the smaller one keeps the stack shallow on any input.
    for (;;) {
        if (sort_if_keys_differ(values, shift, lo, hi)) return;
        std::int32_t i, j;
        partition(values, shift, lo, hi, i, j);
        const bool left = lo < j;
        const bool right = i < hi;
        if (left && right) {
            if (j - lo < hi - i) {
                sort_range(values, shift, lo, j);
                lo = i;
            } else {
                sort_range(values, shift, i, hi);
                hi = j;
            }
        } else if (left) {
            hi = j;
        } else if (right) {
            lo = i;
        } else {
            return;
        }
    }
}

// The same for the whole list. Each partitioning leaves two ranges that never meet
// again, so a long list is partitioned until it falls into pieces that share out evenly
// between two threads, and each thread sorts its pieces: the same result as sorting them
// one after the other, in little more than half the time where a processor is free.
void sort_all(std::uint64_t* values, int shift, std::int32_t count) {
    constexpr std::int32_t worth_a_thread = 1 << 18;
    if (count < worth_a_thread || std::thread::hardware_concurrency() < 2) {
        sort_range(values, shift, 1, count);
        return;
    }
    struct Range {
        std::int32_t lo, hi;
        std::int32_t size() const { return hi - lo + 1; }
    };
    constexpr std::size_t most_pieces = 16;
    Range pieces[most_pieces] = {{1, count}};
    std::size_t piece_count = 1;
    // The largest piece is split until none holds more than a third of the list.
    while (piece_count + 1 < most_pieces) {
        Range* largest = std::max_element(pieces, pieces + piece_count,
                                          [](const Range& a, const Range& b) { return a.size() < b.size(); });
        if (largest->size() <= count / 3) break;
        const Range whole = *largest;
        std::int32_t i, j;
        partition(values, shift, whole.lo, whole.hi, i, j);
        *largest = pieces[--piece_count];  // what lies between j and i is in its place
        if (whole.lo < j) pieces[piece_count++] = {whole.lo, j};
        if (i < whole.hi) pieces[piece_count++] = {i, whole.hi};
    }
    // Largest first, each to the thread with less to do so far.
    std::sort(pieces, pieces + piece_count, [](const Range& a, const Range& b) { return a.size() > b.size(); });
    Range shares[2][most_pieces];
    std::size_t share_count[2] = {0, 0};
    std::int64_t share_size[2] = {0, 0};
    for (std::size_t k = 0; k < piece_count; ++k) {
        const int to = share_size[1] < share_size[0] ? 1 : 0;
        shares[to][share_count[to]++] = pieces[k];
        share_size[to] += pieces[k].size();
    }
    const auto sort_share = [&](int which) {
        for (std::size_t k = 0; k < share_count[which]; ++k)
            sort_range(values, shift, shares[which][k].lo, shares[which][k].hi);
    };
    std::thread helper;
    if (share_count[1] > 0) {
        try {
            helper = std::thread(sort_share, 1);
        } catch (const std::exception&) {
            sort_share(1);  // no thread to be had: one after the other
        }
    }
    sort_share(0);
    if (helper.joinable()) helper.join();
}

// Replaces keys that do not fit beside the positions with their rank among the distinct
// keys: the same order, in as few bits as there are elements.
void rank_keys(std::uint64_t* keys, std::size_t count) {
    std::vector<std::uint64_t> distinct(keys, keys + count);
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    for (std::size_t k = 0; k < count; ++k)
        keys[k] = static_cast<std::uint64_t>(std::lower_bound(distinct.begin(), distinct.end(), keys[k]) - distinct.begin());
}

}  // namespace

RecordList* list_create(std::int32_t element_size, ElementComparator compare, std::int32_t order) {
    if (element_size <= 0) return nullptr;
    return make_header(element_size, compare, order);
}

int list_destroy(RecordList* list) {
    delete list;
    return 1;
}

int list_add(RecordList* list, const void* element, int mode) {
    if (!make_room(list, 1)) return 0;
    const auto slot = static_cast<std::uint32_t>(list->count);
    std::memcpy(slot_bytes(list, slot), element, bytes_of(list, 1));
    std::int32_t position;
    if (list->count == 0) position = 1;
    else if (mode == 0) position = list->cursor + 1;
    else if (mode < 0) position = 1;
    else position = list->count + 1;
    std::uint32_t* slot_at = list->slot_at.get();
    std::memmove(slot_at + position, slot_at + position - 1,
                 static_cast<std::size_t>(list->count - position + 1) * sizeof *slot_at);
    slot_at[position - 1] = slot;
    ++list->count;
    list->cursor = position;
    return 1;
}

int list_goto(RecordList* list, std::int32_t position) {
    if (!in_range(list, position)) return 0;
    list->cursor = position;
    return 1;
}

std::int32_t list_position(const RecordList* list) { return list->cursor; }

int list_get(RecordList* list, std::int32_t position, void* destination) {
    if (!list_goto(list, position)) return 0;
    std::memcpy(destination, element_at(list, position), bytes_of(list, 1));
    return 1;
}

int list_sort_by_key(RecordList* list, ElementKey key_of, int direction) {
    if (list->count == 0 || direction == 0) return 0;
    const auto count = static_cast<std::size_t>(list->count);
    // The keys and old positions packed into one number each, in one array: the sort then
    // touches neither the elements nor anything else.
    LargeBlock storage;
    try {
        storage = allocate_large_block(count * sizeof(std::uint64_t));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    auto* const values = reinterpret_cast<std::uint64_t*>(storage.get());
    std::uint64_t highest = 0;
    for (std::size_t k = 0; k < count; ++k) {
        values[k] = key_of(element_at(list, static_cast<std::int32_t>(k + 1)));
        highest = std::max(highest, values[k]);
    }
    const int shift = std::bit_width(count - 1);
    if (shift > 0 && highest >> (64 - shift) != 0) {
        try {
            rank_keys(values, count);
        } catch (const std::bad_alloc&) {
            return 0;
        }
        highest = count - 1;
    }
    for (std::size_t k = 0; k < count; ++k) {
        // Descending is ascending over mirrored keys: every comparison keeps its outcome.
        const std::uint64_t key = direction > 0 ? values[k] : highest - values[k];
        values[k] = key << shift | k;
    }
    sort_all(values, shift, list->count);

    const std::uint64_t old_position = (std::uint64_t{1} << shift) - 1;
    std::uint32_t* slot_at = list->slot_at.get();
    for (std::size_t k = 0; k < count; ++k) values[k] = slot_at[values[k] & old_position];
    for (std::size_t k = 0; k < count; ++k) slot_at[k] = static_cast<std::uint32_t>(values[k]);
    return 1;  // the cursor keeps its position, now usually on another element
}

int list_swap(RecordList* list, std::int32_t a, std::int32_t b) {
    if (!in_range(list, a) || !in_range(list, b)) return 0;
    std::swap(list->slot_at.get()[a - 1], list->slot_at.get()[b - 1]);
    if (list->cursor == a) list->cursor = b;
    else if (list->cursor == b) list->cursor = a;
    return 1;
}

int list_join(RecordList* list, RecordList* other) {
    if (list->element_size != other->element_size) return 0;
    if (other->count > 0) {
        if (!make_room(list, other->count)) return 0;
        const std::int32_t appended_from = list->count + 1;
        for (std::int32_t position = 1; position <= other->count; ++position) {
            const auto slot = static_cast<std::uint32_t>(list->count);
            std::memcpy(slot_bytes(list, slot), element_at(other, position), bytes_of(list, 1));
            list->slot_at.get()[list->count++] = slot;
        }
        list->cursor = appended_from;
    }
    list_destroy(other);
    return 1;
}

int list_remove(RecordList* list) {
    if (list->count == 0) return 0;
    const std::int32_t position = list->cursor;
    std::uint32_t* slot_at = list->slot_at.get();
    const std::uint32_t freed = slot_at[position - 1];
    std::memmove(slot_at + position - 1, slot_at + position,
                 static_cast<std::size_t>(list->count - position) * sizeof *slot_at);
    --list->count;
    // The element in the last slot moves into the freed one, so slots 0..count-1 stay in use.
    const auto last = static_cast<std::uint32_t>(list->count);
    if (freed != last) {
        std::memcpy(slot_bytes(list, freed), slot_bytes(list, last), bytes_of(list, 1));
        *std::find(slot_at, slot_at + list->count, last) = freed;
    }
    if (position > list->count) list->cursor = list->count;  // was last: the previous one, or none
    return 1;
}

RecordList* list_split(RecordList* list) {
    if (list->count == 0) return nullptr;
    RecordList* tail = make_header(list->element_size, list->compare, list->order);
    if (!tail) return nullptr;
    const std::int32_t kept = list->cursor - 1;
    std::uint32_t* slot_at = list->slot_at.get();
    std::vector<std::uint32_t> gaps;  // slots below kept that the moved elements leave free
    try {
        gaps.reserve(static_cast<std::size_t>(list->count - kept));
    } catch (const std::bad_alloc&) {
        list_destroy(tail);
        return nullptr;
    }
    if (!make_room(tail, list->count - kept)) {
        list_destroy(tail);
        return nullptr;
    }
    for (std::int32_t position = kept + 1; position <= list->count; ++position) {
        list_add(tail, element_at(list, position), 1);
        if (slot_at[position - 1] < static_cast<std::uint32_t>(kept)) gaps.push_back(slot_at[position - 1]);
    }
    // The kept elements move out of the slots from kept up into those gaps.
    auto gap = gaps.begin();
    for (std::int32_t position = 1; position <= kept; ++position) {
        if (slot_at[position - 1] < static_cast<std::uint32_t>(kept)) continue;
        std::memcpy(slot_bytes(list, *gap), element_at(list, position), bytes_of(list, 1));
        slot_at[position - 1] = *gap++;
    }
    list->count = kept;
    list->cursor = kept;
    tail->cursor = 1;
    return tail;
}

namespace {

int find_from(RecordList* list, std::int32_t position, const void* key, ElementTest test, int direction) {
    for (; position <= list->count; ++position) {
        if (matches(test(element_at(list, position), key), direction)) {
            list->cursor = position;
            return 1;
        }
    }
    return 0;
}

}  // namespace

int list_find(RecordList* list, const void* key, ElementTest test, int direction) {
    return find_from(list, 1, key, test, direction);
}

int list_find_next(RecordList* list, const void* key, ElementTest test, int direction) {
    if (list->cursor == list->count) return 0;  // on the last element, or empty
    return find_from(list, list->cursor + 1, key, test, direction);
}

int list_search_sorted(RecordList* list, const void* key, ElementTest test, void* destination) {
    if (list->count == 0) return 0;
    std::int32_t found = 0;
    if (test(element_at(list, 1), key) == 0) found = 1;
    std::int32_t lo = 1;
    std::int32_t hi = list->count;
    while (!found && lo + 1 < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        const int result = test(element_at(list, mid), key);
        if (result == 0) found = mid;
        else if (result < 0) lo = mid;
        else hi = mid;
    }
    if (!found && test(element_at(list, list->count), key) == 0) found = list->count;
    if (!found) {
        std::memset(destination, 0, bytes_of(list, 1));
        return 0;
    }
    return list_get(list, found, destination);
}

int list_step(RecordList* list, void* destination, int direction) {
    if (list->count == 0) return 0;
    return list_get(list, list->cursor + (direction < 0 ? -1 : 1), destination);
}

int list_for_each(RecordList* list, ElementVisitor visit) {
    if (list->count == 0) return 0;
    for (std::int32_t position = 1; position <= list->count; ++position)
        if (visit(element_at(list, position)) < 0) return 0;
    return 1;
}

void* list_peek(RecordList* list, std::int32_t position) {
    if (!in_range(list, position)) return nullptr;
    return element_at(list, position);
}

int list_insert_sorted(RecordList* list, const void* element) {
    if (list->order == 0) return list_add(list, element, 0);
    if (!list->compare) return 0;
    std::int32_t passed = 0;
    while (passed < list->count) {
        const void* existing = element_at(list, passed + 1);
        const bool pass = list->order > 0 ? list->compare(element, existing) > 0 : list->compare(existing, element) > 0;
        if (!pass) break;
        ++passed;
    }
    if (passed == 0) return list_add(list, element, -1);
    list->cursor = passed;
    return list_add(list, element, 0);
}

int list_replace(RecordList* list, const void* element) {
    if (list->count == 0) return 0;
    if (list->order == 0) {
        std::memcpy(element_at(list, list->cursor), element, bytes_of(list, 1));
        return 1;
    }
    // Without a comparator there is no place to put the element back, and removing it
    // first would lose the one being replaced.
    if (!list->compare) return 0;
    list_remove(list);
    return list_insert_sorted(list, element);
}

}  // namespace quorvel
