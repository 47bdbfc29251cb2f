/*
 * Judges how well the enrollment views hang together, working only on the context's cost matrix.
 * CostCeiling finds a value above every pair cost to stand for "unreachable". BuildSpanningTree
 * then grows a minimum spanning tree from view 0 by Prim's method. SelectWeakestLink scores every
 * subset of k tree edges, with SetFirstFlags and NextSubset stepping through the subsets as a
 * binary counter. WeakestLinkCost chains these steps for single edges and returns the cost of the
 * chosen edge.
 */
#include "engine_adapter/fingerprint_sdk/matching/enrollment_consistency.h"

#include <algorithm>

namespace fpsdk {
namespace {

// Row-major n x n access; for n = 4, entry (2, 1) sits at index 9.
std::int32_t At(const std::int32_t* m, int n, int i, int j) { return m[i * n + j]; }

}  // namespace

// The diagonal is skipped because it holds a filler cost rather than a pair cost. Since `largest`
// starts at 0, an all-negative matrix yields 1; a largest pair cost of 2800 yields 2801.
std::int32_t CostCeiling(int n, const std::int32_t* matrix) {
    std::int32_t largest = 0;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            if (i != j) largest = std::max(largest, At(matrix, n, i, j));
        }
    }
    return largest + 1;
}

int BuildSpanningTree(int n, const std::int32_t* matrix, std::int32_t infinity, SpanningEdge* edges, TreeVertex* tree) {
    if (n < 1) return 0;
    // Vertex 0 is the root: already in the tree, with no parent and distance 0.
    tree[0] = {1, -1, 0};
    for (int k = 1; k < n; ++k) {
        const std::int32_t cost = At(matrix, n, 0, k);
        // A negative cost from vertex 0 means no edge, so that vertex starts at `infinity` with no
        // parent.
        tree[k] = cost < 0 ? TreeVertex{0, -1, infinity} : TreeVertex{0, 0, cost};
    }
    for (int i = 0; i < n - 1; ++i) {
        int next = -1;
        for (int k = 1; k < n; ++k) {
            const TreeVertex& v = tree[k];
            // Skips vertices already in the tree and those still unreachable.
            if (v.inTree || v.distance < 0 || v.distance >= infinity) continue;
            // On equal distances the lowest index wins.
            if (next < 0 || v.distance < tree[next].distance) next = k;
        }
        // Unreachable views: the tree stays incomplete rather than record an edge to nowhere.
        if (next < 0) return i;
        tree[next].inTree = 1;
        // The edge runs from the parent that last lowered this vertex's distance; `chosen` starts
        // cleared.
        edges[i] = {tree[next].parent, next, 0};
        for (int k = 1; k < n; ++k) {
            TreeVertex& v = tree[k];
            const std::int32_t cost = At(matrix, n, next, k);
            if (v.inTree || cost < 0) continue;
            // Any non-negative cost below the current distance replaces it, and an unreachable
            // vertex sits at `infinity`, above every pair cost. The vertex just added is skipped
            // because it is already in the tree.
            if (v.distance < 0 || cost < v.distance) {
                v.distance = cost;
                v.parent = next;
            }
        }
    }
    // Every vertex was reached.
    return n - 1;
}

void SetFirstFlags(EdgeRatio* flags, int count, int k) {
    // With count 4 and k 2 the flags become 1, 1, 0, 0.
    for (int i = 0; i < count; ++i) flags[i].member = i < k ? 1 : 0;
}

int NextSubset(EdgeRatio* flags, int count, int k) {
    for (;;) {
        int i = 0;
        while (i < count && flags[i].member) flags[i++].member = 0;
        if (i == count) return 0;  // wrapped around: every subset has been visited
        flags[i].member = 1;
        int marked = 0;
        for (int j = 0; j < count; ++j) marked += flags[j].member ? 1 : 0;
        // Stopping when every flag is marked ends the caller's loop whenever k < count. Trace for
        // count 3, k 1: 100 → 010 → 001, then 101, 011 and 111 are passed through, and 111 returns
        // 3.
        if (marked == k || marked == count) return marked;
    }
}

void SelectWeakestLink(int subsetSizePlusOne, int n, const std::int32_t* matrix, SpanningEdge* edges,
                       EdgeRatio* ratios) {
    const int count = n - 1;
    const int k = subsetSizePlusOne - 1;
    // When there are no edges or k is out of range, the function returns early and the `chosen`
    // flags are left as they were.
    if (count < 1 || k < 1 || k > count) return;

    for (int e = 0; e < count; ++e) {
        const std::int32_t cost = At(matrix, n, edges[e].from, edges[e].to);
        std::int32_t least = cost;
        for (int o = 0; o < count; ++o) {
            if (o == e) continue;
            const bool touches = edges[o].from == edges[e].from || edges[o].from == edges[e].to ||
                                 edges[o].to == edges[e].from || edges[o].to == edges[e].to;
            if (touches) least = std::min(least, At(matrix, n, edges[o].from, edges[o].to));
        }
        // The smallest cost among this edge and the edges sharing an endpoint with it, divided by
        // the edge's own cost. This gives 1.0 when no neighbour is cheaper; a cost of 2800 with a
        // neighbour at 2600 gives about 0.93.
        ratios[e].ratio = static_cast<double>(least) / static_cast<double>(cost);
        edges[e].chosen = 0;
    }

    double best = 0.0;
    SetFirstFlags(ratios, count, k);
    int marked = k;
    while (marked == k) {
        double inside = 0.0, outside = 0.0, ratioSum = 0.0;
        for (int e = 0; e < count; ++e) {
            const double cost = At(matrix, n, edges[e].from, edges[e].to);
            if (ratios[e].member) {
                inside += cost;
                ratioSum += ratios[e].ratio;
            } else {
                outside += cost;
            }
        }
        // The subset's cost over the rest's cost times the subset's ratio sum. With k = 1, an edge
        // costing 2900 with ratio 0.9 against 5000 elsewhere scores 2900 / 4500 ≈ 0.64. Only a
        // strictly larger value replaces the best, so on ties the earliest subset stays chosen.
        const double value = inside / (outside * ratioSum);
        if (value > best) {
            best = value;
            for (int e = 0; e < count; ++e) edges[e].chosen = ratios[e].member;
        }
        marked = NextSubset(ratios, count, k);
    }
}

std::int32_t WeakestLinkCost(MatcherContext* context) {
    const int n = static_cast<int>(context->maxViews);
    const std::int32_t* m = context->costMatrix;
    const std::int32_t infinity = CostCeiling(n, m);
    // This gives -1 when a view cannot be reached, and also for a single view, where the tree's 0
    // edges equal n - 1.
    if (BuildSpanningTree(n, m, infinity, context->spanningEdges, context->treeWork) != n - 1 || n < 2) {
        return -1;
    }
    // A subset size of 2 means single edges are weighed.
    SelectWeakestLink(2, n, m, context->spanningEdges, context->edgeRatios);
    for (int e = 0; e < n - 1; ++e) {
        const SpanningEdge& edge = context->spanningEdges[e];
        // The merge turns this cost back into a score as 3001 - cost.
        if (edge.chosen) return At(m, n, edge.from, edge.to);
    }
    return -1;
}

}  // namespace fpsdk
