// SPDX-License-Identifier: GPL-3.0-or-later
// Tests of the built-in data: the layout and contents of each embedded icon file and of the
// window icon, the icons' place in the embedded array with the text block right behind them, the
// interface text table, the table of decoded icons, and decodePng on other PNG kinds and on
// damaged files. PNG files are taken apart here with our own chunk reader, not with libpng, so
// that the decoder under test does not check itself.
#include "resources.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The first byte, 0x89, is above 0x7F and the rest mix line-end characters, so the eight bytes are
// compared exactly. The first chunk therefore starts at offset 8, a value the damage cases below
// rely on.
const Bytes kPngSignature = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};

uint32_t readBe32(const uint8_t* p) {
    // Each byte is widened to uint32_t before the shift; as a plain int, a first byte of 0x80 or
    // more shifted by 24 would reach the sign bit. Example: 00 00 AF C8 gives 0xAF * 256 + 0xC8 =
    // 44800 + 200 = 45000.
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
}

void writeBe32(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value >> 24);
    p[1] = static_cast<uint8_t>(value >> 16);
    p[2] = static_cast<uint8_t>(value >> 8);
    p[3] = static_cast<uint8_t>(value);
}

// zlib's crc32 started from 0 is the same checksum that PNG uses, so its result can be compared
// with a stored chunk CRC as it stands.
uint32_t crcOf(const uint8_t* data, size_t size) {
    return static_cast<uint32_t>(crc32(0, data, static_cast<uInt>(size)));
}

struct Chunk {
    std::string type;
    Bytes data;
    // Kept as a flag instead of failing the whole split, so that a test can report by name which
    // chunk has the wrong checksum.
    bool crcMatches = false;
};

// Splits a PNG file into its chunks; nullopt when the signature is wrong, a chunk runs past the
// end, or bytes follow the last chunk.
std::optional<std::vector<Chunk>> readChunks(std::span<const uint8_t> png) {
    if (png.size() < kPngSignature.size() ||
        !std::equal(kPngSignature.begin(), kPngSignature.end(), png.begin()))
        return std::nullopt;
    std::vector<Chunk> chunks;
    size_t position = kPngSignature.size();
    while (position < png.size()) {
        // Twelve bytes are the smallest possible chunk: length, type and CRC at four bytes each,
        // with no data. This check must come first, because the subtraction of 12 below would wrap
        // around on a shorter remainder.
        if (png.size() - position < 12) return std::nullopt;
        const uint32_t length = readBe32(&png[position]);
        // The length is compared with what is left instead of being added to the position, so a
        // huge value such as 0xFFFFFFFF is refused without any sum that could overflow.
        if (png.size() - position - 12 < length) return std::nullopt;
        Chunk chunk;
        chunk.type.assign(reinterpret_cast<const char*>(&png[position + 4]), 4);
        chunk.data.assign(&png[position + 8], &png[position + 8] + length);
        // The CRC covers the type and the data but not the length field, hence the start at +4 and
        // the size of length + 4. The stored value sits right behind the data.
        chunk.crcMatches = crcOf(&png[position + 4], length + 4) == readBe32(&png[position + 8 + length]);
        chunks.push_back(std::move(chunk));
        position += 12 + length;
    }
    // A file of nothing but the signature gives an empty list, not nullopt, so callers must check
    // for that before they take the first chunk.
    return chunks;
}

// Offset of the first chunk of the type (its length field), or 0 when there is none.
size_t chunkOffset(const Bytes& png, const char* type) {
    // The search starts behind the signature, so a chunk that is found has an offset of at least 8
    // and cannot be confused with the 0 that means none.
    size_t position = kPngSignature.size();
    while (position + 12 <= png.size()) {
        if (std::memcmp(&png[position + 4], type, 4) == 0) return position;
        position += 12 + readBe32(&png[position]);
    }
    return 0;
}

