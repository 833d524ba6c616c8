#include "display/ImageDecode.h"

#include "display/JpegDecode.h"
#include "platform/ImageLimits.h"

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include <atomic>
#include <mutex>

QString CheckDecodedSize(const QString& path)
{
    QImageReader reader(path);
    const QSize size = reader.size();
    if (!size.isValid()) return {};
    const double mb = double(size.width()) * double(size.height()) * 4.0 / (1024.0 * 1024.0);
    if (mb <= kImageAllocationLimitMB) return {};
    return QStringLiteral("The image %1 is %2 x %3 pixels (%4 MB decoded); the largest image this program opens "
                          "is %5 MB decoded.")
        .arg(QFileInfo(path).fileName())
        .arg(size.width())
        .arg(size.height())
        .arg(qint64(mb + 0.5))
        .arg(kImageAllocationLimitMB);
}

namespace {

// Qt's JPEG reader reports a damaged file only as a warning and returns the part it could
// read (the rest grey); the warning is the decoder's error, so it is caught and turned into one.
// The handler is Qt's one for the whole program while any thread decodes; each thread's
// warnings go to its own sink.
thread_local QStringList* t_decoderWarnings = nullptr;
std::mutex g_handlerMutex;
int g_decodingThreads = 0;
std::atomic<QtMessageHandler> g_previousHandler{nullptr};

void CatchDecoderWarnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    const bool fromDecoder = context.category && QByteArray(context.category).startsWith("qt.gui.imageio");
    if (t_decoderWarnings && type == QtWarningMsg && fromDecoder) {
        t_decoderWarnings->append(message);
        return;
    }
    if (const QtMessageHandler previous = g_previousHandler.load()) previous(type, context, message);
}

class DecoderWarningScope {
public:
    explicit DecoderWarningScope(QStringList* sink)
    {
        t_decoderWarnings = sink;
        const std::lock_guard<std::mutex> lock(g_handlerMutex);
        if (g_decodingThreads++ == 0) g_previousHandler = qInstallMessageHandler(CatchDecoderWarnings);
    }
    ~DecoderWarningScope()
    {
        {
            const std::lock_guard<std::mutex> lock(g_handlerMutex);
            if (--g_decodingThreads == 0) qInstallMessageHandler(g_previousHandler.load());
        }
        t_decoderWarnings = nullptr;
    }
};

} // namespace

QString CheckBeforeDecoding(const QString& path)
{
    if (QFileInfo(path).isDir()) return QStringLiteral("%1 is a folder, not an image file.").arg(path);
    return CheckDecodedSize(path);
}

bool DecodeImageFile(const QString& path, QImage& out, QString& error)
{
    if (QString refusal = CheckBeforeDecoding(path); !refusal.isEmpty()) {
        error = refusal;
        return false;
    }
    return DecodeCheckedImageFile(path, out, error);
}

namespace {

// Qt turns a JPEG by its EXIF orientation when its reader is set to; such a file stays with Qt
// so that it looks as it always did.
bool QtWouldTurn(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    return reader.autoTransform() && reader.transformation() != QImageIOHandler::TransformationNone;
}

} // namespace

bool DecodeCheckedImageFile(const QString& path, QImage& out, QString& error)
{
    {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() > 0) {
            // Mapped, not read: the compressed file is looked at once.
            const uchar* bytes = file.map(0, file.size());
            const auto size = std::size_t(file.size());
            if (bytes && LooksLikeJpeg(bytes, size) && !QtWouldTurn(path) && DecodeJpegFast(bytes, size, out))
                return true;
        }
    }
    return DecodeWithQtReader(path, out, error);
}

bool DecodeWithQtReader(const QString& path, QImage& out, QString& error)
{
    const QFileInfo info(path);
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QImage img;
    QStringList warnings;
    bool ok = false;
    {
        DecoderWarningScope scope(&warnings);
        ok = reader.read(&img) && !img.isNull();
    }
    if (!ok) {
        error = QStringLiteral("Cannot read the image %1: %2").arg(info.fileName(), reader.errorString());
        return false;
    }
    if (!warnings.isEmpty()) {
        error = QStringLiteral("Cannot read the image %1: %2").arg(info.fileName(), warnings.join(QLatin1Char('\n')));
        return false;
    }
    if (img.format() != QImage::Format_RGB32) {
        // Transparent pixels are shown as if on white paper.
        if (img.hasAlphaChannel()) {
            QImage flat(img.size(), QImage::Format_RGB32);
            flat.fill(Qt::white);
            QPainter(&flat).drawImage(0, 0, img);
            img = std::move(flat);
        } else {
            img = img.convertToFormat(QImage::Format_RGB32);
        }
        if (img.isNull()) {
            error = QStringLiteral("Cannot read the image %1: not enough memory to convert it.").arg(info.fileName());
            return false;
        }
    }
    out = std::move(img);
    return true;
}
