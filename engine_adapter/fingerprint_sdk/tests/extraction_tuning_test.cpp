/*
 * Checks both extraction tuning profiles. It verifies that each smoothing kernel sums to its
 * divisor and has the shape the comments describe. It also verifies that InstallExtractionTuning
 * copies the selected profile into the global gExtractionTuning, with 0 giving profile 1 and 1
 * giving profile 3.
 */
#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"

#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

namespace fpsdk {
namespace {

int KernelSum(const std::int32_t* k, int n) { return std::accumulate(k, k + n, 0); }

// Compares every field. The kernel arrays are compared bytewise over their whole declared size, so
// entries past the kernel size must match as well.
bool SameTuning(const ExtractionTuning& a, const ExtractionTuning& b) {
    return a.SmoothKernelSize == b.SmoothKernelSize && a.SmoothDivisor == b.SmoothDivisor &&
           std::memcmp(a.SmoothKernel, b.SmoothKernel, sizeof a.SmoothKernel) == 0 &&
           std::memcmp(a.CrossKernel, b.CrossKernel, sizeof a.CrossKernel) == 0 &&
           a.ForegroundThreshold == b.ForegroundThreshold && a.StretchClip == b.StretchClip &&
           a.MinOrientationEnergy == b.MinOrientationEnergy && a.MinComponentPixels == b.MinComponentPixels &&
           a.TraceSteps == b.TraceSteps && a.MinTraceSteps == b.MinTraceSteps && a.PairWindow == b.PairWindow &&
           a.CrowdRamp == b.CrowdRamp && a.CrowdEdgeUnlike == b.CrowdEdgeUnlike &&
           a.CrowdInnerUnlike == b.CrowdInnerUnlike && a.CrowdEdgeLike == b.CrowdEdgeLike &&
           a.CrowdInnerLike == b.CrowdInnerLike && a.ProbeStep == b.ProbeStep;
}

// The smoothing passes divide by SmoothDivisor, so every kernel must weigh exactly that much
// or a flat image would change its level.
TEST(ExtractionTuning, SmoothingKernelsWeighTheirDivisor) {
    // Profile 3 has a 3 x 3 kernel, so 9 entries are summed; profile 1 has a 5 x 5 kernel, so 25
    // are summed, matching the SmoothKernelSize values 3 and 5 checked below.
    const ExtractionTuning& p3 = kExtractionTuningProfile3;
    EXPECT_EQ(KernelSum(p3.SmoothKernel, 9), p3.SmoothDivisor);
    EXPECT_EQ(KernelSum(p3.CrossKernel, 9), p3.SmoothDivisor);
    const ExtractionTuning& p1 = kExtractionTuningProfile1;
    EXPECT_EQ(KernelSum(p1.SmoothKernel, 25), p1.SmoothDivisor);
    // Profile 3's kernels are a horizontal and a vertical 3-tap mean.
    EXPECT_EQ(p3.SmoothKernel[3] + p3.SmoothKernel[4] + p3.SmoothKernel[5], 3);
    // In a row-major 3 x 3 kernel, entries 3..5 are the middle row and 1, 4, 7 the middle column.
    // Each summing to 3 while the whole kernel sums to the divisor places the weight along that
    // line.
    EXPECT_EQ(p3.CrossKernel[1] + p3.CrossKernel[4] + p3.CrossKernel[7], 3);
    // Profile 1's kernel is symmetric about its centre.
    for (int i = 0; i < 25; ++i) EXPECT_EQ(p1.SmoothKernel[i], p1.SmoothKernel[24 - i]) << i;
}

TEST(ExtractionTuning, SetOneInstallsProfileThreeAndSetZeroProfileOne) {
    // Installing 0 and then 1 also shows that each call overwrites the profile the previous call
    // left.
    InstallExtractionTuning(0);
    EXPECT_TRUE(SameTuning(gExtractionTuning, kExtractionTuningProfile1));
    EXPECT_EQ(gExtractionTuning.SmoothKernelSize, 5);
    EXPECT_EQ(gExtractionTuning.MinOrientationEnergy, 30000);
    InstallExtractionTuning(1);
    EXPECT_TRUE(SameTuning(gExtractionTuning, kExtractionTuningProfile3));
    EXPECT_EQ(gExtractionTuning.SmoothKernelSize, 3);
    EXPECT_EQ(gExtractionTuning.MinOrientationEnergy, 16500000);
    EXPECT_EQ(gExtractionTuning.MinComponentPixels, 30);
}

}  // namespace
}  // namespace fpsdk