// Recomputes the CRC of the chunk at the offset after its data was changed on purpose.
void fixCrc(Bytes& png, size_t offset) {
    // The length field has to be intact, because it tells where the data ends and the CRC is
    // written. Changes to the type or the data are covered; the length itself is not part of the
    // checksum.
    const uint32_t length = readBe32(&png[offset]);
    writeBe32(&png[offset + 8 + length], crcOf(&png[offset + 4], length + 4));
}

// Builds one complete chunk in file order: length, type, data, CRC. Empty data is fine and gives
// 12 bytes; six bytes of palette data give 18.
Bytes makeChunk(const char* type, const Bytes& data) {
    Bytes chunk(8);
    writeBe32(chunk.data(), static_cast<uint32_t>(data.size()));
    std::memcpy(&chunk[4], type, 4);
    chunk.insert(chunk.end(), data.begin(), data.end());
    chunk.resize(chunk.size() + 4);
    // The checksum is taken last, once type and data are in place. It starts at the type, at index
    // 4, and the added 4 counts the type's own bytes.
    writeBe32(&chunk[chunk.size() - 4], crcOf(&chunk[4], data.size() + 4));
    return chunk;
}

// A minimal PNG: IHDR, optional extra chunks, one IDAT of the given filtered scanlines, IEND.
Bytes makePng(uint32_t width, uint32_t height, uint8_t bitDepth, uint8_t colourType, const Bytes& scanlines,
              const std::vector<Bytes>& extraChunks = {}) {
    // The vector starts zeroed, so bytes 10 to 12 (compression, filter method, interlace) stay 0
    // without being set: deflate, the standard filters and no interlacing.
    Bytes header(13);
    writeBe32(&header[0], width);
    writeBe32(&header[4], height);
    header[8] = bitDepth;
    header[9] = colourType;
    Bytes compressed(compressBound(static_cast<uLong>(scanlines.size())));
    // Goes in as the room available and comes back as the number of bytes written; the resize
    // below cuts off the unused rest, which would otherwise end up inside the IDAT chunk.
    uLongf compressedSize = static_cast<uLongf>(compressed.size());
    // EXPECT and not ASSERT, because a failing ASSERT returns without a value and so cannot be
    // used in a function that returns Bytes.
    EXPECT_EQ(
        compress(compressed.data(), &compressedSize, scanlines.data(), static_cast<uLong>(scanlines.size())),
        Z_OK);
    compressed.resize(compressedSize);

    Bytes png = kPngSignature;
    auto append = [&png](const Bytes& chunk) { png.insert(png.end(), chunk.begin(), chunk.end()); };
    append(makeChunk("IHDR", header));
    // The extra chunks go between IHDR and IDAT in the order given, since a palette must come
    // before the image data and its transparency chunk after the palette.
    for (const Bytes& chunk : extraChunks) append(chunk);
    append(makeChunk("IDAT", compressed));
    append(makeChunk("IEND", {}));
    return png;
}

// The embedded data is read-only; the damage tests need a copy that they can change and shorten.
Bytes toBytes(std::span<const uint8_t> span) { return Bytes(span.begin(), span.end()); }

// The order matters as well as the values: the layout test walks this list and expects each icon
// to begin where the one before it ends. The numbers jump from 6 to 15, so a number is not a
// position in the list.
const std::vector<int> kImageNumbers = {0, 1, 2, 3, 4, 5, 6, 15, 16, 17};

struct IconCase {
    int imageNumber;
    uint8_t colourType;
};

// GoogleTest finds this overload through the namespace of the argument's type, so it has to stay
// beside IconCase. Without it, a failing case would be printed as raw bytes.
void PrintTo(const IconCase& c, std::ostream* os) { *os << "image " << c.imageNumber; }

class EmbeddedIcon : public testing::TestWithParam<IconCase> {};

