#include "modalloops.h"

#include <QDialog>
#include <QList>
#include <QPointer>

#include <utility>

namespace {
int depth = 0;
QList<QPointer<QObject>> pending;
} // namespace

namespace ModalLoops {

int exec(QDialog* dialog)
{
    ++depth;
    const int result = dialog->exec();
    if (--depth == 0) {
        // Still inside the dialog's caller: deleteLater waits for the loop below it.
        const QList<QPointer<QObject>> objects = std::exchange(pending, {});
        for (const QPointer<QObject>& object : objects) {
            if (object)
                object->deleteLater();
        }
    }
    return result;
}

bool running()
{
    return depth > 0;
}

void deleteWhenUnwound(QObject* object)
{
    if (depth == 0)
        delete object;
    else
        pending.append(object);
}

} // namespace ModalLoops
