/*
 * Keeps integers in a doubly linked list whose nodes come from a preallocated pool while a free
 * slot is known, and from the heap otherwise. Insertions take a node from getNode and must then
 * set its index, because an index of -1 marks a pool slot as free. Removals lower the size before
 * calling freeNode, which restarts the pool when it sees a size of zero. Positions are found by
 * walking the links.
 */
#include <kiv/lib/list.h>

#include <cstdio>
#include <memory>
#include <new>
#include <utility>

#include <kiv/lib/error.h>

namespace {

KIV_ListNode* createNode(int value) {
    try {
        auto node = std::make_unique<KIV_ListNode>();
        node->value = value;
        // Ownership passes to the list through a raw pointer; freeNode takes it back when the node
        // is removed.
        return node.release();
    } catch (const std::bad_alloc&) {
        kiv::fatal("Error, not enough memory in list:createNode.");
    }
}

// Hands out pool[free] and looks ahead cyclically for the next free slot;
// once no free slot is known the list takes heap nodes until it is emptied.
KIV_ListNode* getNode(KIV_List* list, int value) {
    if (list->free == -1) return createNode(value);
    const int taken = list->free;
    KIV_ListNode* node = list->pool[static_cast<std::size_t>(taken)];
    node->value = value;
    int found = -1;
    // The scan stops on coming back to the taken slot, whose index is still -1 at this point, so
    // that slot is not offered twice. With capacity 4 and slot 2 taken, it looks at 3, 0 and 1.
    for (int i = (taken + 1) % list->capacity; i != taken; i = (i + 1) % list->capacity) {
        if (list->pool[static_cast<std::size_t>(i)]->index == -1) {
            found = i;
            break;
        }
    }
    list->free = found;
    return node;
}

void freeNode(KIV_List* list, KIV_ListNode* node) {
    if (node->pooled) {
        node->index = -1;
        node->value = 0;
        node->prev = nullptr;
        node->next = nullptr;
    } else {
        // Deletes the heap node at the end of this block.
        std::unique_ptr<KIV_ListNode> owned(node);
    }
    // An empty list holds every pool node free again: start afresh from slot 0,
    // so fill-and-empty cycles within the capacity never reach the heap.
    if (list->size == 0) list->free = list->capacity > 0 ? 0 : -1;
}

// The node at position pos, walking from the nearer end. Steps are counted
// rather than read from the nodes so that the walk stays right after a
// dequeue, which does not renumber.
KIV_ListNode* findAt(const KIV_List* list, int pos) {
    if (pos < 0 || pos >= list->size) return nullptr;
    KIV_ListNode* node;
    // With five nodes, position 2 is reached in two steps from the front and position 3 in one
    // step from the back.
    if (pos < list->size - pos) {
        node = list->first;
        for (int k = 0; k < pos; ++k) node = node->next;
    } else {
        node = list->last;
        for (int k = list->size - 1; k > pos; --k) node = node->prev;
    }
    return node;
}

KIV_ListNode* find(const KIV_List* list, int value) {
    for (KIV_ListNode* n = list->first; n != nullptr; n = n->next)
        if (n->value == value) return n;
    return nullptr;
}

void renumberFrom(KIV_ListNode* node, int pos) {
    for (; node != nullptr; node = node->next) node->index = pos++;
}

// Counts from the head because the stored index may be stale. The target must be in this list, or
// the walk runs past the end.
int positionOf(const KIV_List* list, const KIV_ListNode* target) {
    int pos = 0;
    for (const KIV_ListNode* n = list->first; n != target; n = n->next) ++pos;
    return pos;
}

// Unlinks a node, renumbers the nodes behind it from `pos` and releases it.
void unlink(KIV_List* list, KIV_ListNode* node, int pos) {
    KIV_ListNode* next = node->next;
    if (node->prev != nullptr) node->prev->next = next;
    else list->first = next;
    if (next != nullptr) next->prev = node->prev;
    else list->last = node->prev;
    --list->size;
    renumberFrom(next, pos);
    freeNode(list, node);
}

[[noreturn]] void badPosition(int pos, int size) {
    kiv::fatalf("Error, position %d outside the list of length %d.\n", pos, size);
}

}  // namespace

// A fresh list is empty, so moving into it is the assignment.
KIV_List::KIV_List(KIV_List&& other) noexcept { *this = std::move(other); }

KIV_List& KIV_List::operator=(KIV_List&& other) noexcept {
    if (this != &other) {
        // The nodes held so far go first: heap nodes are reachable only through the links, which
        // are overwritten next.
        KIV_freeList(this);
        size = other.size;
        capacity = other.capacity;
        first = other.first;
        last = other.last;
        pool = std::move(other.pool);
        free = other.free;
        storage_ = std::move(other.storage_);
        // Moving the vectors keeps their buffers, so pool pointers stay valid.
        other.size = 0;
        // The source is left as an empty list without a pool, so its destructor has no nodes to
        // release and later insertions into it use the heap.
        other.capacity = 0;
        other.first = nullptr;
        other.last = nullptr;
        other.pool.clear();
        other.storage_.clear();
        other.free = -1;
    }
    return *this;
}