TEST_P(EmbeddedIcon, FileHoldsExactlyTheFixedChunks) {
    const auto chunks = readChunks(iconPng(GetParam().imageNumber));
    ASSERT_TRUE(chunks.has_value());
    std::vector<std::string> types;
    for (const Chunk& chunk : *chunks) {
        types.push_back(chunk.type);
        EXPECT_TRUE(chunk.crcMatches) << chunk.type;
    }
    // An ASSERT, because the code below picks chunks by the fixed indexes 0 to 4 and would read
    // past the vector if one were absent.
    ASSERT_EQ(types, (std::vector<std::string>{"IHDR", "gAMA", "tEXt", "IDAT", "IEND"}));

    const Bytes& header = (*chunks)[0].data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(readBe32(&header[0]), 16u);  // width
    EXPECT_EQ(readBe32(&header[4]), 16u);  // height
    EXPECT_EQ(header[8], 8);               // bits per sample
    EXPECT_EQ(header[9], GetParam().colourType);
    EXPECT_EQ(header[10], 0);  // compression
    EXPECT_EQ(header[11], 0);  // filter method
    EXPECT_EQ(header[12], 0);  // no interlace

    const Bytes& gamma = (*chunks)[1].data;
    ASSERT_EQ(gamma.size(), 4u);
    // gAMA stores the gamma value times 100000, so 45000 stands for 0.45.
    EXPECT_EQ(readBe32(gamma.data()), 45000u);

    const std::string text((*chunks)[2].data.begin(), (*chunks)[2].data.end());
    // A tEXt chunk is a keyword, one zero byte and then the text, which has no terminator of its
    // own. The string is built from iterators so that the zero is kept and can be found.
    const size_t separator = text.find('\0');
    ASSERT_NE(separator, std::string::npos);
    EXPECT_EQ(text.substr(0, separator), "Software");
    EXPECT_GT(text.size(), separator + 1) << "the drawing software is not named";
    EXPECT_TRUE((*chunks)[4].data.empty());
}

TEST_P(EmbeddedIcon, DecodesTo16x16WithTransparentWhiteSurround) {
    const auto bitmap = decodePng(iconPng(GetParam().imageNumber));
    ASSERT_TRUE(bitmap.has_value());
    ASSERT_EQ(bitmap->width, 16);
    ASSERT_EQ(bitmap->height, 16);
    ASSERT_EQ(bitmap->rgba.size(), 16u * 16u * 4u);
    int transparent = 0;
    int opaque = 0;
    for (size_t i = 0; i < bitmap->rgba.size(); i += 4) {
        const uint8_t* pixel = &bitmap->rgba[i];
        if (pixel[3] == 0) {
            ++transparent;
            // Colour is checked even where alpha is 0 and nothing shows, so a decoder that
            // blackens or premultiplies transparent pixels fails here.
            EXPECT_EQ(pixel[0], 0xFF) << "pixel " << i / 4;
            EXPECT_EQ(pixel[1], 0xFF) << "pixel " << i / 4;
            EXPECT_EQ(pixel[2], 0xFF) << "pixel " << i / 4;
        }
        // Pixels with an alpha between 0 and 0xFF are allowed and count in neither total, so the
        // two need not add up to 256.
        if (pixel[3] == 0xFF) ++opaque;
        // Colour type 4 is grey with alpha. Its single grey sample has to be copied to red, green
        // and blue, so the three must agree in each pixel.
        if (GetParam().colourType == 4) {
            EXPECT_EQ(pixel[0], pixel[1]) << "grey image expanded to colour, pixel " << i / 4;
            EXPECT_EQ(pixel[1], pixel[2]) << "grey image expanded to colour, pixel " << i / 4;
        }
    }
    EXPECT_GT(transparent, 0) << "no transparent surround";
    EXPECT_GT(opaque, 0) << "no picture";
}

