#ifndef MODALLOOPS_H
#define MODALLOOPS_H

class QDialog;
class QObject;

// The dialogs the plug-in runs in an event loop of their own (page dialogs, the URL
// dialog). Timers, native events and the host's deletion of the plug-in all run inside
// such a loop, while the dialog's caller (the engine, a page script) still stands on
// the view: what it stands on is deleted only once every one of these loops returned.
namespace ModalLoops {

// Runs the dialog's loop; the dialog may be gone when this returns.
int exec(QDialog* dialog);
bool running();
// At once when no loop runs, else once the outermost loop has returned and control is
// back in the event loop below it.
void deleteWhenUnwound(QObject* object);

} // namespace ModalLoops

#endif
