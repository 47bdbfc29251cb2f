// The two tables that convert between a false-accept rate (x 2^31) and a view score threshold.
// The active table is process-wide and follows the last mode switch of any context.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fpsdk {

struct FarScoreRow {
    std::uint32_t far;  // false-accept rate x 2^31
    std::int32_t score;
};

// Rows from the largest FAR down, ended by the row {0, 1000}.
struct FarScoreTable {
    const FarScoreRow* rows;
    std::size_t count;  // including the end row
};

extern const FarScoreTable kFarScoreTableSet1;  // tuning set 1 (modes 2 and 3)
extern const FarScoreTable kFarScoreTableSet0;  // tuning set 0 (mode 1)

// Process-wide references: one to each table and the active one.
extern const FarScoreTable* gFarScoreTableSet1;
extern const FarScoreTable* gFarScoreTableSet0;
extern const FarScoreTable* gActiveFarScoreTable;

// Sets the two table references and makes the set-s table (s = 0 or 1) the active one.
void SetActiveFarScoreTable(std::uint32_t set);

// Score of the first row (from the top) whose FAR <= far; 1000 for far = 0.
std::int32_t LookupScoreForFar(std::uint32_t far);
// FAR of the first row (from the end row up) whose score <= score; the first row's FAR when
// even that row scores above it.
std::uint32_t LookupFarForScore(std::int32_t score);

}  // namespace fpsdk