// The cases must cover the same numbers as kImageNumbers; they are listed again here because each
// also carries its expected colour type, 4 for images 5 and 16 and 6 for the others.
INSTANTIATE_TEST_SUITE_P(AllTen, EmbeddedIcon,
                         testing::Values(IconCase{0, 6}, IconCase{1, 6}, IconCase{2, 6}, IconCase{3, 6},
                                         IconCase{4, 6}, IconCase{5, 4}, IconCase{6, 6}, IconCase{15, 6},
                                         IconCase{16, 4}, IconCase{17, 6}),
                         [](const testing::TestParamInfo<IconCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // differ within the suite; the image number makes them unique, as in
                             // Image15.
                             return "Image" + std::to_string(info.param.imageNumber);
                         });

TEST(WindowIcon, IsAnOpaque32x32RgbPictureOnWhite) {
    const auto chunks = readChunks(windowIconPng());
    ASSERT_TRUE(chunks.has_value());
    ASSERT_FALSE(chunks->empty());
    for (const Chunk& chunk : *chunks) {
        EXPECT_TRUE(chunk.crcMatches) << chunk.type;
        // An RGB file has no alpha channel, but a tRNS chunk can still name one colour as
        // transparent, so the colour type alone would not prove the picture opaque.
        EXPECT_NE(chunk.type, "tRNS") << "a transparency chunk makes pixels transparent";
    }
    const Bytes& header = chunks->front().data;
    ASSERT_EQ(header.size(), 13u);
    EXPECT_EQ(header[8], 8);
    EXPECT_EQ(header[9], 2) << "24 bits per pixel, red, green, blue";

    const auto bitmap = decodePng(windowIconPng());
    ASSERT_TRUE(bitmap.has_value());
    ASSERT_EQ(bitmap->width, 32);
    ASSERT_EQ(bitmap->height, 32);
    int white = 0, grey = 0, orange = 0;
    for (size_t i = 0; i < bitmap->rgba.size(); i += 4) {
        const uint8_t r = bitmap->rgba[i], g = bitmap->rgba[i + 1], b = bitmap->rgba[i + 2];
        EXPECT_EQ(bitmap->rgba[i + 3], 0xFF) << "pixel " << i / 4;
        // Each comparison adds 0 or 1. White and grey cannot count the same pixel, since grey
        // needs a value below 0xA0; black does count as grey. Example: E0 80 20 counts as orange
        // only.
        white += r == 0xFF && g == 0xFF && b == 0xFF;
        grey += r == g && g == b && r < 0xA0;
        orange += r > 0xD0 && g > 0x60 && g < 0xB0 && b < 0x60;
    }
    EXPECT_GT(white, 32 * 32 / 2) << "the ground is white";
    EXPECT_GT(grey, 0) << "no grey mast";
    EXPECT_GT(orange, 0) << "no orange waves";
}

TEST(EmbeddedLayout, IconsLieBackToBackWithTheTextBlockRightBehind) {
    // Taken from the first icon itself, so its own comparison holds trivially; the check begins to
    // bite with the second icon.
    const uint8_t* expectedStart = iconPng(kImageNumbers.front()).data();
    for (const int number : kImageNumbers) {
        const auto png = iconPng(number);
        ASSERT_FALSE(png.empty()) << number;
        EXPECT_EQ(png.data(), expectedStart) << "icon " << number << " does not follow its predecessor";
        expectedStart = png.data() + png.size();
    }
    // After the loop this is the end of the last icon, image 17, so even one padding byte between
    // the icons and the texts would fail.
    EXPECT_EQ(interfaceTextBlock().data(), expectedStart);
    EXPECT_FALSE(interfaceTextBlock().empty());
}

TEST(EmbeddedLayout, UnusedImageNumbersHaveNoIcon) {
    // Loaded first so that a null bitmap below is due to the number and not to an empty table.
    ASSERT_TRUE(loadIcons());
    // These take in both sides of the valid range (-1 and 18), both ends of the gap (7 and 14) and
    // a far value.
    for (const int number : {-1, 7, 8, 10, 14, 18, 255}) {
        EXPECT_TRUE(iconPng(number).empty()) << number;
        EXPECT_EQ(iconBitmap(number), nullptr) << number;
    }
    // The icon table is shared by the whole process, so it is emptied again to leave nothing
    // behind for the next test.
    freeIcons();
}

