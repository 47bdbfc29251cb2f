/*
 * Turns the bytes of a PNG file into 8-bit RGBA pixels, width x height x 4 bytes, row by row.
 * decode runs the stages in a fixed order. readHeader reads the IHDR at its fixed place, and
 * walkChunks joins the IDAT data and keeps the palette and transparency key. The Inflater
 * decompresses the joined stream, readScanlines unfilters each line and places samples at their
 * pixels, including Adam7 passes, and convertPixels expands them to RGBA. The stages share the
 * members readHeader and walkChunks fill in. A failing stage's code is kept in error and the
 * output is left empty.
 */
#include "installer/png/png_decoder.h"

#include <array>
#include <cstdlib>

#include "installer/png/inflater.h"
#include "installer/png/png_errors.h"

namespace perivox {

namespace {

using namespace png_error;

// The fixed eight-byte PNG file signature, compared byte for byte.
constexpr std::array<std::uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

// PNG stores all multi-byte numbers most significant byte first.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}
std::uint32_t be16(const std::uint8_t* p) { return (std::uint32_t{p[0]} << 8) | p[1]; }
bool isType(const std::uint8_t* p, const char* t) {
    return p[0] == t[0] && p[1] == t[1] && p[2] == t[2] && p[3] == t[3];
}

// Only called after the colour type is checked, so the default branch covers types 2, 4 and 6.
bool depthAllowed(std::uint32_t colorType, std::uint32_t depth) {
    switch (colorType) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    default:
        return depth == 8 || depth == 16;
    }
}

// Chooses the neighbour closest to a + b - c, with ties going to a, then b. For a=10, b=20, c=15,
// p is 15 and the distances are 5, 5 and 0, so c.
std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// One scanline in place: `line` holds the filtered bytes, `prev` the reconstructed line
// above (null for the first line of an image or pass).
int unfilter(std::uint8_t* line, const std::uint8_t* prev, std::uint8_t type, std::size_t length, std::size_t bpp) {
    switch (type) {
    case 0:
        return kNone;
    case 1:
        // The first bpp bytes have no left neighbour and stay as they are.
        for (std::size_t i = bpp; i < length; ++i) line[i] = static_cast<std::uint8_t>(line[i] + line[i - bpp]);
        return kNone;
    case 2:
        // With no line above, the up predictor is zero and the line is unchanged.
        if (prev)
            for (std::size_t i = 0; i < length; ++i) line[i] = static_cast<std::uint8_t>(line[i] + prev[i]);
        return kNone;
    case 3:
        for (std::size_t i = 0; i < length; ++i) {
            const unsigned left = i >= bpp ? line[i - bpp] : 0;
            const unsigned up = prev ? prev[i] : 0;
            // The sum is taken in unsigned before halving, so 200 + 100 averages to 150 instead of
            // wrapping.
            line[i] = static_cast<std::uint8_t>(line[i] + (left + up) / 2);
        }
        return kNone;
    case 4:
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint8_t left = i >= bpp ? line[i - bpp] : 0;
            const std::uint8_t up = prev ? prev[i] : 0;
            const std::uint8_t upLeft = prev && i >= bpp ? prev[i - bpp] : 0;
            line[i] = static_cast<std::uint8_t>(line[i] + paeth(left, up, upLeft));
        }
        return kNone;
    default:
        return kFilterType;
    }
}

// A sample of b < 8 bits, pixel x of a line, most significant bit first.
std::uint32_t subByteSample(const std::uint8_t* line, std::uint64_t x, std::uint32_t b) {
    const std::uint64_t bit = x * b;
    return (line[bit >> 3] >> (8 - b - (bit & 7))) & ((1u << b) - 1);
}

struct Pass {
    std::uint32_t x0, y0, dx, dy;
};
// Each pass's first column and row and its steps across and down, covering every pixel exactly
// once over the seven passes.
constexpr std::array<Pass, 7> kAdam7 = {
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};
// A non-interlaced image is treated as one pass over every pixel.
constexpr std::array<Pass, 1> kWhole = {{{0, 0, 1, 1}}};

