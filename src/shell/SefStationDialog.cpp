#include "shell/SefStationDialog.h"

#include "output/SefFile.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QLineEdit* Field(QFormLayout* form, const QString& caption, const QString& text, const char* name)
{
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setAccessibleName(QString(caption).remove(QLatin1Char('&'))); // the caption as read, without its mnemonic
    auto* label = new QLabel(caption);
    label->setBuddy(edit);
    form->addRow(label, edit);
    return edit;
}

} // namespace

bool RunSefStationDialog(QWidget* parent, SefStation& station)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SefStationDialog"));
    dialog.setWindowTitle(QStringLiteral("Station %1").arg(station.Name));
    dialog.setAccessibleName(dialog.windowTitle());
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("The file names the station's position and source.\n"
                                                "These are asked once and remembered for the station.")));
    auto* form = new QFormLayout;
    layout->addLayout(form);
    QLineEdit* lat = Field(form, QStringLiteral("&Latitude (degrees north)"), station.Lat, "LatEdit");
    QLineEdit* lon = Field(form, QStringLiteral("L&ongitude (degrees east)"), station.Lon, "LonEdit");
    QLineEdit* alt = Field(form, QStringLiteral("&Altitude (metres)"), station.Alt, "AltEdit");
    QLineEdit* source = Field(form, QStringLiteral("&Source"), station.Source, "SourceEdit");
    QLineEdit* link = Field(form, QStringLiteral("Lin&k"), station.Link, "LinkEdit");
    QLineEdit* offset = Field(form, QStringLiteral("&Chart clock ahead of UTC (hours)"),
                              QString::number(station.UtcOffsetMinutes / 60.0), "UtcOffsetEdit");
    auto* problem = new QLabel;
    problem->setObjectName(QStringLiteral("ProblemLbl"));
    layout->addWidget(problem);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    SefStation result = station;
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, [&] {
        QString offsetText;
        if (!SefNumberText(lat->text(), -90, 90, result.Lat)) {
            problem->setText(QStringLiteral("The latitude must be a number of degrees from -90 to 90."));
            lat->setFocus();
            return;
        }
        if (!SefNumberText(lon->text(), -180, 180, result.Lon)) {
            problem->setText(QStringLiteral("The longitude must be a number of degrees from -180 to 180."));
            lon->setFocus();
            return;
        }
        result.Alt.clear();
        if (!alt->text().trimmed().isEmpty() && !SefNumberText(alt->text(), -500, 9000, result.Alt)) {
            problem->setText(QStringLiteral("The altitude must be a number of metres from -500 to 9000, or empty."));
            alt->setFocus();
            return;
        }
        if (!SefNumberText(offset->text(), -14, 14, offsetText)) {
            problem->setText(QStringLiteral("The clock's offset must be a number of hours from -14 to 14."));
            offset->setFocus();
            return;
        }
        result.UtcOffsetMinutes = int(std::lround(offsetText.toDouble() * 60));
        result.Source = source->text().trimmed();
        result.Link = link->text().trimmed();
        dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted) return false;
    station = result;
    return true;
}
