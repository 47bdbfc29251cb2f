// The decoder's error codes (the value of `error`; 0 success). The codes from 90 up mark
// streams the decoder refuses so that no read or size leaves the data: they are its own.
#pragma once

namespace perivox::png_error {

inline constexpr int kNone = 0;
inline constexpr int kHuffmanEnd = 10;             // symbol decoding reached the end of the data
inline constexpr int kHuffmanOutsideTree = 11;     // decoding left the tree
inline constexpr int kRepeatPastEnd = 13;          // code 16 runs past the number of codes
inline constexpr int kZeroRepeatPastEnd = 14;      // code 17 runs past the number of codes
inline constexpr int kLongZeroRepeatPastEnd = 15;  // code 18 runs past the number of codes
inline constexpr int kCodeLengthSymbol = 16;       // code-length symbol above 18
inline constexpr int kDistanceSymbol = 18;         // distance symbol 30 or 31
inline constexpr int kBlockType3 = 20;
inline constexpr int kStoredLength = 21;  // NLEN not the one's complement of LEN
inline constexpr int kStoredPastEnd = 23;
inline constexpr int kZlibCheck = 24;   // header not a multiple of 31
inline constexpr int kZlibMethod = 25;  // method not 8 or window above 32 KiB
inline constexpr int kZlibDictionary = 26;
inline constexpr int kPngTooShort = 27;
inline constexpr int kNoSignature = 28;
inline constexpr int kFirstNotIhdr = 29;
inline constexpr int kChunkHeaderPastEnd = 30;
inline constexpr int kColourType = 31;
inline constexpr int kCompressionMethod = 32;
inline constexpr int kFilterMethod = 33;
inline constexpr int kInterlaceMethod = 34;
inline constexpr int kChunkPastEnd = 35;
inline constexpr int kFilterType = 36;
inline constexpr int kBitDepth = 37;
inline constexpr int kPaletteTooLarge = 38;
inline constexpr int kTrnsPalette = 39;
inline constexpr int kTrnsGrey = 40;
inline constexpr int kTrnsRgb = 41;
inline constexpr int kTrnsWithAlpha = 42;
inline constexpr int kPaletteIndex8 = 46;
inline constexpr int kPaletteIndexLow = 47;
inline constexpr int kEmptyInput = 48;
inline constexpr int kDynamicHeaderPastEnd = 49;
inline constexpr int kRepeatCountPastEnd = 50;
inline constexpr int kExtraBitsPastEnd = 51;
inline constexpr int kBlockHeaderPastEnd = 52;
inline constexpr int kZlibTooShort = 53;
inline constexpr int kOverSubscribed = 55;
inline constexpr int kChunkLength = 63;  // length of 2^31 or more
inline constexpr int kNoEndOfBlock = 64;
inline constexpr int kUnknownCritical = 69;

inline constexpr int kImageTooLarge = 90;        // above the decoder's pixel limit
inline constexpr int kScanlinesShort = 91;       // decompressed data shorter than the scanlines
inline constexpr int kDistanceTooFar = 92;       // back-reference before the output's start
inline constexpr int kRepeatWithoutLength = 93;  // code 16 before any length

}  // namespace perivox::png_error
