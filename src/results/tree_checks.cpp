/*
 * Keeps one check state per tree node, stored lazily and sized to the tree on the first change, so
 * ids beyond the stored states read as unchecked. toggle marks a node and everything below it,
 * then recomputes each ancestor from its children; both walks stop after as many steps as the tree
 * has nodes, so looping links cannot hang them. checkedNodes gives the checked ids for saving.
 */
#include "results/tree_checks.h"

#include <algorithm>

namespace qvx {

CheckState TreeChecks::state(NodeId id) const {
    return id < states_.size() ? states_[id] : CheckState::Unchecked;
}

bool TreeChecks::set(NodeId id, CheckState state, std::vector<NodeId>& changed) {
    // An id outside the tree changes nothing and stops the downward walk from going below it.
    if (id >= links_.size()) {
        return false;
    }
    if (states_.size() < links_.size()) {
        states_.resize(links_.size(), CheckState::Unchecked);
    }
    // Only a real change is recorded, so a node is listed in `changed` once even if reached twice.
    if (states_[id] != state) {
        states_[id] = state;
        changed.push_back(id);
    }
    return true;
}

std::vector<NodeId> TreeChecks::toggle(NodeId id) {
    std::vector<NodeId> changed;
    const std::size_t limit = links_.size();
    if (id >= limit) {
        return changed;
    }
    // A partly checked node counts as not checked, so clicking it checks it with everything below
    // it.
    const CheckState marked =
        state(id) == CheckState::Checked ? CheckState::Unchecked : CheckState::Checked;

    // Down: the node and every descendant, without recursion (a tree may be very deep).
    std::vector<NodeId> pending{id};
    std::size_t visits = 0;
    while (!pending.empty() && visits++ < limit) {
        const NodeId at = pending.back();
        pending.pop_back();
        if (!set(at, marked, changed)) {
            continue;
        }
        const auto children = links_.childrenOf(at);
        pending.insert(pending.end(), children.begin(), children.end());
    }

    // Up: each ancestor from its children, nearest first.
    std::size_t steps = 0;
    // The walk goes up until a parent id is no longer a node index (a root's parent) or until it
    // has taken as many steps as the tree has nodes.
    for (NodeId at = links_.parentOf(id); at < limit && steps++ < limit; at = links_.parentOf(at)) {
        const auto children = links_.childrenOf(at);
        const bool allMarked = std::all_of(children.begin(), children.end(),
                                           [&](NodeId child) { return state(child) == marked; });
        set(at, allMarked ? marked : CheckState::PartlyChecked, changed);
    }
    return changed;
}

std::vector<NodeId> TreeChecks::checkedNodes() const {
    std::vector<NodeId> checked;
    for (NodeId id = 0; id < states_.size(); ++id) {
        if (states_[id] == CheckState::Checked) {
            checked.push_back(id);
        }
    }
    return checked;
}

}  // namespace qvx
