#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace db {

// Converts between the programs' texts and the single-byte code page in
// which the main application stores them.
class TextCodec {
public:
    virtual ~TextCodec() = default;
    // Throws db::Error naming the first character the code page cannot hold.
    virtual QByteArray encode(const QString& text) const = 0;
    // True when the code page holds every character of `text`.
    virtual bool holds(const QString& text) const = 0;
    virtual QString decode(QByteArrayView bytes) const = 0;
};

// Windows-1251 (Cyrillic). Byte for byte reversible: the one byte the code
// page leaves undefined (0x98) travels as U+0098 and back.
const TextCodec& windows1251();

} // namespace db
