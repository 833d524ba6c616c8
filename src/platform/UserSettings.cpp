#include "platform/UserSettings.h"

QSettings UserSettings()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Tracewise"),
                     QStringLiteral("Tracewise"));
}
