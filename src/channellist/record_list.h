// An ordered list of fixed-size elements with a cursor, 1-based positions and a quicksort.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace quorvel {

// Negative when a comes before b, 0 when equal, positive when a comes after b.
using ElementComparator = int (*)(const void* a, const void* b);
// test(element, key): the key is whatever the caller passed, untouched.
using ElementTest = int (*)(const void* element, const void* key);
using ElementVisitor = int (*)(const void* element);

// Storage for nodes and their elements, in blocks, shared by the lists that a split made
// from one list and taken over by a join. Freeing nodes one by one costs more than
// everything else a large conversion does, so nodes are carved from blocks and removed
// ones are kept for reuse.
struct NodeArena;

struct RecordListNode {
    RecordListNode* next = nullptr;
    RecordListNode* prev = nullptr;
    unsigned char* element = nullptr;  // element_size bytes, stored right behind the node
    NodeArena* arena = nullptr;        // where a removed node goes back to
};

struct RecordList {
    RecordListNode* first = nullptr;
    RecordListNode* last = nullptr;
    RecordListNode* cursor = nullptr;
    std::int32_t count = 0;
    std::int32_t order = 0;  // kept by list_insert_sorted: 0 none, >0 ascending, <0 descending
    std::int32_t element_size = 0;
    ElementComparator compare = nullptr;
    // Position of the cursor node (0 while empty). Kept up to date by every operation so
    // that position lookups can start from the cursor instead of always from the first node.
    std::int32_t cursor_position = 0;
    // New nodes come from the first arena; the others hold nodes taken over by a join.
    std::vector<std::shared_ptr<NodeArena>> arenas;
    // The node at each position (position - 1), as the last sort left them; emptied by
    // every change of the links. After a sort the nodes lie anywhere in memory, and this
    // lets position reads go straight to their node and fetch the next ones early.
    std::vector<RecordListNode*> index;
};

// Null when the element size is not positive or no memory is left.
RecordList* list_create(std::int32_t element_size, ElementComparator compare, std::int32_t order);
int list_destroy(RecordList* list);
// mode 0: after the cursor, negative: at the front, positive: at the end.
int list_add(RecordList* list, const void* element, int mode);
int list_goto(RecordList* list, std::int32_t position);
std::int32_t list_position(const RecordList* list);
int list_get(RecordList* list, std::int32_t position, void* destination);
// direction positive: ascending, negative: descending. Not stable: equal elements end up
// in the order the partitioning leaves them, which callers rely on.
int list_sort(RecordList* list, ElementComparator compare, int direction);
// The same sort, for a comparator that orders elements exactly as their keys order: the
// result is what list_sort with that comparator gives, in a fraction of the time.
using ElementKey = std::uint64_t (*)(const void* element);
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
void* list_peek(RecordList* list, std::int32_t position);
int list_insert_sorted(RecordList* list, const void* element);
int list_replace(RecordList* list, const void* element);

}  // namespace quorvel
