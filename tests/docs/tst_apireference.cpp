// The portal developers' reference and the TypeScript declarations name every slot,
// signal and property of the five published objects, and nothing they do not have.

#include "jsapi/deprecated/stb_display.h"
#include "jsapi/deprecated/stb_media.h"
#include "jsapi/stbdisplay.h"
#include "jsapi/stbmedia.h"
#include "jsapi/stbpvr.h"

#include <QFile>
#include <QMetaMethod>
#include <QMetaObject>
#include <QMetaProperty>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {

// "PlayFile/6" for a method with six parameters; "onEvent" for a property.
using Members = QSet<QString>;

// Ties the name used in both documents to the class's static meta-object, so no instance has to be
// created.
struct Published
{
    const char* name;
    const QMetaObject* meta;
};

// The name is also the lookup key of the test, so it must be unique. An entry added here gets a
// row for each document.
const Published g_objects[] = {
    {"StbMedia", &KorvelJS::StbMedia::staticMetaObject},
    {"StbDisplay", &KorvelJS::StbDisplay::staticMetaObject},
    {"StbPVR", &KorvelJS::StbPVR::staticMetaObject},
    {"stb_media", &KorvelJSDeprecated::stb_media::staticMetaObject},
    {"stb_display", &KorvelJSDeprecated::stb_display::staticMetaObject},
};

// What a page sees of the object beyond QObject's own members: public slots, signals
// and invokable methods, and properties.
Members published(const QMetaObject* meta)
{
    Members members;
    // Starting at the offset leaves out inherited methods. moc lists a method with default
    // arguments once per callable parameter count, so each of those counts must be documented;
    // overloads with equal counts merge into one entry.
    for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod method = meta->method(i);
        if (method.access() != QMetaMethod::Public || method.methodType() == QMetaMethod::Constructor)
            continue;
        members << QString::fromLatin1(method.name()) + QLatin1Char('/') + QString::number(method.parameterCount());
    }
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        members << QString::fromLatin1(meta->property(i).name());
    return members;
}

// A file that cannot be opened gives the same empty string as an empty one; the caller rejects
// both with one message.
QString read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

// Counts commas, so "a, b" gives 2 and blank text 0. A parameter's type must not contain a comma
// of its own, as it would count as another parameter.
int arity(const QString& parameters)
{
    return parameters.trimmed().isEmpty() ? 0 : parameters.count(QLatin1Char(',')) + 1;
}

// The rows of the tables under "## NAME" (up to the next "## "): a first cell of
// `Name(a, b)` is a method, `name` a property.
Members documented(const QString& markdown, const QString& object)
{
    Members members;
    const QRegularExpression heading(QStringLiteral("^## `?%1`?\\s*$").arg(QRegularExpression::escape(object)),
                                     QRegularExpression::MultilineOption);
    const QRegularExpressionMatch start = heading.match(markdown);
    if (!start.hasMatch())
        return members;
    // The third character must be a space, so a "### " subheading does not end the section.
    int end = markdown.indexOf(QRegularExpression(QStringLiteral("^## "), QRegularExpression::MultilineOption),
                               start.capturedEnd());
    // The last section has no heading after it and runs to the end of the text.
    if (end < 0)
        end = markdown.size();
    const QString section = markdown.mid(start.capturedEnd(), end - start.capturedEnd());
    const QRegularExpression row(QStringLiteral("^\\|\\s*`([A-Za-z_][A-Za-z0-9_]*)(\\(([^)]*)\\))?`"),
                                 QRegularExpression::MultilineOption);
    QRegularExpressionMatchIterator rows = row.globalMatch(section);
    while (rows.hasNext()) {
        const QRegularExpressionMatch m = rows.next();
        // Group 2 includes the parentheses, so `Name()` has length 2 there and becomes "Name/0",
        // while `name` has none and stays a property.
        members << (m.capturedLength(2) ? m.captured(1) + QLatin1Char('/') + QString::number(arity(m.captured(3)))
                                        : m.captured(1));
    }
    return members;
}

