// An ordered list of fixed-size elements with a cursor, 1-based positions and a quicksort.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/memory.h"

namespace quorvel {

// Negative when a comes before b, 0 when equal, positive when a comes after b.
using ElementComparator = int (*)(const void* a, const void* b);
// test(element, key): the key is whatever the caller passed, untouched.
using ElementTest = int (*)(const void* element, const void* key);
using ElementVisitor = int (*)(const void* element);
// A number that orders elements as the caller wants them sorted.
using ElementKey = std::uint64_t (*)(const void* element);

struct RecordList {
    std::int32_t count = 0;
    std::int32_t order = 0;  // kept by list_insert_sorted: 0 none, >0 ascending, <0 descending
    std::int32_t element_size = 0;
    ElementComparator compare = nullptr;
    std::int32_t cursor = 0;  // position of the current element; 0 exactly while the list is empty

    // The element copies lie side by side in slots 0 to count - 1, block_slots of them to
    // a block (a thirty-second of that to the first one), and stay in their slot while positions change: slot_at[position - 1] names
    // the slot of the element at a position, so inserting, swapping and sorting move slot
    // numbers only. A full block is never moved or copied: more elements get a new one.
    std::vector<LargeBlock> blocks;
    std::int32_t block_slots = 1;
    std::unique_ptr<std::uint32_t[], LargeBlockDelete> slot_at;  // room for capacity entries
    std::int32_t capacity = 0;
};


// Null when the element size is not positive or no memory is left.
RecordList* list_create(std::int32_t element_size, ElementComparator compare, std::int32_t order);
int list_destroy(RecordList* list);
// mode 0: after the cursor, negative: at the front, positive: at the end.
int list_add(RecordList* list, const void* element, int mode);
int list_goto(RecordList* list, std::int32_t position);
std::int32_t list_position(const RecordList* list);
int list_get(RecordList* list, std::int32_t position, void* destination);
// Sorts by the elements' keys; direction positive: ascending, negative: descending. Not
// stable: equal keys end up in the order that the quicksort's partitioning leaves them
// in, which callers rely on. The cursor keeps its position.
int list_sort_by_key(RecordList* list, ElementKey key_of, int direction);
int list_swap(RecordList* list, std::int32_t a, std::int32_t b);

int list_join(RecordList* list, RecordList* other);
int list_remove(RecordList* list);
RecordList* list_split(RecordList* list);
int list_find(RecordList* list, const void* key, ElementTest test, int direction);
int list_find_next(RecordList* list, const void* key, ElementTest test, int direction);
int list_search_sorted(RecordList* list, const void* key, ElementTest test, void* destination);
int list_step(RecordList* list, void* destination, int direction);
int list_for_each(RecordList* list, ElementVisitor visit);
// The list's own copy, valid until the list next loses an element (a removal or a split
// may move another element into the gap) or is destroyed.
void* list_peek(RecordList* list, std::int32_t position);
int list_insert_sorted(RecordList* list, const void* element);
int list_replace(RecordList* list, const void* element);

// Owns a list from list_create, for std::unique_ptr: list_destroy when it goes.
struct RecordListDelete {
    void operator()(RecordList* list) const { list_destroy(list); }
};

}  // namespace quorvel
