#pragma once
// Decoding a scanned chart into a 32-bit raster.
#include <QImage>
#include <QString>

/// Empty when the file's decoded size is within the allocation bound (or cannot be told
/// without decoding); otherwise the message for the operator, naming the size and the bound.
QString CheckDecodedSize(const QString& path);

/// Decodes `path` (format chosen by content, then by extension) into `out` as RGB32.
/// On failure `out` is untouched and `error` holds the decoder's message.
bool DecodeImageFile(const QString& path, QImage& out, QString& error);