TEST(IconTable, HoldsTheDecodedIconsFromLoadToFree) {
    // Makes the test independent of what ran before it, and also calls for freeing to be harmless
    // when nothing is loaded.
    freeIcons();
    for (const int number : kImageNumbers)
        EXPECT_EQ(iconBitmap(number), nullptr) << "before loading, icon " << number;

    ASSERT_TRUE(loadIcons());
    for (const int number : kImageNumbers) {
        const IconBitmap* loaded = iconBitmap(number);
        ASSERT_NE(loaded, nullptr) << number;
        const auto decoded = decodePng(iconPng(number));
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(loaded->width, 16);
        // Compares with a fresh decode of the same number's file, so a table shifted by one entry
        // is noticed even though the icons all have the same size.
        EXPECT_EQ(loaded->rgba, decoded->rgba) << "icon " << number << " kept under another number";
    }
    // Called without freeing in between: loading over a full table has to succeed and leave the
    // icons available.
    ASSERT_TRUE(loadIcons()) << "loading again replaces the table";
    EXPECT_NE(iconBitmap(17), nullptr);

    freeIcons();
    for (const int number : kImageNumbers)
        EXPECT_EQ(iconBitmap(number), nullptr) << "after freeing, icon " << number;
}

TEST(InterfaceTexts, BlockHoldsTheFortyEightTextsInEntryOrder) {
    const std::vector<std::string> expected = {"Datei",
                                               "Beenden",
                                               "Verbindung",
                                               "COM",
                                               "COM1",
                                               "COM2",
                                               "COM3",
                                               "COM4",
                                               "COM5",
                                               "COM6",
                                               "COM7",
                                               "COM8",
                                               "USB",
                                               "Bluetooth",
                                               "Liste Bricks",
                                               "Hilfe",
                                               "Informationen",
                                               "Webseite",
                                               "Version 1.0",
                                               "Keine Verbindung",
                                               "Keine Brick Version",
                                               "Keine Brick Batterie",
                                               "Dateien",
                                               "Module",
                                               "Motoren",
                                               "Sensoren",
                                               "Module",
                                               "Size",
                                               "ID",
                                               "Sensor 1",
                                               "Sensor 2",
                                               "Sensor 3",
                                               "Sensor 4",
                                               "Motor A",
                                               "Motor B",
                                               "Motor C",
                                               "Aktualisieren",
                                               "T\xF6ne",
                                               "Ton 1",
                                               "Ton 2",
                                               "Ton 3",
                                               "Ton 4",
                                               "Ton 5",
                                               "Ton 6",
                                               "Ton 7",
                                               "Ton 8",
                                               "Ton 9",
                                               "Ton 10"};
    const std::vector<std::string> texts = loadInterfaceTexts();
    // Stops here on a wrong count, because entry 37 is read by index below.
    ASSERT_EQ(texts.size(), 48u);
    EXPECT_EQ(texts, expected);
    // Spells out the bytes: the umlaut is the single byte 0xF6, not the two bytes of UTF-8, so the
    // text is four bytes long. In the list above, the hex escape ends at the n only because n is
    // not a hex digit.
    EXPECT_EQ(texts[37], (std::string{'T', static_cast<char>(0xF6), 'n', 'e'}));

    // 48 zero-terminated texts and nothing else.
    const auto block = interfaceTextBlock();
    size_t textBytes = 0;
    // One more for each text's terminating zero: "Datei" takes 5 + 1 = 6 bytes. With the total
    // equal to the block size, there is no room for stray bytes between or behind the texts.
    for (const std::string& text : expected) textBytes += text.size() + 1;
    EXPECT_EQ(block.size(), textBytes);
    EXPECT_EQ(block.back(), 0x00);
}