// The pixels of a pass in each direction: none where the image is smaller than its offset.
struct PassSize {
    std::uint64_t width, height;
};
PassSize SizeOf(const Pass& pass, std::uint32_t width, std::uint32_t height) {
    // Rounds up. For width 9 and pass 2 (x0=4, dx=8), (9-4+7)/8 = 1 column; a width of 3 would
    // give 0.
    return {width > pass.x0 ? (std::uint64_t{width} - pass.x0 + pass.dx - 1) / pass.dx : 0,
            height > pass.y0 ? (std::uint64_t{height} - pass.y0 + pass.dy - 1) / pass.dy : 0};
}

}  // namespace

void PngDecoder::Decode(std::vector<std::uint8_t>& out, const std::uint8_t* in, std::size_t size) {
    out.clear();
    error = decode(out, in, size);
    // A failing stage may have filled out partway; it is emptied so that an error never comes with
    // pixels.
    if (error) out.clear();
}

int PngDecoder::decode(std::vector<std::uint8_t>& out, const std::uint8_t* in, std::size_t size) {
    // Each stage depends on the state the previous one left, so this order cannot change.
    if (const int e = readHeader(in, size)) return e;
    std::vector<std::uint8_t> compressed;
    if (const int e = walkChunks(in, size, compressed)) return e;
    std::vector<std::uint8_t> scan;
    Inflater inflater;
    if (const int e = inflater.Decompress(scan, compressed.data(), compressed.size())) return e;
    std::vector<std::uint8_t> raw;
    if (const int e = readScanlines(scan, raw)) return e;
    return convertPixels(raw, out);
}

int PngDecoder::readHeader(const std::uint8_t* in, std::size_t size) {
    if (!in || size == 0) return kEmptyInput;
    // 29 bytes reach the end of the IHDR data: 8 signature, 4 length, 4 type and 13 data bytes.
    if (size < 29) return kPngTooShort;
    for (std::size_t i = 0; i < kSignature.size(); ++i)
        if (in[i] != kSignature[i]) return kNoSignature;
    if (!isType(in + 12, "IHDR")) return kFirstNotIhdr;
    width = be32(in + 16);
    height = be32(in + 20);
    bitDepth = in[24];
    colorType = in[25];
    compressionMethod = in[26];
    filterMethod = in[27];
    interlaceMethod = in[28];
    if (compressionMethod != 0) return kCompressionMethod;
    if (filterMethod != 0) return kFilterMethod;
    if (interlaceMethod > 1) return kInterlaceMethod;
    if (colorType != 0 && colorType != 2 && colorType != 3 && colorType != 4 && colorType != 6) return kColourType;
    if (!depthAllowed(colorType, bitDepth)) return kBitDepth;
    // The product is taken in 64 bits, so large dimensions cannot wrap below the limit.
    if (std::uint64_t{width} * height > kMaxPixels) return kImageTooLarge;
    return kNone;
}

// The chunks after the header: every chunk's data lies within the input before any of it is
// read; the image data joined, the palette and transparency kept.
int PngDecoder::walkChunks(const std::uint8_t* in, std::size_t size, std::vector<std::uint8_t>& compressed) {
    // Byte 33 follows the IHDR chunk and its 4-byte CRC.
    std::uint64_t p = 33;
    for (;;) {
        if (p + 8 >= size) return kChunkHeaderPastEnd;
        const std::uint32_t length = be32(in + p);
        // Lengths with the high bit set are refused, so length stays below 2^31 and p + 8 + length
        // cannot wrap in 64 bits.
        if (length & 0x80000000u) return kChunkLength;
        if (p + 8 + length > size) return kChunkPastEnd;
        const std::uint8_t* type = in + p + 4;
        const std::uint8_t* data = in + p + 8;
        if (isType(type, "IDAT")) {
            // IDAT chunks are appended in the order they come, to form one zlib stream.
            compressed.insert(compressed.end(), data, data + length);
        } else if (isType(type, "IEND")) {
            return kNone;
        } else if (isType(type, "PLTE")) {
            const std::uint32_t entries = length / 3;
            // Bytes beyond a multiple of three are ignored. Alpha starts at 255 for every entry
            // until a tRNS chunk lowers it.
            if (entries > 256) return kPaletteTooLarge;
            palette.assign(std::size_t{entries} * 4, 255);
            for (std::uint32_t i = 0; i < entries; ++i) {
                palette[4 * i] = data[3 * i];
                palette[4 * i + 1] = data[3 * i + 1];
                palette[4 * i + 2] = data[3 * i + 2];
            }
        } else if (isType(type, "tRNS")) {
            if (const int e = readTransparency(data, length)) return e;
        } else if ((type[0] & 32) == 0) {
            return kUnknownCritical;
        }
        p += 12 + std::uint64_t{length};  // the CRC is skipped, never verified
    }
}

