// SPDX-License-Identifier: GPL-3.0-or-later

// The byte kernels that move pixels, in every instruction set the processor
// has, against plain loops: widths around the vector sizes, padded rows,
// bottom-up buffers.

#include "image/color_match.h"
#include "image/pixel_kernels.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

namespace {

// The seed fixes the whole sequence, so a row that fails sees the same bytes again on the next
// run.
std::vector<uint8_t> RandomBytes(size_t n, quint32 seed) {
    QRandomGenerator random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = uint8_t(random.bounded(256));
    return bytes;
}

} // namespace

// Each test takes its rows from AddCases, selects the row's kernel through Use, runs one pixel
// function on seeded bytes and compares the result with an index formula written out byte by byte.
// The kernel selection is shared state: `chosen` records it when the object is constructed, before
// a test changes it, and cleanup puts it back.
class TestPixelKernels : public QObject {
    Q_OBJECT

    ColorMatcher::Kernel chosen = ColorMatcher::ActiveKernel();

    // The number comes from a data row and is cast to the enum. A kernel that SelectKernel refuses
    // marks the row as skipped instead of failed.
    void Use(int kernel) {
        if (!ColorMatcher::SelectKernel(ColorMatcher::Kernel(kernel))) QSKIP("the processor lacks it");
    }

    // Three kernels, 16 widths and 4 heights give 192 rows per test. The columns are int, and
    // QFETCH must ask for the same type.
    static void AddCases() {
        QTest::addColumn<int>("kernel");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        // The position in this list is also the number Use casts to ColorMatcher::Kernel, so the
        // order must follow the enum or the labels name the wrong kernel.
        const char* names[] = {"portable", "sse2", "avx2"};
        for (int k = 0; k < 3; ++k)
            for (int w : {1, 2, 7, 8, 13, 16, 31, 32, 33, 63, 64, 65, 100, 164, 256, 257})
                for (int h : {1, 3, 8, 9})
                    QTest::addRow("%s %dx%d", names[k], w, h) << k << w << h;
    }

private slots:
    // Qt Test runs this after each data row, so one row's kernel does not carry over into the
    // next.
    void cleanup() { QVERIFY(ColorMatcher::SelectKernel(chosen)); }

    void reverseWithinRows_data() { AddCases(); }
    void reverseWithinRows() {
        QFETCH(int, kernel);
        QFETCH(int, width);
        QFETCH(int, height);
        Use(kernel);
        const int stride = width + 5; // fill bytes that must stay
        const std::vector<uint8_t> before =
            RandomBytes(size_t(stride * height), quint32(width * 31 + height));
        std::vector<uint8_t> bytes = before;
        ReverseWithinRows(bytes.data(), width, height, stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < stride; ++x) {
                // With width 7, x = 0 reads from 6 and x = 6 from 0, while x = 7 to 11 are fill
                // and are compared with themselves.
                const int from = x < width ? width - 1 - x : x;
                QCOMPARE(bytes[size_t(y * stride + x)], before[size_t(y * stride + from)]);
            }
    }

    void reverseRowOrder_data() { AddCases(); }
    void reverseRowOrder() {
        QFETCH(int, kernel);
        QFETCH(int, width);
        QFETCH(int, height);
        Use(kernel);
        // Rounded up to a multiple of 4: 13 becomes 16 and 257 becomes 260, while 16 stays 16 and
        // has no fill bytes.
        const int stride = (width + 3) & ~3;
        const std::vector<uint8_t> before = RandomBytes(size_t(stride * height), quint32(width + height * 7));
        std::vector<uint8_t> bytes = before;
        ReverseRowOrder(bytes.data(), height, stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < stride; ++x) // whole rows move, fill bytes included
                QCOMPARE(bytes[size_t(y * stride + x)], before[size_t((height - 1 - y) * stride + x)]);
        // Walked from the last row with a negative stride: the same rows swap.
        std::vector<uint8_t> bottomUp = before;
        // The pointer starts at the last row in memory. With height 3 the walk visits rows 2, 1, 0
        // and swaps 2 with 0, so the buffer must end up equal to the top-down result.
        ReverseRowOrder(bottomUp.data() + (height - 1) * stride, height, -stride);
        QVERIFY(bottomUp == bytes);
    }

