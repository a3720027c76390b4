/*
 * Keeps a height-balanced binary tree and a doubly linked list threaded through the same nodes, so
 * a node's neighbours in key order are one pointer away. The sign from avl_search_closest tells
 * whether avl_insert_before or avl_insert_after fits the node it found; an empty tree takes
 * avl_insert_top instead. Insertion and removal patch the list and the tree links, then hand the
 * lowest node whose subtree changed to avl_rebalance, which climbs to the root.
 */
#include <kiv/lib/avl.h>

#include <cstdio>
#include <cstdlib>

namespace {

// A broken precondition is a programming fault: report it the way assert()
// does and stop, in every build type.
// The caller's place comes from the builtins rather than std::source_location,
// which clang cannot build against this standard library.
void require(bool condition, const char* text, unsigned line = __builtin_LINE(),
             const char* function = __builtin_FUNCTION()) {
    if (condition) return;
    std::fprintf(stderr, "avl.cpp:%u: %s: Assertion `%s' failed.\n", line, function, text);
    std::abort();
}

int depth_of(const avl_node* node) { return node != nullptr ? node->depth : 0; }

// Trusts the children's stored depths, so after a rotation the lower nodes must be updated before
// the one above them.
void update_depth(avl_node* node) {
    const int l = depth_of(node->left);
    const int r = depth_of(node->right);
    node->depth = static_cast<unsigned char>(1 + (l > r ? l : r));
}

void set_left(avl_node* node, avl_node* child) {
    node->left = child;
    if (child != nullptr) child->parent = node;
}

void set_right(avl_node* node, avl_node* child) {
    node->right = child;
    if (child != nullptr) child->parent = node;
}

// Puts `replacement` where `node` hung under `parent` (or at the root).
void replace_child(avl_tree* tree, avl_node* parent, const avl_node* node, avl_node* replacement) {
    // The parent's side is found by comparing addresses, so the parent must still point at the old
    // node when this runs.
    if (replacement != nullptr) replacement->parent = parent;
    if (parent == nullptr)
        tree->top = replacement;
    else if (parent->left == node)
        parent->left = replacement;
    else
        parent->right = replacement;
}

}  // namespace

int kiv::detail::compare_tree_asc(const double* a, const double* b) {
    if (a[1] > b[1]) return -1;
    if (a[1] < b[1]) return 1;
    // An exact duplicate compares as -1, so (2, 4) searched against a stored (2, 4) goes left and
    // lands ahead of it.
    if (a[1] == b[1]) return a[0] >= b[0] ? -1 : 1;
    return 1;  // unordered values: any side will do, but never 0
}

std::unique_ptr<avl_tree> kiv::detail::avl_alloc_tree(avl_compare_t cmp, avl_freeitem_t free_item) {
    auto tree = std::make_unique<avl_tree>();
    avl_init_tree(tree.get(), cmp, free_item);
    return tree;
}

void kiv::detail::avl_init_tree(avl_tree* tree, avl_compare_t cmp, avl_freeitem_t free_item) {
    if (tree == nullptr) return;
    tree->head = tree->tail = tree->top = nullptr;
    tree->cmp = cmp;
    tree->free_item = free_item;
}

// Nodes keep their old links and depths; only the tree forgets them.
void kiv::detail::avl_clear_tree(avl_tree* tree) { tree->head = tree->tail = tree->top = nullptr; }

void kiv::detail::avl_clear_node(avl_node* node) {
    node->left = node->right = nullptr;
    node->depth = 1;
}

// Meant for an empty tree: nodes already linked would be dropped, not merged.
void kiv::detail::avl_insert_top(avl_tree* tree, avl_node* node) {
    node->next = node->prev = node->parent = node->left = node->right = nullptr;
    node->depth = 1;
    tree->head = tree->tail = tree->top = node;
}

int kiv::detail::avl_search_closest(const avl_tree* tree, const double* item, avl_node** node) {
    avl_node* local = nullptr;
    avl_node** out = node != nullptr ? node : &local;
    avl_node* cur = tree->top;
    if (cur == nullptr) {
        *out = nullptr;
        // As the comparison never yields 0, this result with a null node means the tree is empty.
        return 0;
    }
    for (;;) {
        const int c = compare_tree_asc(item, cur->item);
        if (c < 0) {
            if (cur->left == nullptr) {
                *out = cur;
                // The left slot is free here, which is exactly what avl_insert_before demands.
                return -1;
            }
            cur = cur->left;
        } else if (c > 0) {
            if (cur->right == nullptr) {
                *out = cur;
                return 1;
            }
            cur = cur->right;
        } else {
            *out = cur;
            return 0;
        }
    }
}

