/*
 * Tests a doubly linked list of integers whose nodes come from a pool of fixed capacity first and
 * from the heap when no free slot is known. The helpers read a list through its links or its
 * printed form, and an allocation counter shows which inserts reached the heap. Queueing,
 * positional access and removal are checked on their contents, then the bookkeeping of pool slots,
 * moves, repeated setup and fatal positions. The field free names the slot the next insert takes,
 * with -1 when none is known.
 */
#include <kiv/lib/list.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <kiv/lib/error.h>
#include "tests/support/support.h"

namespace {

std::vector<int> values(const KIV_List& l) {
    std::vector<int> out;
    for (const KIV_ListNode* n = l.first; n != nullptr; n = n->next) out.push_back(n->value);
    return out;
}

// Walks both directions and checks links, size, last and stored positions.
void expectConsistent(const KIV_List& l) {
    int pos = 0;
    const KIV_ListNode* prev = nullptr;
    for (const KIV_ListNode* n = l.first; n != nullptr; n = n->next) {
        EXPECT_EQ(n->prev, prev);
        // This holds only while nothing has been dequeued, because dequeue leaves the stored
        // positions as they are.
        EXPECT_EQ(n->index, pos) << "position of element " << pos;
        prev = n;
        ++pos;
    }
    // For an empty list prev is still null, so last has to be null too.
    EXPECT_EQ(prev, l.last);
    EXPECT_EQ(pos, l.size);
}

std::string printed(const KIV_List& l) {
    testing::internal::CaptureStdout();
    KIV_lprint(&l);
    return testing::internal::GetCapturedStdout();
}

TEST(List, QueueDequeueIsFirstInFirstOut) {
    KIV_List l;
    KIV_initList(&l, 4);
    EXPECT_EQ(KIV_queue(&l, 5), 1);
    EXPECT_EQ(KIV_queue(&l, 7), 2);
    EXPECT_EQ(KIV_queue(&l, 9), 3);
    expectConsistent(l);
    EXPECT_EQ(KIV_dequeue(&l), 5);
    EXPECT_EQ(KIV_dequeue(&l), 7);
    EXPECT_EQ(l.size, 1);
    EXPECT_EQ(KIV_dequeue(&l), 9);
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);
    EXPECT_EQ(KIV_dequeue(&l), 0);  // empty list: same as a stored 0
    KIV_freeList(&l);
}

TEST(List, PositionalInsertRemoveAndLookupKeepPositions) {
    KIV_List l;
    // The capacity is below the number of elements, so pool and heap nodes are mixed in one list
    // here.
    KIV_initList(&l, 2);
    for (int v : {5, 7, 9}) KIV_queue(&l, v);
    KIV_add(&l, 4, 0);
    EXPECT_EQ(values(l), (std::vector<int>{4, 5, 7, 9}));
    EXPECT_EQ(KIV_element(&l, 1), 5);
    EXPECT_EQ(KIV_element(&l, 3), 9);  // searched from the back
    expectConsistent(l);

    KIV_add(&l, 8, 4);  // pos == size appends
    KIV_add(&l, 6, 3);  // middle, found from the back
    EXPECT_EQ(values(l), (std::vector<int>{4, 5, 7, 6, 9, 8}));
    expectConsistent(l);

    int v = -1;
    EXPECT_EQ(KIV_eliminateAt(&l, &v, 1), 1);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(KIV_eliminateAt(&l, nullptr, 4), 1);  // last, no out
    EXPECT_EQ(values(l), (std::vector<int>{4, 7, 6, 9}));
    expectConsistent(l);
    // With four elements the valid positions are 0 to 3. A bad position makes a removal return 0
    // and change nothing, whereas KIV_element and KIV_add raise a fatal error.
    for (int bad : {7, 4, -1}) EXPECT_EQ(KIV_eliminateAt(&l, &v, bad), 0) << bad;
    EXPECT_EQ(values(l), (std::vector<int>{4, 7, 6, 9}));

    EXPECT_EQ(KIV_eliminate(&l, 9), 1);
    EXPECT_EQ(KIV_eliminate(&l, 42), 0);
    EXPECT_EQ(KIV_eliminate(&l, 4), 1);  // the front
    EXPECT_EQ(values(l), (std::vector<int>{7, 6}));
    expectConsistent(l);
    EXPECT_EQ(KIV_List_find(&l, 6), 1);
    EXPECT_EQ(KIV_List_find(&l, 4), 0);

    KIV_List empty;
    KIV_initList(&empty, 0);
    EXPECT_EQ(KIV_eliminateAt(&empty, &v, 0), 0);
    EXPECT_EQ(KIV_eliminate(&empty, 0), 0);
}

