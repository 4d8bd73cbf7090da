#include "TWebBrowser.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStringDecoder>

#include "platform/text/Gbk.h"

TWebBrowser::TWebBrowser(QWidget* parent) : QTextBrowser(parent), m_network(new QNetworkAccessManager(this))
{
    // Links are followed by loading them the same way, never as local files.
    setOpenLinks(false);
    connect(this, &QTextBrowser::anchorClicked, this,
            [this](const QUrl& link) { Navigate(QUrl(m_url).resolved(link).toString()); });
}

void TWebBrowser::Navigate(const QString& url)
{
    m_url = url;
    for (QNetworkReply* pending : findChildren<QNetworkReply*>()) pending->abort();
    clear();
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(30000);
    QNetworkReply* reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError || url != m_url) return;
        const QByteArray page = reply->readAll();
        QStringDecoder decoder = QStringDecoder::decoderForHtml(page);
        // A charset Qt has no decoder for (gb2312, gbk) is the local code page.
        setHtml(decoder.isValid() ? QString(decoder.decode(page)) : gbk::decode(page));
    });
}
