#pragma once
#include <QByteArray>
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

// The settings a file holds, over the defaults: "key=value" lines under [General] (or before any
// section), in UTF-8. A value is taken exactly as written, from the first "=" to the end of its
// line: no blank is trimmed, and commas, semicolons, quotes and "=" are part of it. Lines that
// start with ";" or "#" are comments. A text over 64 KiB or not in UTF-8 is refused whole, since a
// key cut short or misread would open nothing: every default stays and `refusal` says why.
Settings parseSettings(const QByteArray& text, QString* refusal = nullptr);
// The same from a file, the refusal a sentence naming it (also for a file that cannot be read); a
// missing file keeps every default.
Settings readSettings(const QString& path, QString* refusal = nullptr);
// Reads Vorlix.ini in the given folder into settings(); returns the refusal, or nothing.
QString loadSettings(const QString& programDir);
