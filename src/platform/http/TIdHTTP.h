#pragma once
#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>
#include <utility>
#include <vector>

#include "platform/http/HttpReply.h"

// A blocking HTTP/1.0 client for the SMS gateway. Each post opens a new connection to port 80,
// writes the request head in one write, in the fixed header order the gateway expects, with no
// body, and reads the reply; it blocks the calling thread until the reply or a failure.
// Cookies the replies set are kept in memory for the life of the client and sent back.
class TIdHTTP : public QObject {
    Q_OBJECT
public:
    explicit TIdHTTP(QObject* parent = nullptr) : QObject(parent) {}

    QString Accept;
    QString UserAgent;
    // Every wait has an end: connecting, and each read or write without progress, fail after
    // these many milliseconds; the whole exchange fails after RequestTimeout.
    int ConnectTimeout = 30000;
    int ReadTimeout = 30000;
    int RequestTimeout = 120000;
    HttpLimits Limits;

    // Posts an empty form to "http://host/path?query" and returns the body of the reply.
    // Throws EHttpError when there is no answered reply: no connection, a broken or silent one,
    // a malformed or oversized reply, a status outside the 200s, or any Location header. The
    // error is Unanswered when no connection was made or no answer came in time.
    QByteArray Post(const QString& url);

    const std::vector<std::pair<QByteArray, QByteArray>>& Cookies() const { return m_cookies; }

private:
    void keepCookies(const HttpHead& head);
    std::vector<std::pair<QByteArray, QByteArray>> m_cookies;
};
