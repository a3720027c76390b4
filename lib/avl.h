// A small AVL tree whose nodes also form a doubly linked list in key order.
// The caller owns every node: the tree only links them, so clearing the tree
// releases nothing. The hypervolume sweep is its only user.
#pragma once

#include <memory>

struct avl_node {
    avl_node* next = nullptr;    // in-order successor
    avl_node* prev = nullptr;    // in-order predecessor
    avl_node* parent = nullptr;
    avl_node* left = nullptr;
    avl_node* right = nullptr;
    const double* item = nullptr;  // a point's coordinates
    // Objective-2 value at which the point became dominated in the projection
    // onto objectives 0 and 1 (the reference value while it is not dominated).
    double dominator_height = 0.0;
    unsigned char depth = 0;     // height of the subtree rooted here; a leaf has 1
};

using avl_compare_t = int (*)(const double* a, const double* b);
using avl_freeitem_t = void (*)(const double* item);

struct avl_tree {
    avl_node* head = nullptr;  // first node in key order
    avl_node* tail = nullptr;  // last node in key order
    avl_node* top = nullptr;   // root
    avl_compare_t cmp = nullptr;
    avl_freeitem_t free_item = nullptr;
};

// Tree order over coordinate pointers: decreasing objective 1, and for equal
// objective 1 decreasing objective 0. Never 0, so equal points still get a side.
namespace kiv::detail {
int compare_tree_asc(const double* a, const double* b);

std::unique_ptr<avl_tree> avl_alloc_tree(avl_compare_t cmp, avl_freeitem_t free_item);
void avl_init_tree(avl_tree* tree, avl_compare_t cmp, avl_freeitem_t free_item);
void avl_clear_tree(avl_tree* tree);
void avl_clear_node(avl_node* node);
void avl_insert_top(avl_tree* tree, avl_node* node);
// -1: item belongs just before *node, +1: just after it, 0: equal or empty tree.
int avl_search_closest(const avl_tree* tree, const double* item, avl_node** node);
void avl_insert_before(avl_tree* tree, avl_node* node, avl_node* newnode);
void avl_insert_after(avl_tree* tree, avl_node* node, avl_node* newnode);
// Leaves the removed node's own next and prev untouched.
void avl_unlink_node(avl_tree* tree, avl_node* node);
void avl_rebalance(avl_tree* tree, avl_node* node);
int avl_check_balance(const avl_node* node);
}  // namespace kiv::detail
using kiv::detail::compare_tree_asc, kiv::detail::avl_alloc_tree, kiv::detail::avl_init_tree;
using kiv::detail::avl_clear_tree, kiv::detail::avl_clear_node, kiv::detail::avl_insert_top;
using kiv::detail::avl_search_closest, kiv::detail::avl_insert_before, kiv::detail::avl_insert_after;
using kiv::detail::avl_unlink_node, kiv::detail::avl_rebalance, kiv::detail::avl_check_balance;
