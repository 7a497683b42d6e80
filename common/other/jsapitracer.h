#ifndef JSAPITRACER_H
#define JSAPITRACER_H

#include <QString>
#include <QStringList>
#include <QVariant>

// One line per call of the JavaScript API, while the debug level asks for it.
class JsApiTracer
{
public:
    static bool enabled();
    // Set by the browser view from the debug level; read on the GUI thread only.
    static void setEnabled(bool on);

    // Writes a text built beforehand.
    static void TRACE(const QString& text);

    // Builds the text only when tracing is on: each %N becomes the N-th argument,
    // integers in decimal, texts unchanged, doubles in the general format.
    // Replaced in one pass, so an argument's own "%2" stays as it is.
    template <typename... Args>
    static void TRACE(const char* format, const Args&... args)
    {
        if (!enabled())
            return;
        if constexpr (sizeof...(Args) == 0)
            write(QString::fromLatin1(format));
        else
            write(QString::fromLatin1(format).arg(text(args)...));
    }

    // "object.slot(a, b)", the form of nearly every line: the arguments as above,
    // separated by ", ". Slots pass __func__, so the line names the slot that ran.
    template <typename... Args>
    static void call(const char* object, const char* slot, const Args&... args)
    {
        if (!enabled())
            return;
        const QStringList texts{text(args)...};
        write(QLatin1String(object) + QLatin1Char('.') + QLatin1String(slot) + QLatin1Char('(')
              + texts.join(QLatin1String(", ")) + QLatin1Char(')'));
    }

    // "object.name": a property read.
    static void property(const char* object, const char* name)
    {
        if (enabled())
            write(QLatin1String(object) + QLatin1Char('.') + QLatin1String(name));
    }

private:
    static void write(const QString& text);

    static QString text(const QString& value) { return value; }
    static QString text(const QVariant& value) { return value.toString(); }
    static QString text(double value) { return QString::number(value); }
    static QString text(bool value) = delete; // say what a flag means in the text
    template <typename Integer>
    static QString text(Integer value)
    {
        static_assert(std::is_integral<Integer>::value, "no trace form for this type");
        return QString::number(value);
    }
};

#endif