TEST(List, EliminateRemovesTheFirstMatchOnly) {
    KIV_List l;
    KIV_initList(&l, 8);
    for (int v : {3, 1, 3, 2}) KIV_queue(&l, v);
    EXPECT_EQ(KIV_eliminate(&l, 3), 1);
    EXPECT_EQ(values(l), (std::vector<int>{1, 3, 2}));
    expectConsistent(l);
}

TEST(List, PrintFormat) {
    KIV_List l;
    KIV_initList(&l, 2);
    EXPECT_EQ(printed(l), ". length=0\n");
    KIV_queue(&l, 4);
    KIV_queue(&l, 7);
    EXPECT_EQ(printed(l), "[0]=4 [1]=7 . length=2\n");
}

TEST(List, PositionsStayRightAfterDequeue) {
    // Dequeue does not renumber the stored positions, but every positional
    // operation still addresses the elements by their place in the list.
    KIV_List l;
    KIV_initList(&l, 8);
    for (int v : {1, 2, 3, 4, 5}) KIV_queue(&l, v);
    KIV_dequeue(&l);
    KIV_dequeue(&l);
    // The node of 3 was queued at position 2 and still stores that number, yet it now answers to
    // position 0.
    EXPECT_EQ(KIV_element(&l, 0), 3);
    EXPECT_EQ(KIV_element(&l, 2), 5);
    EXPECT_EQ(printed(l), "[0]=3 [1]=4 [2]=5 . length=3\n");
    // Inserting 9 at position 1 gives 3, 9, 4, 5, so position 3 is the 5 removed next.
    KIV_add(&l, 9, 1);
    int v = 0;
    EXPECT_EQ(KIV_eliminateAt(&l, &v, 3), 1);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(values(l), (std::vector<int>{3, 9, 4}));
}

TEST(List, PoolHandsOutSlotsCyclicallyThenFallsBackToTheHeap) {
    KIV_List l;
    KIV_initList(&l, 3);
    // An insert takes the slot in free and then looks for the next unused one. The first two take
    // slots 0 and 1 and leave free at 2; slot 0 becomes available again only through the dequeue.
    EXPECT_EQ(l.free, 0);
    KIV_queue(&l, 10);
    KIV_queue(&l, 11);
    EXPECT_EQ(l.free, 2);
    KIV_dequeue(&l);  // slot 0 released
    KIV_queue(&l, 12);  // takes slot 2, the search wraps round to slot 0
    EXPECT_EQ(l.free, 0);
    KIV_queue(&l, 13);  // takes slot 0; no free slot is left
    EXPECT_EQ(l.free, -1);
    EXPECT_EQ(l.pool[0]->value, 13);
    EXPECT_EQ(l.pool[2]->value, 12);

    KIV_dequeue(&l);  // releases a pool node, but the pool is not searched again
    {
        // This dequeue released slot 1, but free is still -1, so the insert makes exactly one heap
        // allocation although the pool has room.
        kiv_test::AllocationCounter count;
        KIV_queue(&l, 14);
        EXPECT_EQ(count.count(), 1u);
    }
    EXPECT_EQ(l.last->pooled, 0);
    EXPECT_EQ(l.free, -1);
    EXPECT_EQ(values(l), (std::vector<int>{12, 13, 14}));
}

TEST(List, HeapNodesBeyondThePoolAreReturnedOnClear) {
    KIV_List l;
    KIV_initList(&l, 2);
    for (int v : {1, 2, 3}) KIV_queue(&l, v);
    EXPECT_EQ(l.first->pooled, 1);
    EXPECT_EQ(l.last->pooled, 0);
    KIV_clear(&l);
    EXPECT_EQ(l.size, 0);
    EXPECT_EQ(l.first, nullptr);
    EXPECT_EQ(l.last, nullptr);
    ASSERT_EQ(l.pool.size(), 2u);
    // Pool nodes outlast the clear and wait with position -1, while the heap node is gone from the
    // list.
    for (const KIV_ListNode* n : l.pool) {
        EXPECT_EQ(n->index, -1);
        EXPECT_EQ(n->pooled, 1);
    }
    // An emptied list starts again from its pool.
    kiv_test::AllocationCounter count;
    KIV_queue(&l, 4);
    KIV_queue(&l, 5);
    EXPECT_EQ(count.count(), 0u);
}

