/*
 * Decodes bytes strictly as UTF-8 and scans decoded text for characters that are refused.
 */
#include "http/textrules.h"

#include <QStringDecoder>

namespace TextRules
{

std::optional<QString> strictUtf8(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // This conversion to QString does the decoding, so hasError() must come after it. Being
    // stateless, the decoder also reports a sequence cut off at the end.
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool isClean(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // A character above U+FFFF is a high and a low surrogate, so a valid pair is stepped over
        // together.
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode()))
                return false;
            ++i;
            continue;
        }
        if (QChar::isLowSurrogate(c))
            return false;
        if (c == u'\t' || c == u'\n' || c == u'\r')
            continue;
        if (c < 0x20 || (c >= 0x7f && c <= 0x9f))
            return false;
    }
    return true;
}

} // namespace TextRules
