// The per-user state of the fingerprint SDK: parameters, the extraction work area, the view
// arrays of identification and enrollment, and the matcher's grid cache, all in one block.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/work_area.h"
#include "engine_adapter/fingerprint_sdk/matching/score_workspace.h"
#include "engine_adapter/fingerprint_sdk/sdk_result.h"
#include "engine_adapter/fingerprint_sdk/view_template.h"

namespace fpsdk {

// Views a context is made for: the largest value of parameter 10, a full template.
inline constexpr std::uint32_t kContextViews = kMaxTemplateViews;

// The one block of a context for n views.
constexpr std::size_t ContextBlockBytes(std::size_t n) { return 540346 + 1332 * n + 24 * n - 12 + 4 * n * (n + 2) + 4; }
inline constexpr std::size_t kContextBlockBytes = ContextBlockBytes(kContextViews);  // 554,378

inline constexpr std::uint32_t kScannerImageBufferBytes = 367235;

// The SDK's scanner access (built in and installed by parameter 4): a table of operations on
// a scanner device object that the table itself creates and destroys.
struct ScannerDevice;
struct ScannerAccessTable {
    ScannerDevice* (*create)();
    SdkResult (*open)(ScannerDevice* device, std::uint32_t mode, std::uint64_t openContext);
    SdkResult (*release)(ScannerDevice* device);
    SdkResult (*getProperty)(ScannerDevice* device, std::uint32_t id, std::uint32_t* value);
    SdkResult (*setProperty)(ScannerDevice* device, std::uint32_t id, std::uint32_t value);
    // `capacity` bytes at `image`; a buffer smaller than the device's frame is refused.
    SdkResult (*capture)(ScannerDevice* device, std::uint8_t* image, std::uint32_t capacity);
    SdkResult (*checkFrame)(ScannerDevice* device);
    void (*destroy)(ScannerDevice** device);
};

// One edge of the spanning tree over enrollment views, in the order edges were added.
struct SpanningEdge {
    std::int32_t from;
    std::int32_t to;
    std::uint32_t chosen;
};
static_assert(sizeof(SpanningEdge) == 12);

// Spanning-tree state of one vertex.
struct TreeVertex {
    std::uint32_t inTree;
    std::int32_t parent;  // -1 none
    std::int32_t distance;
};
static_assert(sizeof(TreeVertex) == 12);

// Per tree edge during the weakest-link search; shares the tree workspace with TreeVertex.
#pragma pack(push, 4)
struct EdgeRatio {
    double ratio;
    std::uint32_t member;
};
#pragma pack(pop)
static_assert(sizeof(EdgeRatio) == 12);

struct MatcherContext {
    void* busyEvent;         // optional event, null unless a caller stores one
    std::int32_t busyCount;  // changed only atomically (EnterBusy / LeaveBusy)
    const ScannerAccessTable* scannerAccess;
    ScannerDevice* scannerDevice;
    std::uint32_t frameWidth;          // parameter 1; 0 means 320
    std::uint32_t frameHeight;         // parameter 2; 0 means 480
    std::uint32_t frameSize;           // parameter 3
    std::uint8_t* scannerImageBuffer;  // owned, only while the scanner access is installed
    std::uint32_t reservedValue;       // parameter 8
    std::uint32_t callerValue11;
    std::uint32_t consistencyCheck;  // parameter 12
    std::uint64_t callerValue5;
    std::uint32_t callerFlag28;
    std::uint8_t* workArea;      // extraction work area inside this block, 4-aligned
    std::uint32_t workAreaSize;  // its bytes, at least kWorkAreaSize
    std::uint32_t maxViews;      // parameter 10, 1..10
    std::uint32_t enrollmentViewCount;
    const TemplateDescriptor* enrollmentOutput;
    std::uint8_t* candidateViews;   // kContextViews view records
    std::uint8_t* enrollmentViews;  // kContextViews view records
    std::int32_t* viewOrder;        // kContextViews
    std::int32_t* costMatrix;       // maxViews x maxViews, row-major
    std::int32_t* meanScores;       // kContextViews
    SpanningEdge* spanningEdges;    // kContextViews - 1
    TreeVertex* treeWork;           // kContextViews; same area as edgeRatios
    EdgeRatio* edgeRatios;
    std::uint32_t candidateViewCount;
    std::uint32_t far;             // parameter 7: false-accept rate x 2^31
    std::uint32_t scoreThreshold;  // parameter 13, 0..1000
    ScoreWorkspace scoreWorkspace;
    std::uint32_t mode;                 // parameter 14, 1..3
    std::uint32_t secondProfileNumber;  // selects candidate view 1 of a pair
    std::uint32_t firstProfileNumber;   // selects candidate view 0 of a pair
    std::uint32_t profileNumber;        // written into every new view
    std::uint32_t thresholdByScore;     // 1: the threshold was set last, the FAR follows it
    std::uint32_t pairLoaded;
    std::uint64_t openContext;         // passed to the scanner access's open
    std::uint32_t newestFirst;         // parameter 16
    std::uint32_t minimumMinutiae;     // parameter 17 as 3v + 1
    std::int32_t minimumPairingCount;  // parameter 18 as 3v + 1
    std::int32_t lastShortCount;       // parameter 19
    std::int32_t tooFewFlag;           // parameter 20
    // The maximum views an open enrollment was started with (enrollmentOutput non-null):
    // a change of parameter 10 in the middle is refused instead of overrunning the output.
    std::uint32_t enrollmentMaxViews;
};

// 0, 2 (no memory) or 3 (null out).
SdkResult CreateMatcherContext(MatcherContext** out);
// Frees the scanner image buffer, destroys the scanner device through an installed table and
// frees the block. A null context is ignored.
void FreeMatcherContext(MatcherContext* context);

}  // namespace fpsdk
