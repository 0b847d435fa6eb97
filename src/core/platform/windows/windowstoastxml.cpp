#include "platform/windows/windowstoastxml.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace
{
// Fit for element text and attribute values alike. Tabs and line breaks go as
// character references, which a parser keeps as they are even in attributes.
QString escaped(const QString &text)
{
    QString xml;
    xml.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            xml += c;
            xml += text.at(++i);
            continue;
        }
        switch (c.unicode()) {
        case u'&':
            xml += u"&amp;"_s;
            continue;
        case u'<':
            xml += u"&lt;"_s;
            continue;
        case u'>':
            xml += u"&gt;"_s;
            continue;
        case u'"':
            xml += u"&quot;"_s;
            continue;
        case u'\'':
            xml += u"&apos;"_s;
            continue;
        case u'\t':
            xml += u"&#9;"_s;
            continue;
        case u'\n':
            xml += u"&#10;"_s;
            continue;
        case u'\r':
            xml += u"&#13;"_s;
            continue;
        case 0xFFFE:
        case 0xFFFF:
            continue;
        default:
            break;
        }
        if (c.unicode() < 0x20 || c.isSurrogate()) {
            continue;
        }
        xml += c;
    }
    return xml;
}

QString assembled(const QString &payload, const QString &title, const QString &body)
{
    return u"<toast launch=\""_s + escaped(payload) + u"\"><visual><binding template=\"ToastGeneric\"><text>"_s + escaped(title) + u"</text><text>"_s
        + escaped(body) + u"</text></binding></visual></toast>"_s;
}

// Windows does not say whether it counts the content in UTF-8 or in UTF-16,
// so it is kept within the limit in both.
bool fits(const QString &xml)
{
    return std::max(xml.toUtf8().size(), xml.size() * qsizetype(sizeof(char16_t))) <= toastContentLimit;
}

// The first `length` code units of `text` and an ellipsis, never half of a
// surrogate pair; the whole text when it is no longer.
QString shortened(const QString &text, qsizetype length)
{
    if (length >= text.size()) {
        return text;
    }
    if (length > 0 && text.at(length - 1).isHighSurrogate()) {
        --length;
    }
    return text.left(length) + u"…"_s;
}
}

QString toastXml(const DesktopNotification &notification)
{
    QString payload = notification.payload;
    QString title = notification.title;
    QString body = notification.body;
    if (fits(assembled(payload, title, body))) {
        return assembled(payload, title, body);
    }
    // The body gives way first, then the title, then the launch argument
    // (which nothing reads back): each as little as it must.
    for (QString *text : {&body, &title, &payload}) {
        const QString whole = *text;
        qsizetype kept = 0;
        qsizetype longest = whole.size();
        while (kept < longest) {
            const qsizetype tried = (kept + longest + 1) / 2;
            *text = shortened(whole, tried);
            if (fits(assembled(payload, title, body))) {
                kept = tried;
            } else {
                longest = tried - 1;
            }
        }
        *text = shortened(whole, kept);
        if (fits(assembled(payload, title, body))) {
            break;
        }
    }
    return assembled(payload, title, body);
}
