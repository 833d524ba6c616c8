// JPEG charts through libjpeg-turbo: the same pixels as Qt's reader, and Qt's refusals for what
// libjpeg-turbo declines.
#include "TempDir.h"
#include "display/ImageDecode.h"
#include "display/JpegDecode.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>
#include <cstring>
#include <jpeglib.h>

namespace {

using JpegDecodeTest = TempDirTest;

// Odd sizes, so that the last MCU row and column are partial; colour edges and noise, so that
// chroma upsampling and the DCT both show in the pixels.
QImage Picture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    QRandomGenerator rng(15);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgb((x * 255 / w + int(rng.bounded(24))) & 255, (y * 255 / h) & 255, ((x ^ y) * 7) & 255);
    }
    QPainter p(&img);
    p.setPen(QPen(QColor(200, 20, 40), 3));
    p.drawLine(0, h - 1, w - 1, 0);
    p.fillRect(QRect(w / 3, h / 3, w / 5, h / 4), QColor(20, 120, 220));
    return img;
}

QByteArray QtJpeg(const QImage& image, bool optimized, bool progressive)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setOptimizedWrite(optimized);
    writer.setProgressiveScanWrite(progressive);
    EXPECT_TRUE(writer.write(image)) << writer.errorString().toStdString();
    return bytes;
}

// libjpeg's own writer, for what Qt's cannot write: restart markers and CMYK.
QByteArray LibjpegJpeg(const QImage& image, int restartRows, bool cmyk)
{
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    jpeg_mem_dest(&cinfo, &out, &outSize);
    cinfo.image_width = JDIMENSION(image.width());
    cinfo.image_height = JDIMENSION(image.height());
    cinfo.input_components = cmyk ? 4 : 3;
    cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    cinfo.restart_in_rows = restartRows;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<unsigned char> row(size_t(image.width()) * 4);
    while (cinfo.next_scanline < cinfo.image_height) {
        const auto* px = reinterpret_cast<const QRgb*>(image.constScanLine(int(cinfo.next_scanline)));
        for (int x = 0; x < image.width(); ++x) {
            const int r = qRed(px[x]), g = qGreen(px[x]), b = qBlue(px[x]);
            unsigned char* o = row.data() + size_t(x) * size_t(cinfo.input_components);
            if (cmyk) {
                const int k = 255 - std::max({r, g, b});
                o[0] = (unsigned char)(255 - r - k);
                o[1] = (unsigned char)(255 - g - k);
                o[2] = (unsigned char)(255 - b - k);
                o[3] = (unsigned char)k;
            } else {
                o[0] = (unsigned char)r;
                o[1] = (unsigned char)g;
                o[2] = (unsigned char)b;
            }
        }
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(outSize));
    std::free(out);
    return bytes;
}

// An EXIF block whose orientation says "turned 90 degrees", right after the start marker.
QByteArray WithExifOrientation(QByteArray jpeg)
{
    static const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E',  'x',  'i',  'f',  0,    0,    'I', 'I',
                                         0x2A, 0x00, 0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x12, 0x01, 0x03, 0x00,
                                         0x01, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
    return jpeg;
}

bool SamePixels(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.format() != QImage::Format_RGB32 || b.format() != QImage::Format_RGB32) return false;
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
    return true;
}

enum class Decoder { Fast, Qt };

TEST_F(JpegDecodeTest, SamePixelsAndRefusalsAsQtsReader)
{
    const QImage colour = Picture(203, 77);
    const QByteArray baseline = QtJpeg(colour, false, false);
    QByteArray damaged = baseline;
    // Garbage in the middle of the entropy-coded data.
    for (qsizetype i = damaged.size() / 2; i < damaged.size() / 2 + 40; ++i) damaged[i] = char(0xFF ^ (i & 0x5A));
    struct Case {
        const char* Name;
        QByteArray Bytes;
        Decoder Expected;
    } cases[] = {
        {"baseline", baseline, Decoder::Fast},
        {"optimized", QtJpeg(colour, true, false), Decoder::Fast},
        {"progressive", QtJpeg(colour, false, true), Decoder::Fast},
        {"greyscale", QtJpeg(colour.convertToFormat(QImage::Format_Grayscale8), false, false), Decoder::Fast},
        {"restart markers", LibjpegJpeg(colour, 1, false), Decoder::Fast},
        {"cmyk", LibjpegJpeg(colour, 0, true), Decoder::Qt},
        {"truncated", baseline.left(baseline.size() / 3), Decoder::Qt},
        {"no end marker", baseline.left(baseline.size() - 2), Decoder::Qt},
        {"damaged", damaged, Decoder::Qt},
        {"exif orientation", WithExifOrientation(baseline), Decoder::Fast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Path(QString::fromLatin1(c.Name) + QStringLiteral(".jpg"));
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.Bytes);
        }
        QImage fast;
        const bool took = DecodeJpegFast(reinterpret_cast<const unsigned char*>(c.Bytes.constData()),
                                         size_t(c.Bytes.size()), fast);
        EXPECT_EQ(took, c.Expected == Decoder::Fast);
        EXPECT_EQ(took, !fast.isNull());

        QImage qt, loaded;
        QString qtError, loadError;
        const bool qtOk = DecodeWithQtReader(path, qt, qtError);
        const bool loadOk = DecodeImageFile(path, loaded, loadError);
        // What the operator gets is what Qt's reader gives, whichever decoder ran.
        EXPECT_EQ(loadOk, qtOk);
        EXPECT_EQ(loadError, qtError);
        if (qtOk) {
            EXPECT_TRUE(SamePixels(loaded, qt));
            QImageReader reader(path);
            const bool qtTurns = reader.autoTransform() && reader.transformation() != QImageIOHandler::TransformationNone;
            if (took && !qtTurns) {
                EXPECT_TRUE(SamePixels(fast, qt));
            }
        }
    }
}

TEST_F(JpegDecodeTest, DamagedFilesAreRefusedAsBefore)
{
    const QByteArray baseline = QtJpeg(Picture(160, 120), false, false);
    for (qsizetype keep : {baseline.size() / 3, baseline.size() / 2, qsizetype(300)}) {
        SCOPED_TRACE(keep);
        const QString path = Path(QStringLiteral("cut.jpg"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(baseline.left(keep));
        f.close();
        QImage out(3, 3, QImage::Format_RGB32);
        out.fill(Qt::green);
        QString error;
        EXPECT_FALSE(DecodeImageFile(path, out, error));
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot read the image cut.jpg: "))) << error.toStdString();
        EXPECT_EQ(out.size(), QSize(3, 3)); // untouched
        EXPECT_EQ(out.pixel(1, 1), QColor(Qt::green).rgb());
    }
}

} // namespace
