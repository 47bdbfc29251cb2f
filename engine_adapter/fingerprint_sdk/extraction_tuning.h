// The extraction tuning set: one process-wide record that every context's extraction reads.
// The profile switch installs profile 3 (SDK modes 2 and 3) or profile 1 (mode 1).
#pragma once

#include <cstdint>

namespace fpsdk {

struct ExtractionTuning {
    std::int32_t SmoothKernelSize;  // side k of the smoothing kernel
    std::int32_t SmoothDivisor;
    std::int32_t SmoothKernel[25];      // k x k, row by row
    std::int32_t CrossKernel[9];        // 3 x 3, second smoothing kernel of profile 3 only
    std::int32_t ForegroundThreshold;   // block foreground count threshold
    std::int32_t StretchClip;           // pixels clipped at each end of the deviation histogram
    std::int32_t MinOrientationEnergy;  // least gradient energy of an orientation window
    std::uint16_t MinComponentPixels;   // smaller binary components are flipped
    std::int32_t TraceSteps;
    std::int32_t MinTraceSteps;
    std::int32_t PairWindow;
    std::int32_t CrowdRamp;
    std::int32_t CrowdEdgeUnlike;
    std::int32_t CrowdInnerUnlike;
    std::int32_t CrowdEdgeLike;
    std::int32_t CrowdInnerLike;
    std::int32_t ProbeStep;
};

extern const ExtractionTuning kExtractionTuningProfile3;
extern const ExtractionTuning kExtractionTuningProfile1;

// The record in force; written only by InstallExtractionTuning.
extern ExtractionTuning gExtractionTuning;

// Set 1 installs profile 3, set 0 profile 1.
void InstallExtractionTuning(std::uint32_t set);

}  // namespace fpsdk
