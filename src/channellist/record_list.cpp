// The record list: a doubly linked list of element copies, addressed by cursor and position.
#include "channellist/record_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace quorvel {

namespace {

constexpr std::size_t slot_alignment = alignof(std::max_align_t);

constexpr std::size_t round_up(std::size_t size) {
    return (size + slot_alignment - 1) / slot_alignment * slot_alignment;
}

constexpr std::size_t element_offset = round_up(sizeof(RecordListNode));

const unsigned char* element_at(const RecordListNode* node) {
    return reinterpret_cast<const unsigned char*>(node) + element_offset;
}

}  // namespace

struct NodeArena {
    std::size_t slot_size = 0;
    std::vector<std::unique_ptr<std::max_align_t[]>> blocks;
    std::size_t block_slots = 0;  // slots in the newest block
    std::size_t used_slots = 0;   // slots handed out from the newest block
    RecordListNode* free_nodes = nullptr;  // removed nodes, linked through next

    RecordListNode* take() {
        if (free_nodes) {
            RecordListNode* node = std::exchange(free_nodes, free_nodes->next);
            node->next = nullptr;
            return node;
        }
        if (used_slots == block_slots) {
            // Small lists stay small; large ones get large blocks.
            std::size_t slots = block_slots == 0 ? 16 : std::min<std::size_t>(block_slots * 2, 4096);
            std::size_t units = (slots * slot_size + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
            blocks.push_back(std::make_unique_for_overwrite<std::max_align_t[]>(units));
            block_slots = slots;
            used_slots = 0;
        }
        auto* bytes = reinterpret_cast<unsigned char*>(blocks.back().get()) + used_slots++ * slot_size;
        auto* node = ::new (bytes) RecordListNode{};
        node->arena = this;
        return node;
    }

    void give_back(RecordListNode* node) {
        node->prev = nullptr;
        node->next = free_nodes;  // keeps node->arena for the next take
        free_nodes = node;
    }
};

namespace {

RecordListNode* make_node(RecordList* list, const void* element) {
    try {
        RecordListNode* node = list->arenas.front()->take();
        node->element = const_cast<unsigned char*>(element_at(node));
        std::memcpy(node->element, element, static_cast<std::size_t>(list->element_size));
        return node;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// A node goes back to the arena it came from: every list that holds one of its nodes keeps
// that arena alive, and no other arena is guaranteed to outlive it.
void release_node(RecordListNode* node) { node->arena->give_back(node); }

RecordList* make_header(std::int32_t element_size, ElementComparator compare, std::int32_t order) {
    try {
        auto list = std::make_unique<RecordList>();
        list->element_size = element_size;
        list->compare = compare;
        list->order = order;
        auto arena = std::make_shared<NodeArena>();
        arena->slot_size = element_offset + round_up(static_cast<std::size_t>(element_size));
        list->arenas.push_back(std::move(arena));
        return list.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void release_header(RecordList* list) { std::unique_ptr<RecordList> owned(list); }

bool in_range(const RecordList* list, std::int32_t position) {
    return position >= 1 && position <= list->count;
}

// The node at a valid position, walked to from whichever known point is nearest: the first
// node, the last node, the cursor, or an extra anchor the caller knows. Reading positions
// in sequence therefore costs one step each.
RecordListNode* node_at(const RecordList* list, std::int32_t position,
                        RecordListNode* anchor = nullptr, std::int32_t anchor_position = 0) {
    if (!list->index.empty()) return list->index[static_cast<std::size_t>(position - 1)];
    RecordListNode* node = list->first;
    std::int32_t at = 1;
    std::int32_t best = position - 1;
    auto consider = [&](RecordListNode* candidate, std::int32_t candidate_position) {
        if (!candidate) return;
        std::int32_t distance = std::abs(position - candidate_position);
        if (distance < best) {
            best = distance;
            node = candidate;
            at = candidate_position;
        }
    };
    consider(list->last, list->count);
    consider(list->cursor, list->cursor_position);
    consider(anchor, anchor_position);
    while (at < position) {
        node = node->next;
        ++at;
    }
    while (at > position) {
        node = node->prev;
        --at;
    }
    return node;
}

void unlink(RecordList* list, RecordListNode* node) {
    list->index.clear();
    if (node->prev) node->prev->next = node->next; else list->first = node->next;
    if (node->next) node->next->prev = node->prev; else list->last = node->prev;
    node->next = node->prev = nullptr;
}

void link_before(RecordList* list, RecordListNode* node, RecordListNode* before) {
    list->index.clear();
    node->next = before;
    node->prev = before->prev;
    if (before->prev) before->prev->next = node; else list->first = node;
    before->prev = node;
}

// Exchanges the places of two distinct nodes; each keeps its element.
void swap_nodes(RecordList* list, RecordListNode* x, RecordListNode* y) {
    list->index.clear();
    if (x->next == y) {
        unlink(list, y);
        link_before(list, y, x);
        return;
    }
    if (y->next == x) {
        unlink(list, x);
        link_before(list, x, y);
        return;
    }
    RecordListNode* x_prev = x->prev;
    RecordListNode* x_next = x->next;
    RecordListNode* y_prev = y->prev;
    RecordListNode* y_next = y->next;
    x->prev = y_prev;
    x->next = y_next;
    y->prev = x_prev;
    y->next = x_next;
    if (x_prev) x_prev->next = y; else list->first = y;
    if (x_next) x_next->prev = y; else list->last = y;
    if (y_prev) y_prev->next = x; else list->first = x;
    if (y_next) y_next->prev = x; else list->last = x;
}

bool matches(int result, int direction) {
    if (direction < 0) return result < 0;
    if (direction == 0) return result == 0;
    return result > 0;
}

// The quicksort runs over an index of the nodes: exchanging index entries and relinking
// once at the end leaves the nodes in exactly the order that exchanging the nodes
// themselves would, without walking the links for every position. Entries is a vector
// indexed by position - 1; Precedes(entry, pivot, direction) tells whether the scanned
// entry compares negative (d > 0) or positive (d < 0) against the pivot, Follows the
// reverse, so every comparison has the same sign as the element comparator would give.
template <typename Entry, typename Compare>
struct SortContext {
    std::vector<Entry> entries;
    Compare compare;  // compare(a, b) with the sign of the element comparator
    int direction;

    bool before_pivot(std::int32_t position, const Entry& pivot) const {
        int result = compare(entries[position - 1], pivot);
        return direction > 0 ? result < 0 : result > 0;
    }
    bool after_pivot(std::int32_t position, const Entry& pivot) const {
        int result = compare(entries[position - 1], pivot);
        return direction > 0 ? result > 0 : result < 0;
    }
};

template <typename Context>
void sort_range(Context& context, std::int32_t lo, std::int32_t hi) {
    // The two sub-ranges are disjoint, so sorting them in either order gives the same
    // result; recursing into the smaller one keeps the stack shallow on any input.
    for (;;) {
        std::int32_t mid = (lo + hi) / 2;
        // A copy of the pivot entry: it names the same element wherever exchanges move it.
        const auto pivot = context.entries[mid - 1];
        std::int32_t i = lo;
        std::int32_t j = hi;
        do {
            // The bounds never stop a scan early under a consistent comparator (the pivot
            // does that first); they only keep an inconsistent one inside the range.
            while (i < hi && context.before_pivot(i, pivot)) ++i;
            while (j > lo && context.after_pivot(j, pivot)) --j;
            if (i <= j) {
                std::swap(context.entries[i - 1], context.entries[j - 1]);
                ++i;
                --j;
            }
        } while (i <= j);
        bool left = lo < j;
        bool right = i < hi;
        if (left && right) {
            if (j - lo < hi - i) {
                sort_range(context, lo, j);
                lo = i;
            } else {
                sort_range(context, i, hi);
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

// Runs the quicksort over one entry per node, in list order, and relinks the nodes in
// the sorted order; the cursor keeps its position.
template <typename Entry, typename MakeEntry, typename NodeOf, typename Compare>
int sort_nodes(RecordList* list, int direction, MakeEntry make_entry, NodeOf node_of, Compare compare) {
    if (list->count == 0 || direction == 0) return 0;
    std::int32_t remembered = list_position(list);
    SortContext<Entry, Compare> context{{}, compare, direction};
    try {
        context.entries.reserve(static_cast<std::size_t>(list->count));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    for (RecordListNode* node = list->first; node; node = node->next) context.entries.push_back(make_entry(node));
    sort_range(context, 1, list->count);

    RecordListNode* prev = nullptr;
    const std::size_t count = context.entries.size();
    for (std::size_t k = 0; k < count; ++k) {
        // The nodes are scattered: ask for the ones a few steps ahead while linking this one.
        if (k + 16 < count) __builtin_prefetch(node_of(context.entries[k + 16]), 1);
        RecordListNode* node = node_of(context.entries[k]);
        node->prev = prev;
        node->next = nullptr;
        if (prev) prev->next = node;
        prev = node;
    }
    list->first = node_of(context.entries.front());
    list->last = node_of(context.entries.back());
    list->cursor = node_of(context.entries[remembered - 1]);
    list->cursor_position = remembered;
    try {
        list->index.resize(count);
        for (std::size_t k = 0; k < count; ++k) list->index[k] = node_of(context.entries[k]);
    } catch (const std::bad_alloc&) {
        list->index.clear();  // positions are then walked to, as before any sort
    }
    return 1;
}

}  // namespace

RecordList* list_create(std::int32_t element_size, ElementComparator compare, std::int32_t order) {
    if (element_size <= 0) return nullptr;
    return make_header(element_size, compare, order);
}

int list_destroy(RecordList* list) {
    // The elements are plain bytes: releasing the arenas releases every node and copy.
    if (list) release_header(list);
    return 1;
}

int list_add(RecordList* list, const void* element, int mode) {
    list->index.clear();
    RecordListNode* node = make_node(list, element);
    if (!node) return 0;
    if (!list->last) {
        list->first = list->last = node;
        list->cursor_position = 1;
    } else if (mode == 0) {
        RecordListNode* after = list->cursor;
        node->prev = after;
        node->next = after->next;
        if (after->next) after->next->prev = node; else list->last = node;
        after->next = node;
        ++list->cursor_position;
    } else if (mode < 0) {
        link_before(list, node, list->first);
        list->cursor_position = 1;
    } else {
        node->prev = list->last;
        list->last->next = node;
        list->last = node;
        list->cursor_position = list->count + 1;
    }
    list->cursor = node;
    ++list->count;
    return 1;
}

int list_goto(RecordList* list, std::int32_t position) {
    if (!in_range(list, position)) return 0;
    list->cursor = node_at(list, position);
    list->cursor_position = position;
    return 1;
}

std::int32_t list_position(const RecordList* list) { return list->cursor ? list->cursor_position : 0; }

int list_get(RecordList* list, std::int32_t position, void* destination) {
    if (!list_goto(list, position)) return 0;
    std::memcpy(destination, list->cursor->element, static_cast<std::size_t>(list->element_size));
    // Lists are mostly read in order; after a sort their nodes lie anywhere in memory, so
    // a node some positions ahead is fetched while the caller works on this one.
    constexpr std::int32_t ahead = 8;
    const RecordListNode* later = nullptr;
    if (!list->index.empty()) {
        if (position + ahead <= list->count) later = list->index[static_cast<std::size_t>(position + ahead - 1)];
    } else {
        later = list->cursor->next;
    }
    if (later) {
        const auto* bytes = reinterpret_cast<const char*>(later);
        const std::size_t slot = element_offset + static_cast<std::size_t>(list->element_size);
        for (std::size_t line = 0; line < std::min<std::size_t>(slot, 256); line += 64) __builtin_prefetch(bytes + line);
    }
    return 1;
}

int list_sort(RecordList* list, ElementComparator compare, int direction) {
    return sort_nodes<RecordListNode*>(
        list, direction, [](RecordListNode* node) { return node; }, [](RecordListNode* node) { return node; },
        [compare](const RecordListNode* a, const RecordListNode* b) {
            return compare(element_at(a), element_at(b));
        });
}

int list_sort_by_key(RecordList* list, ElementKey key_of, int direction) {
    // The keys sit next to their node references in one array, so a comparison touches
    // no element: on a large list that is most of the sort's time.
    struct Keyed {
        std::uint64_t key;
        RecordListNode* node;
    };
    return sort_nodes<Keyed>(
        list, direction, [key_of](RecordListNode* node) { return Keyed{key_of(element_at(node)), node}; },
        [](const Keyed& entry) { return entry.node; },
        [](const Keyed& a, const Keyed& b) { return a.key < b.key ? -1 : (a.key > b.key ? 1 : 0); });
}

int list_swap(RecordList* list, std::int32_t a, std::int32_t b) {
    if (!in_range(list, a) || !in_range(list, b)) return 0;
    if (a == b) return 1;
    RecordListNode* x = node_at(list, a);
    RecordListNode* y = node_at(list, b, x, a);
    swap_nodes(list, x, y);
    if (list->cursor == x) list->cursor_position = b;
    else if (list->cursor == y) list->cursor_position = a;
    return 1;
}

int list_join(RecordList* list, RecordList* other) {
    if (list->element_size != other->element_size) return 0;
    try {
        list->arenas.reserve(list->arenas.size() + other->arenas.size());
    } catch (const std::bad_alloc&) {
        return 0;
    }
    if (other->first) {
        list->index.clear();
        if (list->last) {
            list->last->next = other->first;
            other->first->prev = list->last;
        } else {
            list->first = other->first;
        }
        list->last = other->last;
        list->cursor = other->first;
        list->cursor_position = list->count + 1;
        list->count += other->count;
    }
    // The other list's nodes live in its arenas, so the list keeps those alive from now on.
    for (auto& arena : other->arenas)
        if (std::find(list->arenas.begin(), list->arenas.end(), arena) == list->arenas.end())
            list->arenas.push_back(arena);
    release_header(other);
    return 1;
}

int list_remove(RecordList* list) {
    list->index.clear();
    RecordListNode* node = list->cursor;
    if (!node) return 0;
    if (node->next) {
        list->cursor = node->next;
    } else {
        list->cursor = node->prev;
        --list->cursor_position;
    }
    unlink(list, node);
    release_node(node);
    --list->count;
    return 1;
}

RecordList* list_split(RecordList* list) {
    if (!list->cursor) return nullptr;
    RecordList* tail = make_header(list->element_size, list->compare, list->order);
    if (!tail) return nullptr;
    try {
        // The moved nodes stay where they are stored; both lists keep those arenas alive.
        tail->arenas.insert(tail->arenas.end(), list->arenas.begin(), list->arenas.end());
    } catch (const std::bad_alloc&) {
        release_header(tail);
        return nullptr;
    }
    list->index.clear();
    RecordListNode* start = list->cursor;
    std::int32_t kept = list->cursor_position - 1;
    tail->first = start;
    tail->last = list->last;
    tail->cursor = start;
    tail->cursor_position = 1;
    tail->count = list->count - kept;

    list->last = start->prev;
    if (start->prev) start->prev->next = nullptr; else list->first = nullptr;
    start->prev = nullptr;
    list->count = kept;
    list->cursor = list->last;
    list->cursor_position = kept;
    return tail;
}

namespace {

int find_from(RecordList* list, RecordListNode* node, std::int32_t position, const void* key,
              ElementTest test, int direction) {
    for (; node; node = node->next, ++position) {
        if (matches(test(node->element, key), direction)) {
            list->cursor = node;
            list->cursor_position = position;
            return 1;
        }
    }
    return 0;
}

}  // namespace

int list_find(RecordList* list, const void* key, ElementTest test, int direction) {
    return find_from(list, list->first, 1, key, test, direction);
}

int list_find_next(RecordList* list, const void* key, ElementTest test, int direction) {
    if (!list->cursor || !list->cursor->next) return 0;
    return find_from(list, list->cursor->next, list->cursor_position + 1, key, test, direction);
}

int list_search_sorted(RecordList* list, const void* key, ElementTest test, void* destination) {
    if (list->count == 0) return 0;
    RecordListNode* found = nullptr;
    std::int32_t found_position = 0;
    if (test(list->first->element, key) == 0) {
        found = list->first;
        found_position = 1;
    }
    std::int32_t lo = 1;
    std::int32_t hi = list->count;
    RecordListNode* probe = list->first;
    std::int32_t probe_position = 1;
    while (!found && lo + 1 < hi) {
        std::int32_t mid = lo + (hi - lo) / 2;
        probe = node_at(list, mid, probe, probe_position);
        probe_position = mid;
        int result = test(probe->element, key);
        if (result == 0) {
            found = probe;
            found_position = mid;
        } else if (result < 0) {
            lo = mid;
        } else {
            hi = mid;
        }
    }
    if (!found && test(list->last->element, key) == 0) {
        found = list->last;
        found_position = list->count;
    }
    if (!found) {
        std::memset(destination, 0, static_cast<std::size_t>(list->element_size));
        return 0;
    }
    list->cursor = found;
    list->cursor_position = found_position;
    std::memcpy(destination, found->element, static_cast<std::size_t>(list->element_size));
    return 1;
}

int list_step(RecordList* list, void* destination, int direction) {
    if (!list->cursor) return 0;
    RecordListNode* target = direction < 0 ? list->cursor->prev : list->cursor->next;
    if (!target) return 0;
    list->cursor = target;
    list->cursor_position += direction < 0 ? -1 : 1;
    std::memcpy(destination, target->element, static_cast<std::size_t>(list->element_size));
    return 1;
}

int list_for_each(RecordList* list, ElementVisitor visit) {
    if (!list->first) return 0;
    for (RecordListNode* node = list->first; node; node = node->next)
        if (visit(node->element) < 0) return 0;
    return 1;
}

void* list_peek(RecordList* list, std::int32_t position) {
    if (!in_range(list, position)) return nullptr;
    return node_at(list, position)->element;
}

int list_insert_sorted(RecordList* list, const void* element) {
    if (list->order == 0) return list_add(list, element, 0);
    if (!list->compare) return 0;
    RecordListNode* passed = nullptr;
    std::int32_t passed_position = 0;
    for (RecordListNode* node = list->first; node; node = node->next) {
        const void* existing = node->element;
        bool pass = list->order > 0 ? list->compare(element, existing) > 0
                                    : list->compare(existing, element) > 0;
        if (!pass) break;
        passed = node;
        ++passed_position;
    }
    if (!passed) return list_add(list, element, -1);
    list->cursor = passed;
    list->cursor_position = passed_position;
    return list_add(list, element, 0);
}

int list_replace(RecordList* list, const void* element) {
    if (!list->cursor) return 0;
    if (list->order == 0) {
        std::memcpy(list->cursor->element, element, static_cast<std::size_t>(list->element_size));
        return 1;
    }
    list_remove(list);
    list_insert_sorted(list, element);
    return 1;
}

}  // namespace quorvel
