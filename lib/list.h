// Doubly linked list of ints with positions; nodes come from a pool made at
// creation, so fill-and-empty cycles within the capacity never allocate.
#pragma once

#include <vector>

struct KIV_ListNode {
    int index = -1;               // position in the list; -1 marks a free pool node
    int value = 0;
    KIV_ListNode* prev = nullptr; // toward the front
    KIV_ListNode* next = nullptr; // toward the back
    int pooled = 0;               // 1 for a pool node, 0 for a heap node
};

struct KIV_List {
    int size = 0;
    int capacity = 0;
    KIV_ListNode* first = nullptr;
    KIV_ListNode* last = nullptr;
    std::vector<KIV_ListNode*> pool;
    int free = -1;                // pool slot of the next node to hand out, or -1

    KIV_List() = default;
    KIV_List(const KIV_List&) = delete;
    KIV_List& operator=(const KIV_List&) = delete;
    KIV_List(KIV_List&& other) noexcept;
    KIV_List& operator=(KIV_List&& other) noexcept;
    ~KIV_List();                  // releases heap nodes and the pool

private:
    friend void KIV_initList(KIV_List* list, int capacity);
    friend void KIV_freeList(KIV_List* list);
    std::vector<KIV_ListNode> storage_;  // backing store of the pool nodes
};

void KIV_initList(KIV_List* list, int capacity);
int KIV_queue(KIV_List* list, int value);
void KIV_add(KIV_List* list, int value, int pos);
// Removes the front element and returns its value (0 when empty). The stored
// positions of the others are not renumbered; positional operations count
// places from the ends and stay right.
int KIV_dequeue(KIV_List* list);
int KIV_eliminateAt(KIV_List* list, int* out, int pos);
int KIV_eliminate(KIV_List* list, int value);
int KIV_List_find(const KIV_List* list, int value);
int KIV_element(const KIV_List* list, int pos);
void KIV_lprint(const KIV_List* list);
// An emptied list (by KIV_clear or by removals) hands out pool nodes again.
void KIV_clear(KIV_List* list);
void KIV_freeList(KIV_List* list);