KIV_List::~KIV_List() { KIV_freeList(this); }

void KIV_initList(KIV_List* list, int capacity) {
    // Any earlier contents are dropped, so the list must already be in a valid state when it gets
    // here.
    KIV_freeList(list);
    if (capacity < 0) capacity = 0;
    try {
        std::vector<KIV_ListNode> storage(static_cast<std::size_t>(capacity));
        std::vector<KIV_ListNode*> pool(static_cast<std::size_t>(capacity));
        // Pointers are taken once storage has its final size, since growing it afterwards would
        // leave them dangling.
        for (std::size_t i = 0; i < storage.size(); ++i) {
            storage[i].pooled = 1;
            pool[i] = &storage[i];
        }
        list->storage_ = std::move(storage);
        list->pool = std::move(pool);
    } catch (const std::bad_alloc&) {
        kiv::fatal("Error, not enough memory in list:initList.");
    }
    list->capacity = capacity;
    list->free = capacity > 0 ? 0 : -1;
}

int KIV_queue(KIV_List* list, int value) {
    KIV_ListNode* node = getNode(list, value);
    // This also marks a pool slot as used. After a dequeue the number can repeat: indices 0, 1, 2
    // become 1, 2, and the next node gets 2 again. The free-slot scan only tests for -1, so it is
    // not misled.
    node->index = list->size;
    node->prev = list->last;
    node->next = nullptr;
    if (list->last != nullptr) list->last->next = node;
    else list->first = node;
    list->last = node;
    return ++list->size;
}

void KIV_add(KIV_List* list, int value, int pos) {
    if (pos < 0 || pos > list->size) badPosition(pos, list->size);
    if (pos == list->size) {
        KIV_queue(list, value);
        return;
    }
    // Appending was handled above, so a node exists at this position.
    KIV_ListNode* at = findAt(list, pos);
    KIV_ListNode* node = getNode(list, value);
    node->prev = at->prev;
    node->next = at;
    if (at->prev != nullptr) at->prev->next = node;
    else list->first = node;
    at->prev = node;
    ++list->size;
    // Starts at the new node, giving it its index and shifting those behind: inserting at 1 among
    // three nodes numbers the new one 1 and the old ones 2 and 3.
    renumberFrom(node, pos);
}

// Takes constant time by leaving the other indices alone. An empty list returns 0, which looks the
// same as a stored 0, so callers that need the difference must check the size first.
int KIV_dequeue(KIV_List* list) {
    KIV_ListNode* node = list->first;
    if (node == nullptr) return 0;
    const int value = node->value;
    list->first = node->next;
    if (list->first != nullptr) list->first->prev = nullptr;
    else list->last = nullptr;
    --list->size;
    freeNode(list, node);
    return value;
}

// Returns 0 and leaves *out untouched when the position is outside the list; out may be null if
// the value is not wanted.
int KIV_eliminateAt(KIV_List* list, int* out, int pos) {
    KIV_ListNode* node = findAt(list, pos);
    if (node == nullptr) return 0;
    if (out != nullptr) *out = node->value;
    unlink(list, node, pos);
    return 1;
}

// Removes the first match only; later duplicates stay.
int KIV_eliminate(KIV_List* list, int value) {
    KIV_ListNode* node = find(list, value);
    if (node == nullptr) return 0;
    unlink(list, node, positionOf(list, node));
    return 1;
}

int KIV_List_find(const KIV_List* list, int value) { return find(list, value) != nullptr ? 1 : 0; }

int KIV_element(const KIV_List* list, int pos) {
    const KIV_ListNode* node = findAt(list, pos);
    if (node == nullptr) badPosition(pos, list->size);
    return node->value;
}

void KIV_lprint(const KIV_List* list) {
    int pos = 0;
    for (const KIV_ListNode* n = list->first; n != nullptr; n = n->next) std::printf("[%d]=%d ", pos++, n->value);
    std::printf(". length=%d\n", list->size);
}

// Releases nodes one by one because heap nodes need deleting individually. The pool and capacity
// are kept, so the list can be refilled.
void KIV_clear(KIV_List* list) {
    while (list->first != nullptr) {
        KIV_ListNode* node = list->first;
        list->first = node->next;
        --list->size;
        freeNode(list, node);
    }
    list->first = nullptr;
    list->last = nullptr;
    list->size = 0;
    list->free = list->capacity > 0 ? 0 : -1;
}

void KIV_freeList(KIV_List* list) {
    // Must come before the vectors are dropped, as it still writes to pool nodes stored in them.
    KIV_clear(list);
    // Swapping with a temporary gives the buffer back, whereas clear() would keep its capacity.
    std::vector<KIV_ListNode*>().swap(list->pool);
    std::vector<KIV_ListNode>().swap(list->storage_);
    list->capacity = 0;
    list->free = -1;
}
