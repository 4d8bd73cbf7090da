// Writes a prepared, encrypted card database from the schema and the prepared rows.
//   vorlix-mkdb PATH [SETTINGS]
// The key is myDBPass of the settings file (default: Vorlix.ini in the folder above PATH's), read
// by the program's own reader, so both take the same key from the same line. An existing file is
// never overwritten. The file is left with a rollback journal, as the program leaves it.

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <sqlcipher/sqlite3.h>

#include "core/Settings.h"

namespace {

QByteArray resource(const QString& name)
{
    QFile file(":/data/" + name);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

int fail(const QString& message)
{
    std::fprintf(stderr, "vorlix-mkdb: %s\n", message.toLocal8Bit().constData());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2 || args.size() > 3) return fail("usage: vorlix-mkdb PATH [SETTINGS]");

    const QString path = args[1];
    const QString ini = args.size() == 3 ? args[2] : QFileInfo(path).absolutePath() + "/../Vorlix.ini";
    if (QFileInfo::exists(path)) return fail(path + " exists; it is never overwritten");

    QString refusal;
    const QByteArray key = readSettings(ini, &refusal).myDBPass.toUtf8();
    if (!refusal.isEmpty()) return fail(refusal); // a file under another key than the program's

    // Created empty and exclusively first: a file that appears after the check above is never
    // written into, nor removed when writing fails.
    QFile created(path);
    if (!created.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail("cannot create " + path + ": " + created.errorString());
    created.close();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        QFile::remove(path);
        return fail("cannot create " + path);
    }
    sqlite3_key(db, key.constData(), key.size());

    const QByteArray script = resource("schema.sql") + "\n" + resource("prepared.sql");
    char* error = nullptr;
    if (sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, script.constData(), nullptr, nullptr, &error) != SQLITE_OK ||
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        const QString message = QString::fromUtf8(error ? error : sqlite3_errmsg(db));
        sqlite3_free(error);
        sqlite3_close(db);
        QFile::remove(path);
        return fail(message);
    }
    sqlite3_close(db);
    return 0;
}
