#pragma once
#include <QObject>
#include <QString>
#include <QTimer>

struct sqlite3;

// A connection to the card database, configured by an ADO-style connection text. Of that text the
// "Data Source" (the database file) and "Jet OLEDB:Database Password" (the SQLCipher key) bind; the
// other pairs are accepted and ignored. The connection opens on its first statement and stays open
// until Close; when opening fails it stays closed and the next statement tries again. A missing file
// is an error: nothing is ever created.
//
// The file at rest uses a rollback journal, so that it alone holds every committed change and a
// read-only start needs no side file. While a writable connection is open it runs in WAL mode
// (every statement commits on its own, and WAL keeps such commits fast); Close folds the WAL back
// into the file when it is the file's last connection. A file or folder that is not writable
// (or marked read-only) is opened for reading only: reads work and every write fails, and no file
// is made beside it; a file left in WAL mode whose WAL cannot be read without making one is refused.
// A second after the last commit of a burst the WAL is copied into the file (without waiting for
// readers), so that also while the program runs, or after it was killed, the file alone holds what
// was saved before that moment.
class TADOConnection : public QObject {
    Q_OBJECT
public:
    explicit TADOConnection(const QString& name = QString(), QObject* parent = nullptr);
    ~TADOConnection() override;

    QString ConnectionString;
    bool LoginPrompt = true; // kept for the callers; the stand-in never prompts

    bool Connected() const { return m_db != nullptr; }
    bool ReadOnly() const { return m_readOnly; } // of the open connection
    void Open();                                 // throws EDatabaseError with a message naming the file
    void Close();

    // The open handle, opening first when needed.
    sqlite3* handle();

    // The key of the row this connection inserted last: another program's inserts never show here.
    qint64 LastInsertID();

    // Value of one name=value pair of a connection text (names compared without case; a value
    // may stand in double quotes). Empty when the pair is absent.
    static QString pairValue(const QString& connectionText, const QString& name);

private:
    static int onCommit(void* connection);
    void foldBack();

    sqlite3* m_db = nullptr;
    bool m_readOnly = false;
    QTimer m_foldTimer;
};