int PngDecoder::readTransparency(const std::uint8_t* data, std::uint32_t length) {
    if (colorType == 3) {
        // A tRNS before PLTE meets an empty palette, so any nonempty one is refused. Entries past
        // its length keep alpha 255.
        if (length > palette.size() / 4) return kTrnsPalette;
        for (std::uint32_t i = 0; i < length; ++i) palette[4 * i + 3] = data[i];
    } else if (colorType == 0) {
        if (length != 2) return kTrnsGrey;
        // A grey key is stored in all three fields, though grey pixels are compared with keyRed
        // only.
        keyRed = keyGreen = keyBlue = be16(data);
        keyDefined = true;
    } else if (colorType == 2) {
        if (length != 6) return kTrnsRgb;
        keyRed = be16(data);
        keyGreen = be16(data + 2);
        keyBlue = be16(data + 4);
        keyDefined = true;
    } else {
        return kTrnsWithAlpha;
    }
    return kNone;
}

std::uint32_t PngDecoder::bitsPerPixel() const {
    // Samples per pixel times depth: grey or palette 1, grey-alpha 2, RGB 3, RGBA 4. For example,
    // 16-bit RGBA gives 64.
    if (colorType == 2) return 3 * bitDepth;
    if (colorType == 4 || colorType == 6) return (colorType - 2) * bitDepth;
    return bitDepth;
}

// The passes' scanlines unfiltered into raw samples at their pixels' places: one byte per
// pixel below 8 bits, else the pixel's bytes.
int PngDecoder::readScanlines(std::vector<std::uint8_t>& scan, std::vector<std::uint8_t>& raw) const {
    const std::uint32_t b = bitsPerPixel();
    const std::size_t bpp = (b + 7) / 8;
    // Bytes of one scanline without its filter byte. For 9 pixels at 1 bit, (9+7)/8 = 2.
    auto lineBytes = [b](std::uint64_t w) { return (w * b + 7) / 8; };
    const Pass* passes = interlaceMethod == 0 ? kWhole.data() : kAdam7.data();
    const std::size_t passCount = interlaceMethod == 0 ? kWhole.size() : kAdam7.size();

    // All scanlines must be there before any is read.
    std::uint64_t needed = 0;
    for (std::size_t i = 0; i < passCount; ++i) {
        const PassSize ps = SizeOf(passes[i], width, height);
        // Each line costs one filter byte plus its data. A pass with no columns has no lines at
        // all, even if it has rows.
        if (ps.width != 0) needed += ps.height * (1 + lineBytes(ps.width));
    }
    // Extra bytes after the last needed line are ignored.
    if (scan.size() < needed) return kScanlinesShort;

    // Sub-byte samples are widened to one byte each, so convertPixels can index raw by pixel.
    const std::size_t rawPixelBytes = b < 8 ? 1 : bpp;
    raw.assign(static_cast<std::size_t>(std::uint64_t{width} * height) * rawPixelBytes, 0);
    std::size_t at = 0;
    for (std::size_t i = 0; i < passCount; ++i) {
        const Pass& pass = passes[i];
        const PassSize ps = SizeOf(pass, width, height);
        if (ps.width == 0) continue;
        const std::size_t lb = static_cast<std::size_t>(lineBytes(ps.width));
        const std::uint8_t* prev = nullptr;
        for (std::uint64_t y = 0; y < ps.height; ++y) {
            const std::uint8_t filter = scan[at];
            // Lines are unfiltered in place in scan, so prev points at the already reconstructed
            // line above. It is reset to null at each pass.
            std::uint8_t* line = scan.data() + at + 1;
            if (const int e = unfilter(line, prev, filter, lb, bpp)) return e;
            prev = line;
            at += 1 + lb;
            const std::uint64_t row = pass.y0 + y * pass.dy;
            for (std::uint64_t x = 0; x < ps.width; ++x) {
                const std::uint64_t col = pass.x0 + x * pass.dx;
                // Places the pass's pixel x of line y at its spot in the full image; for a
                // non-interlaced image this is simply y * width + x.
                const std::size_t dst = static_cast<std::size_t>((row * width + col) * rawPixelBytes);
                if (b < 8) {
                    raw[dst] = static_cast<std::uint8_t>(subByteSample(line, x, b));
                } else {
                    for (std::size_t k = 0; k < bpp; ++k) raw[dst + k] = line[x * bpp + k];
                }
            }
        }
    }
    return kNone;
}

