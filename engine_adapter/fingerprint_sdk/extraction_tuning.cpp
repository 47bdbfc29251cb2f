#include "engine_adapter/fingerprint_sdk/extraction_tuning.h"

namespace fpsdk {

// Profile 3: three 3-tap passes (horizontal, vertical, horizontal), each divided by 3.
const ExtractionTuning kExtractionTuningProfile3 = {
    /*SmoothKernelSize*/ 3,
    /*SmoothDivisor*/ 3,
    /*SmoothKernel*/ {0, 0, 0, 1, 1, 1, 0, 0, 0},
    /*CrossKernel*/ {0, 1, 0, 0, 1, 0, 0, 1, 0},
    /*ForegroundThreshold*/ 10,
    /*StretchClip*/ 360,
    /*MinOrientationEnergy*/ 16500000,
    /*MinComponentPixels*/ 30,
    /*TraceSteps*/ 10,
    /*MinTraceSteps*/ 8,
    /*PairWindow*/ 13,
    /*CrowdRamp*/ 72,
    /*CrowdEdgeUnlike*/ 7,
    /*CrowdInnerUnlike*/ 5,
    /*CrowdEdgeLike*/ 8,
    /*CrowdInnerLike*/ 8,
    /*ProbeStep*/ 9,
};

// Profile 1: one 5 x 5 cross-shaped pass divided by 8; no second kernel.
const ExtractionTuning kExtractionTuningProfile1 = {
    /*SmoothKernelSize*/ 5,
    /*SmoothDivisor*/ 8,
    /*SmoothKernel*/ {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1, 1, 2, 1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
    /*CrossKernel*/ {},
    /*ForegroundThreshold*/ 12,
    /*StretchClip*/ 410,
    /*MinOrientationEnergy*/ 30000,
    /*MinComponentPixels*/ 32,
    /*TraceSteps*/ 8,
    /*MinTraceSteps*/ 6,
    /*PairWindow*/ 12,
    /*CrowdRamp*/ 57,
    /*CrowdEdgeUnlike*/ 10,
    /*CrowdInnerUnlike*/ 8,
    /*CrowdEdgeLike*/ 9,
    /*CrowdInnerLike*/ 4,
    /*ProbeStep*/ 8,
};

// Contexts switch to mode 2 on creation, so profile 3 is in force before any extraction.
ExtractionTuning gExtractionTuning = kExtractionTuningProfile3;

void InstallExtractionTuning(std::uint32_t set) {
    gExtractionTuning = set == 0 ? kExtractionTuningProfile1 : kExtractionTuningProfile3;
}

}  // namespace fpsdk
