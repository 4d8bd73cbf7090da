#include "TEdit.h"

#include <QProxyStyle>
#include <QValidator>

#include "platform/text/Gbk.h"

namespace {

// Holds what the user types to the byte limit. Of an edit that does not fit, only the inserted part
// is cut, so a paste keeps what fits and a typed character beyond the limit is refused. Text set by
// the program is taken whole, as the platform's limit governs typing only: a longer stored value
// (an imported postal code, say) must survive being shown and saved again.
class ByteLimit : public QValidator {
public:
    ByteLimit(TEdit* edit, const int& maxBytes, const bool& programmatic)
        : QValidator(edit), m_maxBytes(maxBytes), m_programmatic(programmatic)
    {
        connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) { m_last = text; });
    }

    State validate(QString& input, int& pos) const override
    {
        if (m_programmatic || m_maxBytes <= 0 || gbk::byteLength(input) <= m_maxBytes) return Acceptable;
        int prefix = 0;
        const int common = int(std::min(input.size(), m_last.size()));
        while (prefix < common && input[prefix] == m_last[prefix]) ++prefix;
        int suffix = 0;
        while (suffix < common - prefix && input[input.size() - 1 - suffix] == m_last[m_last.size() - 1 - suffix])
            ++suffix;
        // Never start the inserted part inside a surrogate pair.
        if (prefix > 0 && input[prefix - 1].isHighSurrogate()) --prefix;
        const QString before = input.left(prefix);
        const QString inserted = input.mid(prefix, input.size() - prefix - suffix);
        const QString after = input.right(suffix);
        if (inserted.isEmpty()) return Acceptable; // a deletion from a text longer than the limit
        const int room = m_maxBytes - gbk::byteLength(before) - gbk::byteLength(after);
        const QString kept = room > 0 ? gbk::cut(inserted, room) : QString();
        if (kept.isEmpty()) return Invalid;
        input = before + kept + after;
        pos = int(before.size() + kept.size());
        return Acceptable;
    }

private:
    const int& m_maxBytes;
    const bool& m_programmatic;
    QString m_last;
};

class PasswordStyle : public QProxyStyle {
public:
    explicit PasswordStyle(QChar mask) : m_mask(mask) {}
    void setMask(QChar mask) { m_mask = mask; }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return m_mask.unicode();
        if (hint == SH_LineEdit_PasswordMaskDelay) return 0;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

private:
    QChar m_mask;
};

} // namespace

TEdit::TEdit(QWidget* parent) : QLineEdit(parent) { setValidator(new ByteLimit(this, m_maxBytes, m_settingText)); }

void TEdit::setMaxLength(int bytes) { m_maxBytes = bytes; }

void TEdit::setPasswordChar(QChar mask)
{
    if (mask.isNull()) {
        setEchoMode(Normal);
        return;
    }
    if (auto* style = dynamic_cast<PasswordStyle*>(this->style())) {
        style->setMask(mask);
    } else {
        auto* proxy = new PasswordStyle(mask);
        proxy->setParent(this);
        setStyle(proxy);
    }
    setEchoMode(Password);
    update();
}

void TEdit::setText(const QString& text)
{
    m_settingText = true;
    QLineEdit::setText(text);
    m_settingText = false;
}
