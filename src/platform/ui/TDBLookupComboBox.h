#pragma once
#include <QComboBox>
#include <QPointer>
#include <QVariant>
#include <vector>

class TDataSource;
class TADOQuery;

// A drop-down filled from a shared result: every drop-down on the same list source shows that
// result's rows and refreshes when it is opened again. Shows ListField (KeyField when ListField
// is empty) and yields KeyField. Only listed values can be picked; nothing chosen shows empty.
class TDBLookupComboBox : public QComboBox {
    Q_OBJECT
public:
    explicit TDBLookupComboBox(QWidget* parent = nullptr);

    void setListSource(TDataSource* source);
    TDataSource* ListSource() const { return m_source; }
    void setKeyField(const QString& field);
    void setListField(const QString& field);
    QString KeyField() const { return m_keyField; }
    QString ListField() const { return m_listField; }

    QVariant KeyValue() const;             // null when nothing is chosen
    void setKeyValue(const QVariant& key); // a key not in the list shows nothing
    QString Text() const;                  // the shown text, empty when nothing is chosen

signals:
    void OnClick(); // the user picked an entry

private:
    void watchQuery();
    void reload();
    void clearEntries();
    int findKey(const QVariant& key) const;
    TDataSource* m_source = nullptr;
    QPointer<TADOQuery> m_query;
    std::vector<QMetaObject::Connection> m_queryConnections;
    QString m_keyField;
    QString m_listField;
    QVariant m_key;
};
