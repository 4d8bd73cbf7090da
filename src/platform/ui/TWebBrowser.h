#pragma once
#include <QTextBrowser>

class QNetworkAccessManager;

// The banner view: loads its page in the background; a page that cannot be loaded leaves it
// showing nothing, and nothing waits for it.
class TWebBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit TWebBrowser(QWidget* parent = nullptr);
    void Navigate(const QString& url);
    QString LocationURL() const { return m_url; }

private:
    QNetworkAccessManager* m_network = nullptr;
    QString m_url;
};
