#include "FormFixture.h"

#include <QPainter>

QString FormTest::WriteImage(const QImage& image, const QString& name, int quality) const
{
    const QString path = Path(name);
    EXPECT_TRUE(image.save(path, nullptr, quality)) << name.toStdString();
    return path;
}

void FormTest::LoadImage(const QString& path)
{
    dialogs->ExpectFile(path);
    form->LoadImgBtnClick();
}

QImage TestPicture(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(250, 245, 230));
    QPainter p(&img);
    p.setPen(QPen(QColor(20, 20, 120), 3));
    p.drawLine(0, 0, w - 1, h - 1);
    p.fillRect(QRect(w / 4, h / 4, w / 8 + 1, h / 8 + 1), QColor(200, 30, 30));
    return img;
}