// decodePng on kinds of PNG that the icons do not use: each comes out as 8-bit RGBA.
struct ConversionCase {
    const char* name;
    uint32_t width;
    uint8_t bitDepth;
    uint8_t colourType;
    // The filter byte is 0 in these cases, meaning that the samples that follow are stored as they
    // are. Samples narrower than a byte are packed from the high bit down.
    Bytes scanline;  // one row, filter byte first
    // Complete chunks as makeChunk builds them, with length and CRC, not bare data.
    std::vector<Bytes> extraChunks;
    Bytes expectedRgba;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

class DecodeConversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(DecodeConversion, GivesRgba8) {
    const ConversionCase& c = GetParam();
    // The height is fixed at 1, so the single scanline is the whole image and expectedRgba holds
    // width * 4 bytes.
    const auto bitmap = decodePng(makePng(c.width, 1, c.bitDepth, c.colourType, c.scanline, c.extraChunks));
    ASSERT_TRUE(bitmap.has_value());
    EXPECT_EQ(bitmap->width, static_cast<int>(c.width));
    EXPECT_EQ(bitmap->height, 1);
    EXPECT_EQ(bitmap->rgba, c.expectedRgba);
}

// Grey1 packs two pixels in 0x80: bits 1 and 0, so white then black. Rgb16 keeps the high byte of
// each sample, 0x1234 becoming 0x12. The palette row 0x10 holds indexes 1 and 0; tRNS has one
// entry, so index 0 gets alpha 0 while index 1, not listed there, stays opaque.
INSTANTIATE_TEST_SUITE_P(
    PngKinds, DecodeConversion,
    testing::Values(
        ConversionCase{
            "Grey8", 2, 8, 0, {0x00, 0x00, 0x80}, {}, {0x00, 0x00, 0x00, 0xFF, 0x80, 0x80, 0x80, 0xFF}},
        ConversionCase{"GreyAlpha8", 1, 8, 4, {0x00, 0x40, 0x10}, {}, {0x40, 0x40, 0x40, 0x10}},
        ConversionCase{"Grey1", 2, 1, 0, {0x00, 0x80}, {}, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x00, 0xFF}},
        ConversionCase{
            "Rgb16", 1, 16, 2, {0x00, 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {}, {0x12, 0x56, 0x9A, 0xFF}},
        ConversionCase{"Palette4WithTransparency",
                       2,
                       4,
                       3,
                       {0x00, 0x10},
                       {makeChunk("PLTE", {0x11, 0x22, 0x33, 0x44, 0x55, 0x66}), makeChunk("tRNS", {0x00})},
                       {0x44, 0x55, 0x66, 0xFF, 0x11, 0x22, 0x33, 0x00}},
        ConversionCase{"Rgba8", 1, 8, 6, {0x00, 0x01, 0x02, 0x03, 0x04}, {}, {0x01, 0x02, 0x03, 0x04}}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return info.param.name; });

// Damaged copies of icon 0: each must give no bitmap, quietly.
struct DamageCase {
    const char* name;
    // Changes the copy in place and may also shorten it; it runs after the undamaged copy has been
    // decoded.
    std::function<void(Bytes&)> damage;
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedPng : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedPng, GivesNoBitmap) {
    Bytes png = toBytes(iconPng(0));
    // Without this check, a decoder that refused everything would pass all the damage cases.
    ASSERT_TRUE(decodePng(png).has_value()) << "the undamaged file must decode";
    GetParam().damage(png);
    EXPECT_FALSE(decodePng(png).has_value());
}

// The XOR with 1 changes the byte whatever its value, so the damage cannot be without effect; at()
// throws if the offset lies outside the file.
void flipByte(Bytes& png, size_t offset) { png.at(offset) ^= 0x01; }

// Offset of the first CRC byte of the chunk, which follows its data.
size_t crcOffset(const Bytes& png, const char* type) {
    // The chunk must be present, since an offset of 0 would make the signature be read as a
    // length.
    const size_t offset = chunkOffset(png, type);
    return offset + 8 + readBe32(&png[offset]);
}

// A wrong CRC in gAMA or tEXt must also be refused, although libpng by default merely warns about
// such optional chunks. The bad IEND checksum comes after complete image data, so it is noticed
// only if decoding goes on to the end of the file.
INSTANTIATE_TEST_SUITE_P(
    Damage, DamagedPng,
    testing::Values(DamageCase{"Empty", [](Bytes& png) { png.clear(); }},
                    DamageCase{"BadSignature", [](Bytes& png) { flipByte(png, 1); }},
                    DamageCase{"BadHeaderCrc", [](Bytes& png) { flipByte(png, crcOffset(png, "IHDR")); }},
                    DamageCase{"BadGammaCrc", [](Bytes& png) { flipByte(png, crcOffset(png, "gAMA")); }},
                    DamageCase{"BadTextCrc", [](Bytes& png) { flipByte(png, crcOffset(png, "tEXt")); }},
                    DamageCase{"BadImageDataCrc", [](Bytes& png) { flipByte(png, crcOffset(png, "IDAT")); }},
                    DamageCase{"BadEndCrc", [](Bytes& png) { flipByte(png, crcOffset(png, "IEND")); }},
                    DamageCase{"CompressedDataDamagedCrcFixed",
                               [](Bytes& png) {
                                   const size_t idat = chunkOffset(png, "IDAT");
                                   // Hits the middle of the compressed data, 8 bytes of length and
                                   // type being skipped. With the CRC put right afterwards, the
                                   // fault can show only in the zlib stream or what it unpacks to.
                                   flipByte(png, idat + 8 + readBe32(&png[idat]) / 2);
                                   fixCrc(png, idat);
                               }},
                    DamageCase{"WidthZero",
                               [](Bytes& png) {
                                   // IHDR is the first chunk, at offset 8, and its data starts at
                                   // 16: width at 16, height at 20, bit depth at 24. Correcting
                                   // the CRC leaves the value itself as the reason for refusal.
                                   writeBe32(&png[16], 0);
                                   fixCrc(png, 8);
                               }},
                    DamageCase{"WidthBeyondLimit",
                               [](Bytes& png) {
                                   // The number is legal in the PNG format, unlike the zero above,
                                   // but far beyond the 16 pixels per row that the image data
                                   // holds.
                                   writeBe32(&png[16], 100000);
                                   fixCrc(png, 8);
                               }},
                    DamageCase{"InvalidBitDepth",
                               [](Bytes& png) {
                                   // PNG knows bit depths of 1, 2, 4, 8 and 16 only, so 3 is
                                   // invalid for every colour type.
                                   png[24] = 3;
                                   fixCrc(png, 8);
                               }},
                    DamageCase{"ImageDataChunkRenamed",
                               [](Bytes& png) {
                                   std::memcpy(&png[chunkOffset(png, "IDAT") + 4], "IDAX", 4);
                                   // The type is part of the checksum, so it needs correcting
                                   // after the renaming, and the chunk must now be looked up under
                                   // its new name. The file then has no image data, and the
                                   // capital first letter marks the unknown chunk as one a decoder
                                   // may not skip.
                                   fixCrc(png, chunkOffset(png, "IDAX"));
                               }}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(DamagedPng, EveryTruncationGivesNoBitmap) {
    // One icon of each colour type in use: 0 has colour with alpha, 5 has grey with alpha.
    for (const int number : {0, 5}) {
        const Bytes png = toBytes(iconPng(number));
        // Runs from the empty file to one byte short of the whole, so the longest prefix lacks
        // just the last byte of the IEND checksum and still must not decode.
        for (size_t length = 0; length < png.size(); ++length) {
            // A copy of exactly the prefix, so that reading past it is caught by ASan as well.
            const Bytes prefix(png.begin(), png.begin() + static_cast<std::ptrdiff_t>(length));
            EXPECT_FALSE(decodePng(prefix).has_value()) << "icon " << number << " cut to " << length;
        }
    }
}

}  // namespace
