// Whether the views of an enrollment show one finger: the weakest link of the minimum spanning
// tree over their pairwise costs (3001 - score). Works only in the context's arrays.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/matcher_context.h"

namespace fpsdk {

// Cost of the chosen tree edge over the context's cost matrix for maxViews views; -1 when
// no edge was chosen or the views do not form one tree.
std::int32_t WeakestLinkCost(MatcherContext* context);

// The largest off-diagonal entry of the n x n matrix (starting from 0) plus 1.
std::int32_t CostCeiling(int n, const std::int32_t* matrix);

// Prim's method from vertex 0 (a negative entry means no edge). Returns the edges recorded,
// n - 1 when every vertex was reached.
int BuildSpanningTree(int n, const std::int32_t* matrix, std::int32_t infinity, SpanningEdge* edges, TreeVertex* tree);

// Tries every subset of subsetSizePlusOne - 1 tree edges and marks the chosen ones.
void SelectWeakestLink(int subsetSizePlusOne, int n, const std::int32_t* matrix, SpanningEdge* edges,
                       EdgeRatio* ratios);

// Marks the first k of count flags and clears the rest.
void SetFirstFlags(EdgeRatio* flags, int count, int k);
// Advances the flags as a binary counter (entry 0 the lowest digit) until exactly k or all
// count are marked; returns the number marked (0 when the counter wrapped around).
int NextSubset(EdgeRatio* flags, int count, int k);

}  // namespace fpsdk
