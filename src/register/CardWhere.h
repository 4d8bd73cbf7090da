#pragma once
#include <QString>
#include <QVariantList>

// The card list's extra condition: a run of " AND (...)" clauses on columns of D_B with "?"
// placeholders, and their values in placeholder order. Readers append the text behind their own
// condition on live cards and bind the values.
struct CardWhere {
    QString text;
    QVariantList values;

    void clear()
    {
        text.clear();
        values.clear();
    }
    bool isEmpty() const { return text.isEmpty(); }
    void add(const QString& condition, const QVariantList& conditionValues)
    {
        text += " AND (" + condition + ")";
        values += conditionValues;
    }
};
