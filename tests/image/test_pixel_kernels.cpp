// The byte kernels that move pixels, in every instruction set the processor
// has, against plain loops: widths around the vector sizes, padded rows,
// bottom-up buffers.

#include "image/color_match.h"
#include "image/pixel_kernels.h"

#include <QRandomGenerator>
#include <QTest>
#include <vector>

namespace {

std::vector<uint8_t> RandomBytes(size_t n, quint32 seed) {
    QRandomGenerator random(seed);
    std::vector<uint8_t> bytes(n);
    for (uint8_t& b : bytes)
        b = uint8_t(random.bounded(256));
    return bytes;
}

} // namespace

class TestPixelKernels : public QObject {
    Q_OBJECT

    ColorMatcher::Kernel chosen = ColorMatcher::ActiveKernel();

    void Use(int kernel) {
        if (!ColorMatcher::SelectKernel(ColorMatcher::Kernel(kernel))) QSKIP("the processor lacks it");
    }

    static void AddCases() {
        QTest::addColumn<int>("kernel");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        const char* names[] = {"portable", "sse2", "avx2"};
        for (int k = 0; k < 3; ++k)
            for (int w : {1, 2, 7, 8, 13, 16, 31, 32, 33, 63, 64, 65, 100, 164, 256, 257})
                for (int h : {1, 3, 8, 9})
                    QTest::addRow("%s %dx%d", names[k], w, h) << k << w << h;
    }

private slots:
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
        const int stride = (width + 3) & ~3;
        const std::vector<uint8_t> before = RandomBytes(size_t(stride * height), quint32(width + height * 7));
        std::vector<uint8_t> bytes = before;
        ReverseRowOrder(bytes.data(), height, stride);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < stride; ++x) // whole rows move, fill bytes included
                QCOMPARE(bytes[size_t(y * stride + x)], before[size_t((height - 1 - y) * stride + x)]);
        // Walked from the last row with a negative stride: the same rows swap.
        std::vector<uint8_t> bottomUp = before;
        ReverseRowOrder(bottomUp.data() + (height - 1) * stride, height, -stride);
        QVERIFY(bottomUp == bytes);
    }

    void rotateClockwise_data() { AddCases(); }
    void rotateClockwise() {
        QFETCH(int, kernel);
        QFETCH(int, width);
        QFETCH(int, height);
        Use(kernel);
        const int ss = width + 3, ds = height + 2;
        const std::vector<uint8_t> src = RandomBytes(size_t(ss * height), quint32(width * height + 5));
        std::vector<uint8_t> dst(size_t(ds * width), 0xEE);
        RotateClockwise(src.data(), ss, width, height, dst.data(), ds);
        for (int y = 0; y < width; ++y)
            for (int x = 0; x < ds; ++x) {
                const uint8_t want = x < height ? src[size_t((height - 1 - x) * ss + y)] : uint8_t(0xEE);
                QCOMPARE(dst[size_t(y * ds + x)], want);
            }
    }
};

QTEST_GUILESS_MAIN(TestPixelKernels)
#include "test_pixel_kernels.moc"
