/*
 * Maps between a requested FAR and a score threshold through one of two fixed tables. In each
 * table the rows have FAR falling and score rising, ending in a row with FAR 0.
 * SetActiveFarScoreTable picks the table that both lookups read.
 */
#include "engine_adapter/fingerprint_sdk/far_tables.h"

namespace fpsdk {
namespace {

constexpr FarScoreRow kSet1Rows[] = {
    {471108348, 1},  {314072232, 21}, {157036116, 41}, {98147572, 61}, {61513249, 84}, {38671636, 153}, {19920447, 164},
    {10661526, 169}, {2089009, 177},  {834312, 181},   {185244, 189},  {92620, 194},   {20822, 209},    {10052, 215},
    {1795, 233},     {717, 239},      {256, 259},      {128, 279},     {64, 299},      {32, 319},       {16, 339},
    {8, 359},        {4, 379},        {2, 399},        {1, 419},       {0, 1000},
};

constexpr FarScoreRow kSet0Rows[] = {
    {648348443, 1},  {539483699, 16}, {405410827, 31}, {209813576, 55}, {106597669, 76}, {63883356, 90},
    {37278364, 102}, {20556950, 112}, {10452588, 120}, {1589283, 129},  {761794, 130},   {204270, 148},
    {99802, 157},    {20463, 177},    {9693, 186},     {1795, 203},     {717, 211},      {256, 231},
    {128, 251},      {64, 271},       {32, 291},       {16, 311},       {8, 331},        {4, 351},
    {2, 371},        {1, 391},        {0, 1000},
};

}  // namespace

const FarScoreTable kFarScoreTableSet1 = {kSet1Rows, sizeof(kSet1Rows) / sizeof(kSet1Rows[0])};
const FarScoreTable kFarScoreTableSet0 = {kSet0Rows, sizeof(kSet0Rows) / sizeof(kSet0Rows[0])};

const FarScoreTable* gFarScoreTableSet1 = &kFarScoreTableSet1;
const FarScoreTable* gFarScoreTableSet0 = &kFarScoreTableSet0;
const FarScoreTable* gActiveFarScoreTable = &kFarScoreTableSet1;

void SetActiveFarScoreTable(std::uint32_t set) {
    gFarScoreTableSet1 = &kFarScoreTableSet1;
    gFarScoreTableSet0 = &kFarScoreTableSet0;
    // Set 0 selects the set-0 table; any other value selects set 1.
    gActiveFarScoreTable = set == 0 ? gFarScoreTableSet0 : gFarScoreTableSet1;
}

std::int32_t LookupScoreForFar(std::uint32_t far) {
    const FarScoreTable& t = *gActiveFarScoreTable;
    for (std::size_t i = 0; i < t.count; ++i) {
        // Example in set 1: FAR 1000 passes 1795 and stops at 717, returning score 239.
        if (t.rows[i].far <= far) return t.rows[i].score;
    }
    return t.rows[t.count - 1].score;  // unreachable: the end row's FAR is 0
}

std::uint32_t LookupFarForScore(std::int32_t score) {
    const FarScoreTable& t = *gActiveFarScoreTable;
    // Scans from the highest score down. Example in set 1: score 240 stops at 239 and returns FAR
    // 717.
    for (std::size_t i = t.count; i-- > 0;) {
        if (t.rows[i].score <= score) return t.rows[i].far;
    }
    // A score below every row's score gets the first, largest FAR.
    return t.rows[0].far;
}

}  // namespace fpsdk
