#include "dbaccess/codec.h"

#include "dbaccess/error.h"

#include <QHash>
#include <array>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace db {
namespace {

// What each of the 256 bytes of a single-byte code page stands for. A byte
// the code page leaves undefined stands for the C1 control of the same
// number, so every byte has a character of its own and comes back unchanged.
using ByteTable = std::array<char16_t, 256>;

#ifdef Q_OS_WIN

// The system's own tables: Windows holds every code page the main
// application may have written with.
ByteTable readCodePage(unsigned codePage, const QString& name)
{
    CPINFO info;
    if (!GetCPInfo(codePage, &info) || info.MaxCharSize != 1)
        throw Error(QStringLiteral("The code page %1 is not available").arg(name));
    ByteTable table{};
    for (int b = 0; b < 256; ++b) {
        const char in = static_cast<char>(b);
        wchar_t out[2] = {0, 0};
        const int n = MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, &in, 1, out, 2);
        table[b] = n == 1 ? static_cast<char16_t>(out[0]) : static_cast<char16_t>(b);
    }
    return table;
}

#else

ByteTable readCodePage(const char* charset, const QString& name)
{
    iconv_t cd = iconv_open("UTF-16LE", charset);
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw Error(QStringLiteral("The code page %1 is not available").arg(name));
    ByteTable table{};
    for (int b = 0; b < 256; ++b) {
        char in = static_cast<char>(b);
        char16_t out[2] = {0, 0};
        char* inPtr = &in;
        size_t inLeft = 1;
        char* outPtr = reinterpret_cast<char*>(out);
        size_t outLeft = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool ok =
            iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<size_t>(-1) && outLeft == sizeof out - 2;
        table[b] = ok ? out[0] : static_cast<char16_t>(b);
    }
    iconv_close(cd);
    return table;
}

#endif

class SingleByteCodec final : public TextCodec {
public:
    SingleByteCodec(const ByteTable& toUnicode, QString displayName)
        : name_(std::move(displayName)), toUnicode_(toUnicode)
    {
        for (int b = 0; b < 256; ++b)
            fromUnicode_.insert(toUnicode_[b], static_cast<char>(b));
    }

    QByteArray encode(const QString& text) const override
    {
        QByteArray bytes(text.size(), Qt::Uninitialized);
        char* out = bytes.data();
        const char16_t* in = reinterpret_cast<const char16_t*>(text.constData());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (in[i] < 0x80) {
                out[i] = static_cast<char>(in[i]);
                continue;
            }
            const auto it = fromUnicode_.constFind(in[i]);
            if (it == fromUnicode_.constEnd())
                throw unwritable(text, i);
            out[i] = *it;
        }
        return bytes;
    }

    bool holds(const QString& text) const override
    {
        for (const QChar c : text)
            if (c.unicode() >= 0x80 && !fromUnicode_.contains(c.unicode()))
                return false;
        return true;
    }

    QString decode(QByteArrayView bytes) const override
    {
        QString text(bytes.size(), Qt::Uninitialized);
        char16_t* out = reinterpret_cast<char16_t*>(text.data());
        for (qsizetype i = 0; i < bytes.size(); ++i)
            out[i] = toUnicode_[static_cast<unsigned char>(bytes[i])];
        return text;
    }

private:
    // Names the character at `at` by its code point: a character beyond
    // U+FFFF is the pair of UTF-16 units there, not either half.
    Error unwritable(const QString& text, qsizetype at) const
    {
        const bool pair = text[at].isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate();
        const char32_t codePoint = pair ? QChar::surrogateToUcs4(text[at], text[at + 1]) : text[at].unicode();
        return Error(QStringLiteral("The character '%1' (U+%2) cannot be written in %3")
                         .arg(text.mid(at, pair ? 2 : 1),
                              QString::number(codePoint, 16).toUpper().rightJustified(4, QLatin1Char('0')), name_));
    }

    QString name_;
    ByteTable toUnicode_{};
    QHash<char16_t, char> fromUnicode_;
};

} // namespace

const TextCodec& windows1251()
{
    static const QString name = QStringLiteral("Windows-1251");
#ifdef Q_OS_WIN
    static const SingleByteCodec codec(readCodePage(1251, name), name);
#else
    static const SingleByteCodec codec(readCodePage("CP1251", name), name);
#endif
    return codec;
}

} // namespace db
