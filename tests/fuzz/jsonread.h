#ifndef JSONREAD_H
#define JSONREAD_H

// A strict reader of JSON (RFC 8259), written apart from what builds the text the
// legacy objects answer with; JavaScript's JSON.parse reads such text the same way.
// QJsonDocument is no judge here: it drops a U+FEFF that starts a string. Numbers and
// the literals are read as text, which is all the targets need of them.

#include <QRegularExpression>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <cctype>
#include <optional>

namespace JsonRead {

class Reader
{
public:
    explicit Reader(const QString& text)
        : text_(text)
    {}

    // No value: not JSON, an object names a key twice, or something follows it.
    std::optional<QVariant> document()
    {
        std::optional<QVariant> result = value();
        blanks();
        if (!result || at_ != text_.size())
            return std::nullopt;
        return result;
    }

private:
    void blanks()
    {
        while (at_ < text_.size()
               && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
            ++at_;
    }

    bool take(char c)
    {
        blanks();
        if (at_ < text_.size() && text_[at_] == QLatin1Char(c)) {
            ++at_;
            return true;
        }
        return false;
    }

    std::optional<QVariant> value()
    {
        blanks();
        if (at_ >= text_.size())
            return std::nullopt;
        if (text_[at_] == '"') {
            std::optional<QString> s = string();
            return s ? std::optional<QVariant>(*s) : std::nullopt;
        }
        if (take('[')) {
            QVariantList list;
            if (take(']'))
                return QVariant(list);
            do {
                std::optional<QVariant> item = value();
                if (!item)
                    return std::nullopt;
                list.append(*item);
            } while (take(','));
            return take(']') ? std::optional<QVariant>(list) : std::nullopt;
        }
        if (take('{')) {
            QVariantMap map;
            if (take('}'))
                return QVariant(map);
            do {
                blanks();
                std::optional<QString> key = at_ < text_.size() && text_[at_] == '"' ? string() : std::nullopt;
                if (!key || !take(':'))
                    return std::nullopt;
                std::optional<QVariant> item = value();
                if (!item || map.contains(*key))
                    return std::nullopt;
                map.insert(*key, *item);
            } while (take(','));
            return take('}') ? std::optional<QVariant>(map) : std::nullopt;
        }
        return scalar();
    }

    // A number or a literal, as its text.
    std::optional<QVariant> scalar()
    {
        static const QRegularExpression pattern(
            QStringLiteral("\\G(?:-?(?:0|[1-9][0-9]*)(?:\\.[0-9]+)?(?:[eE][+-]?[0-9]+)?|true|false|null)"));
        const QRegularExpressionMatch match = pattern.match(text_, at_);
        if (!match.hasMatch())
            return std::nullopt;
        at_ += match.capturedLength();
        return QVariant(match.captured());
    }

    std::optional<QString> string()
    {
        ++at_; // the opening quote
        QString out;
        while (at_ < text_.size()) {
            const QChar c = text_[at_++];
            if (c == '"')
                return out;
            if (c.unicode() < 0x20)
                return std::nullopt;
            if (c != '\\') {
                out += c;
                continue;
            }
            if (at_ >= text_.size())
                return std::nullopt;
            const QChar e = text_[at_++];
            switch (e.unicode()) {
            case '"':
                out += QLatin1Char('"');
                break;
            case '\\':
                out += QLatin1Char('\\');
                break;
            case '/':
                out += QLatin1Char('/');
                break;
            case 'b':
                out += QLatin1Char('\b');
                break;
            case 'f':
                out += QLatin1Char('\f');
                break;
            case 'n':
                out += QLatin1Char('\n');
                break;
            case 'r':
                out += QLatin1Char('\r');
                break;
            case 't':
                out += QLatin1Char('\t');
                break;
            case 'u': {
                bool ok = false;
                const ushort code = at_ + 4 <= text_.size() ? text_.mid(at_, 4).toUShort(&ok, 16) : 0;
                // toUShort takes a sign or blanks; JSON takes four hexadecimal digits only.
                for (int i = 0; ok && i < 4; ++i)
                    ok = isxdigit(text_[at_ + i].unicode()) && text_[at_ + i].unicode() < 0x80;
                if (!ok)
                    return std::nullopt;
                at_ += 4;
                out += QChar(code);
                break;
            }
            default:
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    const QString& text_;
    int at_ = 0;
};

inline std::optional<QVariant> parse(const QString& text)
{
    return Reader(text).document();
}

} // namespace JsonRead

#endif