void kiv::detail::avl_insert_before(avl_tree* tree, avl_node* node, avl_node* newnode) {
    require(node != nullptr, "node");
    require(node->left == nullptr, "!node->left");
    newnode->left = newnode->right = nullptr;
    // With no left subtree, the new left child is the direct predecessor, so the list position
    // follows from the tree position.
    newnode->next = node;
    newnode->prev = node->prev;
    if (node->prev != nullptr)
        node->prev->next = newnode;
    else
        tree->head = newnode;
    node->prev = newnode;
    node->left = newnode;
    newnode->parent = node;
    newnode->depth = 1;
    avl_rebalance(tree, node);
}

void kiv::detail::avl_insert_after(avl_tree* tree, avl_node* node, avl_node* newnode) {
    require(node != nullptr, "node");
    require(node->right == nullptr, "!node->right");
    newnode->left = newnode->right = nullptr;
    newnode->prev = node;
    newnode->next = node->next;
    if (node->next != nullptr)
        node->next->prev = newnode;
    else
        tree->tail = newnode;
    node->next = newnode;
    node->right = newnode;
    newnode->parent = node;
    newnode->depth = 1;
    avl_rebalance(tree, node);
}

void kiv::detail::avl_unlink_node(avl_tree* tree, avl_node* node) {
    if (node->prev != nullptr)
        node->prev->next = node->next;
    else
        tree->head = node->next;
    if (node->next != nullptr)
        node->next->prev = node->prev;
    else
        tree->tail = node->prev;

    // The list patch changed only the neighbours, so the node's own prev is still usable below to
    // find its predecessor.
    avl_node* parent = node->parent;
    avl_node* left = node->left;
    avl_node* right = node->right;
    avl_node* subst;
    avl_node* balance_from;
    if (left == nullptr) {
        subst = right;
        balance_from = parent;
    } else if (right == nullptr) {
        subst = left;
        balance_from = parent;
    } else {
        // The in-order predecessor is the rightmost node of the left subtree.
        subst = node->prev;
        if (subst == left) {
            balance_from = subst;
        } else {
            // The predecessor has no right child, so its left child can fill its place. Removing 5
            // whose left child 2 has right child 4, with 3 under 4, hangs 3 under 2 and puts 4 on
            // top. Rebalancing starts at 2, the deepest change, and reaches 4 through the new
            // parent link.
            balance_from = subst->parent;
            set_right(balance_from, subst->left);
            set_left(subst, left);
        }
        set_right(subst, right);
    }
    replace_child(tree, parent, node, subst);
    // Null only when the root had at most one child; the remaining subtree is then already
    // balanced.
    if (balance_from != nullptr) avl_rebalance(tree, balance_from);
}

void kiv::detail::avl_rebalance(avl_tree* tree, avl_node* node) {
    while (node != nullptr) {
        // Saved first because a rotation gives the node a new parent, while the climb must go on
        // from the old one.
        avl_node* parent = node->parent;
        const int balance = depth_of(node->right) - depth_of(node->left);
        avl_node* root = nullptr;
        if (balance < -1) {
            avl_node* l = node->left;
            // A taller inner grandchild needs a double rotation. Equal depths, possible after a
            // removal, take the single one: grandchildren of 1 and 1 against a right side of 0
            // give the node depth 2 and its former left child 3.
            if (depth_of(l->left) < depth_of(l->right)) {
                avl_node* c = l->right;
                // Both subtrees of c are handed out before its child links are overwritten.
                set_right(l, c->left);
                set_left(node, c->right);
                set_left(c, l);
                set_right(c, node);
                update_depth(l);
                update_depth(node);
                update_depth(c);
                root = c;
            } else {
                set_left(node, l->right);
                set_right(l, node);
                update_depth(node);
                update_depth(l);
                root = l;
            }
        } else if (balance > 1) {
            avl_node* r = node->right;
            // Mirror case: 1 with right child 3, whose left child is 2, ends with 2 above 1 and 3.
            if (depth_of(r->right) < depth_of(r->left)) {
                avl_node* c = r->left;
                set_left(r, c->right);
                set_right(node, c->left);
                set_right(c, r);
                set_left(c, node);
                update_depth(r);
                update_depth(node);
                update_depth(c);
                root = c;
            } else {
                set_right(node, r->left);
                set_left(r, node);
                update_depth(node);
                update_depth(r);
                root = r;
            }
        } else {
            update_depth(node);
        }
        if (root != nullptr) replace_child(tree, parent, node, root);
        node = parent;
    }
}

// Judges this node alone from stored depths: -1 means too deep on the left, 1 on the right, and a
// difference of one counts as balanced.
int kiv::detail::avl_check_balance(const avl_node* node) {
    const int d = depth_of(node->right) - depth_of(node->left);
    if (d < -1) return -1;
    if (d > 1) return 1;
    return 0;
}