// Raw samples to 8-bit RGBA: palette entries, grey scaled up, 16-bit samples by their high
// byte, transparency keys against the whole sample.
int PngDecoder::convertPixels(std::vector<std::uint8_t>& raw, std::vector<std::uint8_t>& out) const {
    if (colorType == 6 && bitDepth == 8) {
        // Already 8-bit RGBA in order, so raw is handed over without conversion.
        out = std::move(raw);
        return kNone;
    }
    const std::size_t pixels = static_cast<std::size_t>(std::uint64_t{width} * height);
    const std::size_t rawPixelBytes = bitsPerPixel() < 8 ? 1 : (bitsPerPixel() + 7) / 8;
    out.assign(pixels * 4, 0);
    const std::size_t entries = palette.size() / 4;
    for (std::size_t i = 0; i < pixels; ++i) {
        std::uint8_t* o = out.data() + 4 * i;
        if (bitDepth < 8) {
            const std::uint32_t s = raw[i];
            if (colorType == 3) {
                // A palette index must have an entry; a missing or short PLTE makes every index
                // beyond it an error.
                if (s >= entries) return kPaletteIndexLow;
                for (int k = 0; k < 4; ++k) o[k] = palette[4 * s + k];
            } else {
                // Grey is scaled to the full 0-255 range. At depth 2, the sample 2 gives 2 x 255 /
                // 3 = 170.
                o[0] = o[1] = o[2] = static_cast<std::uint8_t>(s * 255 / ((1u << bitDepth) - 1));
                o[3] = keyDefined && s == keyRed ? 0 : 255;
            }
            continue;
        }
        const std::uint8_t* r = raw.data() + i * rawPixelBytes;
        if (bitDepth == 8) {
            switch (colorType) {
            case 0:
                o[0] = o[1] = o[2] = r[0];
                // The 16-bit key is compared with the 8-bit sample, so only keys up to 255 can
                // match.
                o[3] = keyDefined && r[0] == keyRed ? 0 : 255;
                break;
            case 2:
                o[0] = r[0], o[1] = r[1], o[2] = r[2];
                o[3] = keyDefined && r[0] == keyRed && r[1] == keyGreen && r[2] == keyBlue ? 0 : 255;
                break;
            case 3:
                if (r[0] >= entries) return kPaletteIndex8;
                for (int k = 0; k < 4; ++k) o[k] = palette[4 * r[0] + k];
                break;
            case 4:
                o[0] = o[1] = o[2] = r[0];
                o[3] = r[1];
                break;
            }
            continue;
        }
        switch (colorType) {
        case 0:
            // Sixteen-bit samples keep only their high byte for colour. Transparency keys are
            // compared against the full 16-bit value.
            o[0] = o[1] = o[2] = r[0];
            o[3] = keyDefined && be16(r) == keyRed ? 0 : 255;
            break;
        case 2:
            // Each 16-bit RGB channel takes two bytes, so the high bytes of red, green and blue
            // sit at 0, 2 and 4.
            o[0] = r[0], o[1] = r[2], o[2] = r[4];
            o[3] = keyDefined && be16(r) == keyRed && be16(r + 2) == keyGreen && be16(r + 4) == keyBlue ? 0 : 255;
            break;
        case 4:
            o[0] = o[1] = o[2] = r[0];
            o[3] = r[2];
            break;
        case 6:
            // Eight bytes per pixel; the high bytes of the four channels sit at 0, 2, 4 and 6.
            o[0] = r[0], o[1] = r[2], o[2] = r[4], o[3] = r[6];
            break;
        }
    }
    return kNone;
}

}  // namespace perivox
