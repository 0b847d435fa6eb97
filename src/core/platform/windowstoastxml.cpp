/*
 * Builds a toast's XML by joining strings: toastXml() sends payload, title and body through
 * escaped(), which walks the text once and copies, replaces or drops each UTF-16 unit. Another
 * field in the template would need the same call.
 */
#include "platform/windowstoastxml.h"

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
        // A complete pair is copied whole and the index moves past its second half; otherwise the
        // surrogate test below would drop both halves and an emoji would vanish.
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
        // Tab, line feed and carriage return have already left through the switch, so this drops
        // the other control characters below 0x20 and surrogates without a partner.
        if (c.unicode() < 0x20 || c.isSurrogate()) {
            continue;
        }
        xml += c;
    }
    return xml;
}
}

QString toastXml(const DesktopNotification &notification)
{
    return u"<toast launch=\""_s + escaped(notification.payload) + u"\"><visual><binding template=\"ToastGeneric\"><text>"_s + escaped(notification.title)
        + u"</text><text>"_s + escaped(notification.body) + u"</text></binding></visual></toast>"_s;
}