// The members of the interface that `declare const NAME: Interface;` gives the object.
Members declared(const QString& typescript, const QString& object)
{
    Members members;
    const QRegularExpression constant(
        QStringLiteral("declare\\s+(?:const|var)\\s+%1\\s*:\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*;").arg(object));
    const QRegularExpressionMatch type = constant.match(typescript);
    if (!type.hasMatch())
        return members;
    // The body ends at the first closing brace, so neither a member's type nor a comment inside
    // the interface may contain one. An extends clause is skipped, and the members it brings in
    // are not collected.
    const QRegularExpression body(
        QStringLiteral("interface\\s+%1\\s*(?:extends[^{]*)?\\{([^}]*)\\}").arg(type.captured(1)));
    const QRegularExpressionMatch block = body.match(typescript);
    if (!block.hasMatch())
        return members;
    QString text = block.captured(1);
    // Comments go before members are matched; otherwise a commented line such as "note: text"
    // would count as a property. The lazy match stops each block comment at its own end.
    text.remove(QRegularExpression(QStringLiteral("/\\*.*?\\*/"), QRegularExpression::DotMatchesEverythingOption));
    text.remove(QRegularExpression(QStringLiteral("//[^\n]*")));
    // Members are recognised at the start of a line, so each needs its own line. The match ends at
    // the colon, leaving the type as the text that follows.
    const QRegularExpression member(
        QStringLiteral("^\\s*(?:readonly\\s+)?([A-Za-z_][A-Za-z0-9_]*)\\s*(\\(([^)]*)\\))?\\s*:"),
        QRegularExpression::MultilineOption);
    // A signal is declared as "name: QtSignal<(a: number) => void>;": a method to the page.
    const QRegularExpression signal(QStringLiteral("^\\s*QtSignal<\\(([^)]*)\\)"));
    QRegularExpressionMatchIterator lines = member.globalMatch(text);
    while (lines.hasNext()) {
        const QRegularExpressionMatch m = lines.next();
        // Without the multiline option, ^ matches only directly after this member's colon, so a
        // signal further down is not taken for this one. The form shown above gives "name/1".
        const QRegularExpressionMatch asSignal = signal.match(text.mid(m.capturedEnd()));
        if (m.capturedLength(2))
            members << m.captured(1) + QLatin1Char('/') + QString::number(arity(m.captured(3)));
        else if (asSignal.hasMatch())
            members << m.captured(1) + QLatin1Char('/') + QString::number(arity(asSignal.captured(1)));
        else
            members << m.captured(1);
    }
    return members;
}

QString describe(const Members& members)
{
    // QSet has no stable order; sorting keeps failure messages the same between runs.
    QStringList list = members.values();
    list.sort();
    return list.join(QStringLiteral(", "));
}

} // namespace

class ApiReferenceTest : public QObject
{
    Q_OBJECT

private slots:
    void namesEveryMember_data();
    void namesEveryMember();
};

void ApiReferenceTest::namesEveryMember_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("object");
    // Two files times five objects make ten rows, so a failure names both the document and the
    // object.
    for (const char* file : {"portal-api.md", "stbapi.d.ts"}) {
        for (const Published& object : g_objects)
            QTest::addRow("%s %s", file, object.name) << QString::fromLatin1(file) << QString::fromLatin1(object.name);
    }
}

void ApiReferenceTest::namesEveryMember()
{
    QFETCH(QString, file);
    QFETCH(QString, object);
    const QString text = read(QStringLiteral(KORVEL_DOCS_DIR "/") + file);
    QVERIFY2(!text.isEmpty(), qPrintable(file + QStringLiteral(" is missing or empty")));

    // The row's object name comes from the same table, so the loop always finds an entry and meta
    // is not null afterwards.
    const QMetaObject* meta = nullptr;
    for (const Published& candidate : g_objects) {
        if (object == QLatin1String(candidate.name))
            meta = candidate.meta;
    }
    const Members actual = published(meta);
    const Members written = file.endsWith(QLatin1String(".md")) ? documented(text, object) : declared(text, object);
    // Both readers return an empty set when they cannot find the object. Caught here, that gives a
    // clearer message than a list of every member as missing.
    QVERIFY2(!written.isEmpty(), qPrintable(file + QStringLiteral(" has no section for ") + object));
    // A wrong parameter count counts as a missing member: with "Name/3" on the object and "Name/2"
    // written, this check fails first and reports "Name/3".
    QVERIFY2((actual - written).isEmpty(),
             qPrintable(QStringLiteral("not in %1: %2").arg(file, describe(actual - written))));
    // The opposite direction catches members that were removed or renamed in the class but are
    // still written down.
    QVERIFY2((written - actual).isEmpty(),
             qPrintable(QStringLiteral("in %1 but not on %2: %3").arg(file, object, describe(written - actual))));
}

QTEST_GUILESS_MAIN(ApiReferenceTest)
#include "tst_apireference.moc"
