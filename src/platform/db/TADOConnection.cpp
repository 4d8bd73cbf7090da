#include "platform/db/TADOConnection.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QUrl>
#include <sqlcipher/sqlite3.h>
#include <unistd.h>

#include "platform/db/EDatabaseError.h"

namespace {

// Characters, not bytes, as the Jet function counts them: Mid(text, start[, length]), start from 1.
void midFunction(sqlite3_context* context, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const sqlite3_int64 start = sqlite3_value_int64(argv[1]);
    const sqlite3_int64 length = argc == 3 ? sqlite3_value_int64(argv[2]) : -1;
    if (start < 1 || (argc == 3 && length < 0)) {
        sqlite3_result_error(context, "Invalid procedure call or argument: Mid", -1);
        return;
    }
    const auto* text = reinterpret_cast<const unsigned char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    auto advance = [&](int at, sqlite3_int64 chars) {
        while (at < bytes && chars > 0) {
            ++at;
            while (at < bytes && (text[at] & 0xC0) == 0x80)
                ++at; // continuation bytes
            --chars;
        }
        return at;
    };
    const int from = advance(0, start - 1);
    const int to = length < 0 ? bytes : advance(from, length);
    sqlite3_result_text(context, reinterpret_cast<const char*>(text) + from, to - from, SQLITE_TRANSIENT);
}

QString openFailure(const QString& path, const QString& reason)
{
    return QStringLiteral("无法打开数据库文件“%1”：%2").arg(path, reason);
}

// A file with no write permission bit is read-only also for a user whom the system would let
// write anyway, as a file's read-only mark is elsewhere. The folder counts too: the journal and
// the WAL files are made beside the database.
bool writable(const QString& path)
{
    const QFileInfo file(path);
    const QFileInfo folder(file.absolutePath());
    const auto writeBits = QFile::WriteOwner | QFile::WriteGroup | QFile::WriteOther;
    return file.isWritable() && (file.permissions() & writeBits) && folder.isWritable() &&
           (folder.permissions() & writeBits);
}

void exec(sqlite3* db, const char* sql)
{
    sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

// A read-only connection makes no file. Of a file left in WAL mode the engine would make the WAL and
// its index when they are missing, with the database file's read-only mode, and every later start
// would trip on them. Through this file system a missing WAL fails to open instead; the index is
// opened read-only whenever it cannot be written (missing, or another user's), which never makes it.
sqlite3_vfs* g_engineVfs = nullptr;

int openExistingWal(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags)
{
    if ((flags & SQLITE_OPEN_WAL) && name && ::access(name, F_OK) != 0) {
        file->pMethods = nullptr;
        return SQLITE_CANTOPEN;
    }
    return g_engineVfs->xOpen(g_engineVfs, name, file, flags, outFlags);
}

const char* readOnlyVfs()
{
    static sqlite3_vfs vfs = [] {
        g_engineVfs = sqlite3_vfs_find(nullptr);
        sqlite3_vfs own = *g_engineVfs;
        own.zName = "vorlix-readonly";
        own.pNext = nullptr;
        own.xOpen = openExistingWal;
        return own;
    }();
    static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK; // the engine keeps its address
    return registered ? vfs.zName : nullptr;
}

QByteArray readOnlyUri(const QString& path)
{
    const QFileInfo index(path + QStringLiteral("-shm"));
    const QByteArray file = QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/");
    return "file://" + file + (index.exists() && index.isWritable() ? "" : "?readonly_shm=1");
}

} // namespace

TADOConnection::TADOConnection(const QString& name, QObject* parent) : QObject(parent)
{
    setObjectName(name);
    m_foldTimer.setSingleShot(true);
    m_foldTimer.setInterval(1000);
    connect(&m_foldTimer, &QTimer::timeout, this, &TADOConnection::foldBack);
}

// Runs inside the engine's commit: it may only note that a fold is due.
int TADOConnection::onCommit(void* connection)
{
    auto* self = static_cast<TADOConnection*>(connection);
    // Tools that run without an event loop fold back when they close.
    if (QCoreApplication::instance() && QThread::currentThread() == self->thread()) self->m_foldTimer.start();
    return 0; // the commit goes on
}

void TADOConnection::foldBack()
{
    // A reader of another program may keep part of the WAL from being copied; the rest is, and the
    // next fold or the close takes what is left. Nothing is lost when it fails.
    if (m_db && !m_readOnly) sqlite3_wal_checkpoint_v2(m_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
}

TADOConnection::~TADOConnection()
{
    Close();
}

QString TADOConnection::pairValue(const QString& connectionText, const QString& name)
{
    // name=value;name=value ... where a value in double quotes may hold ';' and "" stands for one '"'.
    const int n = connectionText.size();
    int i = 0;
    while (i < n) {
        const int eq = connectionText.indexOf(QLatin1Char('='), i);
        if (eq < 0) break;
        const QString key = connectionText.mid(i, eq - i).trimmed();
        int j = eq + 1;
        while (j < n && connectionText[j] == QLatin1Char(' '))
            ++j;
        QString value;
        if (j < n && connectionText[j] == QLatin1Char('"')) {
            ++j;
            while (j < n) {
                if (connectionText[j] == QLatin1Char('"')) {
                    if (j + 1 < n && connectionText[j + 1] == QLatin1Char('"')) {
                        value += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                value += connectionText[j++];
            }
            const int semi = connectionText.indexOf(QLatin1Char(';'), j);
            j = semi < 0 ? n : semi;
        } else {
            const int semi = connectionText.indexOf(QLatin1Char(';'), j);
            const int end = semi < 0 ? n : semi;
            value = connectionText.mid(j, end - j).trimmed();
            j = end;
        }
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        i = j + 1;
    }
    return QString();
}

void TADOConnection::Open()
{
    if (m_db) return;
    const QString path = pairValue(ConnectionString, QStringLiteral("Data Source"));
    const QByteArray key = pairValue(ConnectionString, QStringLiteral("Jet OLEDB:Database Password")).toUtf8();
    if (!QFileInfo(path).isFile()) throw EDatabaseError(openFailure(path, QStringLiteral("文件不存在。")));
    const bool readOnly = !writable(path);

    // Without SQLITE_OPEN_CREATE a missing file fails instead of becoming an empty database.
    sqlite3* db = nullptr;
    const int rc =
        readOnly
            ? sqlite3_open_v2(readOnlyUri(path).constData(), &db,
                              SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, readOnlyVfs())
            : sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const QString reason =
            EDatabaseError::engineMessage(rc, QString::fromUtf8(db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        throw EDatabaseError(openFailure(path, reason));
    }
    if (!key.isEmpty()) sqlite3_key(db, key.constData(), key.size());
    // Another program may hold the file for a moment: wait rather than fail at once.
    sqlite3_busy_timeout(db, 5000);

    // The key is only checked when the first page is read; a wrong one reads as "not a database".
    // The first page is read before the journal mode is changed, so a failure leaves no side file.
    const int check = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    if (check != SQLITE_OK) {
        const QString engineText = QString::fromUtf8(sqlite3_errmsg(db));
        // Read-only, the WAL cannot be folded back nor its missing files made.
        const bool unfolded = readOnly && (check == SQLITE_CANTOPEN || check == SQLITE_READONLY);
        const QString reason =
            unfolded ? QStringLiteral("数据库文件的日志还没有写回文件（上次可能没有正常退出），只读时无法打开；"
                                      "请在数据库文件可以写入时启动一次程序。（%1）")
                           .arg(engineText)
                     : EDatabaseError::engineMessage(check, engineText);
        sqlite3_close(db);
        throw EDatabaseError(openFailure(path, reason));
    }
    if (!readOnly) {
        // In WAL mode a commit appends to the WAL without waiting for the disk; a crash of the
        // program loses nothing committed, a power cut at most the last commits, never the file.
        exec(db, "PRAGMA journal_mode=WAL");
        exec(db, "PRAGMA synchronous=NORMAL");
        // With 1 KiB pages the engine's default folds the WAL back every 1 MB, two disk syncs each
        // time: about every 250 cards of an import. Every 10 MB halves the cost of such an import.
        exec(db, "PRAGMA wal_autocheckpoint=10000");
        sqlite3_commit_hook(db, &TADOConnection::onCommit, this);
    }
    // Decrypting a page costs more than reading it: a cache that holds the card list and the
    // indexes of the counters (about 100 MB at 100,000 cards with their history) keeps a refresh
    // from decrypting the whole file again. Pages are only taken as they are read.
    exec(db, "PRAGMA cache_size=-131072");
    sqlite3_create_function_v2(db, "Mid", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, midFunction, nullptr, nullptr,
                               nullptr);
    sqlite3_create_function_v2(db, "Mid", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, midFunction, nullptr, nullptr,
                               nullptr);
    m_db = db;
    m_readOnly = readOnly;
}

void TADOConnection::Close()
{
    m_foldTimer.stop();
    if (!m_db) return;
    if (!m_readOnly) {
        // Leaving WAL needs the file to itself: while another program has it open this fails at
        // once, and the last one to close folds the WAL back.
        sqlite3_busy_timeout(m_db, 0);
        exec(m_db, "PRAGMA journal_mode=DELETE");
    }
    sqlite3_close_v2(m_db);
    m_db = nullptr;
    m_readOnly = false;
}

qint64 TADOConnection::LastInsertID()
{
    return sqlite3_last_insert_rowid(handle());
}

sqlite3* TADOConnection::handle()
{
    if (!m_db) Open();
    return m_db;
}