TEST(List, NeverAllocatesWhenTheCapacityCoversTheContents) {
    constexpr int kCap = 50;
    KIV_List l;
    KIV_initList(&l, kCap);
    // Counting starts after KIV_initList, which has to allocate the pool itself.
    kiv_test::AllocationCounter count;
    for (int cycle = 0; cycle < 20; ++cycle) {
        for (int i = 0; i < kCap; ++i) KIV_queue(&l, i);  // filled to the brim
        // The fill leaves free at -1, and each of the four ways of emptying the list must make the
        // pool usable again, not just KIV_clear.
        switch (cycle % 4) {
            case 0: KIV_clear(&l); break;
            case 1: while (l.size > 0) KIV_dequeue(&l); break;
            case 2: while (l.size > 0) KIV_eliminateAt(&l, nullptr, l.size / 2); break;
            default: for (int i = 0; i < kCap; ++i) KIV_eliminate(&l, i); break;
        }
        // Below the brim a free slot is always known: removals and inserts
        // in the middle of a cycle stay in the pool too.
        for (int i = 0; i < kCap - 1; ++i) KIV_add(&l, i, i / 2);
        KIV_eliminateAt(&l, nullptr, 7);
        KIV_add(&l, 99, 3);
        KIV_clear(&l);
    }
    EXPECT_EQ(count.count(), 0u);
}

TEST(List, ZeroCapacityUsesTheHeapOnly) {
    KIV_List l;
    KIV_initList(&l, 0);
    EXPECT_EQ(l.free, -1);
    EXPECT_TRUE(l.pool.empty());
    KIV_queue(&l, 1);
    KIV_add(&l, 0, 0);
    EXPECT_EQ(values(l), (std::vector<int>{0, 1}));
    EXPECT_EQ(l.first->pooled, 0);
    KIV_freeList(&l);
    KIV_freeList(&l);  // safe twice
    EXPECT_EQ(l.size, 0);
}

TEST(List, MovesKeepTheNodesAndLeaveTheSourceEmpty) {
    std::vector<KIV_List> lists;
    // Moving a list must leave its nodes where they are, since neighbours point at each other and
    // the pool points at its nodes.
    for (int k = 0; k < 5; ++k) {  // growth moves the earlier lists
        lists.emplace_back();
        KIV_initList(&lists.back(), 2);
        for (int v = 0; v < 3; ++v) KIV_queue(&lists.back(), 10 * k + v);  // one heap node each
    }
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(values(lists[k]), (std::vector<int>{10 * k, 10 * k + 1, 10 * k + 2}));
        expectConsistent(lists[k]);
    }
    KIV_List moved(std::move(lists[0]));
    EXPECT_EQ(lists[0].size, 0);
    EXPECT_EQ(lists[0].first, nullptr);
    // A list that was moved from has no pool slot to offer, like one set up with capacity 0.
    EXPECT_EQ(lists[0].free, -1);
    KIV_queue(&moved, 3);
    EXPECT_EQ(values(moved), (std::vector<int>{0, 1, 2, 3}));
    lists[1] = std::move(moved);  // the old contents of lists[1] are released
    EXPECT_EQ(values(lists[1]), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(moved.size, 0);
}

TEST(List, ReinitReleasesTheOldContents) {
    KIV_List l;
    KIV_initList(&l, 1);
    KIV_queue(&l, 1);
    KIV_queue(&l, 2);  // heap node
    // Setting up a filled list again discards both its pool node and its heap node before the new
    // pool of three is made.
    KIV_initList(&l, 3);
    EXPECT_EQ(l.size, 0);
    EXPECT_EQ(l.capacity, 3);
    EXPECT_EQ(l.free, 0);
}

TEST(List, InvalidPositionsAreFatal) {
    KIV_List l;
    KIV_initList(&l, 2);
    KIV_queue(&l, 1);
    // With one element, KIV_element accepts only position 0, while KIV_add also accepts 1, which
    // appends; 2 is the first position it rejects.
    struct Case {
        const char* what;
        void (*call)(KIV_List*);
        const char* message;
    };
    const Case cases[] = {
        {"element past the end", [](KIV_List* x) { KIV_element(x, 1); },
         "Error, position 1 outside the list of length 1.\n"},
        {"element negative", [](KIV_List* x) { KIV_element(x, -1); },
         "Error, position -1 outside the list of length 1.\n"},
        {"add past the end", [](KIV_List* x) { KIV_add(x, 5, 2); },
         "Error, position 2 outside the list of length 1.\n"},
    };
    for (const Case& c : cases) {
        try {
            c.call(&l);
            ADD_FAILURE() << c.what;
        } catch (const kiv::FatalError& e) {
            EXPECT_STREQ(e.what(), c.message) << c.what;
        }
    }
    // The rejected calls, including the insert, must leave the list as it was.
    EXPECT_EQ(values(l), (std::vector<int>{1}));
}

}  // namespace
