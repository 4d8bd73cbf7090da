#pragma once
#include <QString>

// Values fixed for one installation, kept in Vorlix.ini beside the program and read once at start.
struct Settings {
    QString myDBPass = QStringLiteral("qzk408");
    QString myHomeHost = QStringLiteral("www.vorlix.example");
    QString myGatewayHost = QStringLiteral("sms.vorlix.example");
    QString mySignSuffix = QStringLiteral("_qmzrtk");
};

Settings& settings();
// The maker's web site, "http://" and the host myHomeHost, without a path.
QString homeAddress();
// Reads Vorlix.ini in the given folder; a missing file or key keeps the default.
void loadSettings(const QString& programDir);