    void rotateClockwise_data() { AddCases(); }
    void rotateClockwise() {
        QFETCH(int, kernel);
        QFETCH(int, width);
        QFETCH(int, height);
        Use(kernel);
        // A quarter turn swaps the sides: the destination has `width` rows of `height` pixels,
        // plus 2 fill bytes each.
        const int ss = width + 3, ds = height + 2;
        const std::vector<uint8_t> src = RandomBytes(size_t(ss * height), quint32(width * height + 5));
        std::vector<uint8_t> dst(size_t(ds * width), 0xEE);
        RotateClockwise(src.data(), ss, width, height, dst.data(), ds);
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < ds; ++x) {
                // Destination row y is source column y read from the bottom up. With height 3, row
                // 0 takes column 0 of source rows 2, 1, 0, and x = 3 and 4 must still hold 0xEE.
                const uint8_t want = x < height ? src[size_t((height - 1 - x) * ss + y)] : uint8_t(0xEE);
                QCOMPARE(dst[size_t(y * ds + x)], want);
            }
    }

    // Out of place, between buffers at every alignment: dst row y gets src
    // row height - 1 - y, or src row y reversed; fill bytes and the bytes
    // around the rows stay.
    void copyRowsFlippedAndMirrored_data() { AddCases(); }
    void copyRowsFlippedAndMirrored() {
        QFETCH(int, kernel);
        QFETCH(int, width);
        QFETCH(int, height);
        Use(kernel);
        const int ss = width + 3, ds = width + 9;
        // The shifts are 0, 7, 14, 21 and 28. They put the output at offsets 16 to 44 and the
        // input at 0, 21, 10, 31 and 20, so the two are misaligned differently. The spare 80 and
        // 40 bytes must cover the largest of these offsets.
        for (int shift = 0; shift < 32; shift += 7) {
            const std::vector<uint8_t> src =
                RandomBytes(size_t(ss * height + 40), quint32(width * 7 + shift));
            for (bool mirror : {false, true}) {
                std::vector<uint8_t> dst(size_t(ds * height + 80), 0xEE);
                uint8_t* out = dst.data() + 16 + shift;
                const uint8_t* in = src.data() + (shift * 3) % 32;
                if (mirror)
                    CopyRowsMirrored(in, ss, out, ds, width, height);
                else
                    CopyRowsFlipped(in, ss, out, ds, width, height);
                for (size_t i = 0; i < dst.size(); ++i) {
                    const qsizetype at = qsizetype(i) - (out - dst.data());
                    // Bytes before `out` need the explicit -1. Division rounds toward zero, so at
                    // = -1 would otherwise count as row 0. Bytes behind the last row get y >=
                    // height and must also keep 0xEE.
                    const int y = at >= 0 ? int(at / ds) : -1, x = at >= 0 ? int(at % ds) : -1;
                    uint8_t want = 0xEE;
                    if (y >= 0 && y < height && x < width)
                        want = mirror ? in[y * ss + (width - 1 - x)] : in[(height - 1 - y) * ss + x];
                    if (dst[i] != want)
                        QFAIL(qPrintable(QString("%1 shift %2: byte (%3,%4)")
                                             .arg(mirror ? "mirror" : "flip")
                                             .arg(shift)
                                             .arg(x)
                                             .arg(y)));
                }
            }
        }
    }

    void reverseRowInto_data() { AddCases(); }
    void reverseRowInto() {
        QFETCH(int, kernel);
        QFETCH(int, width);
        Use(kernel);
        const std::vector<uint8_t> src = RandomBytes(size_t(width), quint32(width));
        // One guard byte on each side of the row shows a write that goes too far either way.
        std::vector<uint8_t> dst(size_t(width) + 2, 0xEE);
        ReverseRowInto(src.data(), dst.data() + 1, width);
        QCOMPARE(dst.front(), uint8_t(0xEE));
        QCOMPARE(dst.back(), uint8_t(0xEE));
        for (int x = 0; x < width; ++x)
            QCOMPARE(dst[size_t(x) + 1], src[size_t(width - 1 - x)]);
    }

    // With its report of finished rows: each destination row once, in
    // order, holding its final bytes when reported.
    void rotateClockwiseReportsFinishedRows_data() { AddCases(); }
    void rotateClockwiseReportsFinishedRows() {
        QFETCH(int, kernel);
        QFETCH(int, width);
        QFETCH(int, height);
        Use(kernel);
        const int ss = width + 1, ds = height + 3;
        const std::vector<uint8_t> src = RandomBytes(size_t(ss * height), quint32(width * height + 9));
        std::vector<uint8_t> dst(size_t(ds * width), 0xEE);
        // The first row not yet reported. Each report must start exactly here, which rules out
        // gaps, repeats and a changed order.
        int next = 0;
        // Valid only for x < height; a larger x would give a negative source row, so the final
        // check tests for fill bytes first.
        auto want = [&](int x, int y) { return src[size_t((height - 1 - x) * ss + y)]; };
        RotateClockwise(src.data(), ss, width, height, dst.data(), ds, [&](int first, int count) {
            QCOMPARE(first, next);
            QVERIFY(count > 0);
            for (int y = first; y < first + count; ++y)
                for (int x = 0; x < height; ++x)
                    QCOMPARE(dst[size_t(y * ds + x)], want(x, y));
            // Something done with the rows now is not undone later.
            for (int y = first; y < first + count; ++y)
                dst[size_t(y * ds)] ^= 0x55;
            next = first + count;
        });
        // The destination has `width` rows, so ending here proves that the last row was reported
        // too.
        QCOMPARE(next, width);
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < ds; ++x) {
                // Column 0 must still carry the 0x55 flip made in the callback. A kernel that
                // wrote a row again after reporting it would bring back the plain byte.
                const uint8_t expected = x >= height ? uint8_t(0xEE)
                                         : x == 0    ? uint8_t(want(0, y) ^ 0x55)
                                                     : want(x, y);
                QCOMPARE(dst[size_t(y * ds + x)], expected);
            }
    }

    // The first differing byte, at every place and with none.
    void firstDifference_data() { AddCases(); }
    void firstDifference() {
        QFETCH(int, kernel);
        QFETCH(int, width);
        QFETCH(int, height);
        Use(kernel);
        const qsizetype n = qsizetype(width) * height;
        const std::vector<uint8_t> a = RandomBytes(size_t(n) + 1, quint32(n));
        std::vector<uint8_t> b = a;
        // Equal ranges answer with their length n, which is no valid position.
        QCOMPARE(FirstDifference(a.data() + 1, b.data() + 1, n), n); // unaligned too
        // With n = 100 these are 0, 33, 50 and 99; with n = 1 all four are 0.
        for (qsizetype at : {qsizetype(0), n / 3, n / 2, n - 1}) {
            b = a;
            // The extra 1 matches the compared range, which starts one byte into the buffer.
            // Flipping a bit makes the byte differ whatever its random value.
            b[size_t(at) + 1] ^= 0x80;
            // The second difference lies only 5 bytes on, often within the same vector, so the
            // kernel has to pick the lowest one. The condition keeps the index within the n + 1
            // bytes.
            if (at + 5 < n) b[size_t(at) + 6] ^= 1; // a later one does not count
            QCOMPARE(FirstDifference(a.data() + 1, b.data() + 1, n), at);
        }
    }
};

QTEST_GUILESS_MAIN(TestPixelKernels)
#include "test_pixel_kernels.moc"
