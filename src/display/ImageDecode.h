#pragma once
// Decoding a scanned chart into a 32-bit raster.
#include <QImage>
#include <QString>

/// Empty when the file's decoded size is within the allocation bound (or cannot be told
/// without decoding); otherwise the message for the operator, naming the size and the bound.
QString CheckDecodedSize(const QString& path);

/// The refusals that need no decoding (a folder, an image beyond the allocation bound): empty
/// when the file may be decoded, otherwise the message for the operator.
QString CheckBeforeDecoding(const QString& path);

/// Decodes a file CheckBeforeDecoding let through into `out` as RGB32: JPEG through
/// libjpeg-turbo, everything it declines and every other format through Qt's readers.
/// On failure `out` is untouched and `error` holds the decoder's message.
bool DecodeCheckedImageFile(const QString& path, QImage& out, QString& error);

/// CheckBeforeDecoding, then DecodeCheckedImageFile.
bool DecodeImageFile(const QString& path, QImage& out, QString& error);

/// Qt's readers alone (format chosen by content, then by extension): how every file that is
/// not a plain JPEG is decoded, and whose messages a damaged JPEG is refused with.
bool DecodeWithQtReader(const QString& path, QImage& out, QString& error);
