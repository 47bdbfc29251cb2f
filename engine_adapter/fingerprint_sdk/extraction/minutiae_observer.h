// A read-only look into the minutiae stages of an extraction, for developer tools that show a
// person what the extraction did. The extraction calls it between its own steps, so a tool
// sees exactly the sequence the SDK runs.
#pragma once

#include <cstdint>

#include "engine_adapter/fingerprint_sdk/extraction/minutia_list.h"

namespace fpsdk {

// The filtering steps after which the minutia list is shown.
enum class MinutiaeStep {
    kCollected,  // as collected from the skeleton, before any filter
    kFacingPairsRemoved,
    kCrowdingRemoved,  // what the export then reads
};

// Both calls see the work area's own memory, valid only during the call; the extraction
// must not be slowed by them, so an observer copies into storage it made beforehand.
class MinutiaeObserver {
public:
    // The skeleton in work image layout (kWorkImageSize bytes) after thinning, spur removal
    // and end erosion.
    virtual void OnSkeleton(const std::uint8_t* image) { (void)image; }
    virtual void OnMinutiae(MinutiaeStep step, const MinutiaList& list) {
        (void)step;
        (void)list;
    }

protected:
    ~MinutiaeObserver() = default;
};

}  // namespace fpsdk
