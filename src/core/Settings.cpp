#include "core/Settings.h"

#include <QSettings>

Settings& settings()
{
    static Settings instance;
    return instance;
}

QString homeAddress() { return "http://" + settings().myHomeHost; }

void loadSettings(const QString& programDir)
{
    QSettings file(programDir + "Vorlix.ini", QSettings::IniFormat);
    Settings& s = settings();
    const Settings defaults;
    s.myDBPass = file.value("myDBPass", defaults.myDBPass).toString();
    s.myHomeHost = file.value("myHomeHost", defaults.myHomeHost).toString();
    s.myGatewayHost = file.value("myGatewayHost", defaults.myGatewayHost).toString();
    s.mySignSuffix = file.value("mySignSuffix", defaults.mySignSuffix).toString();
}
